/*
 * Gives the window tests a main window whose handlers write most of what they are asked into the
 * caller's log, so that a test can compare the calls and their order. Navigations and downloads
 * pass for one exact host; new windows and permissions are denied. Work a handler posts to the
 * thread's queue shows only after the queue is drained, so tests raise an event, drain, then
 * check.
 */
#include "window_fixture.hpp"

#include <functional>
#include <memory>

#include "shell/rules/menu_keys.hpp"

namespace velmora::shell::win32::testing {

// The handlers hold `log` by reference, so it must outlive the description and the window built
// from it.
WebviewWindowBuilder main_window(Application& app, std::vector<std::string>& log) {
  auto start = url::parse("https://app.velmora.ru/");
  auto reload = parse_accelerator("F5");
  MenuBar bar{"bar", {Submenu{"sub", "Velmora", true, {MenuItem{"reload", "Перезагрузить", true, *reload}}}}};
  WebviewWindowBuilder description(app, "main", ExternalUrl{*start});
  description.title("Velmora")
      .devtools(false)
      .on_navigation([&log](const url::Url& target) {
        log.push_back("navigation " + target.href());
        return target.host == "app.velmora.ru";
      })
      .on_new_window([&log](url::Url target, WindowFeatures) {
        log.push_back("new window " + target.href());
        return NewWindowAnswer::deny();
      })
      .on_permission([](WebviewHandle, PermissionKind) { return PermissionAnswer::deny; })
      .on_download(std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
          [&log](WebviewHandle, DownloadNotice notice) {
            // Any kind but requested is logged as finished; the path is added only when the notice
            // has one.
            log.push_back((notice.kind == DownloadNotice::Kind::requested ? "download " : "finished ") +
                          notice.url.href() + (notice.path ? " " + notice.path->string() : std::string()));
            return notice.url.host == "app.velmora.ru";
          }))
      .inner_size(1200.0, 800.0)
      .disable_drag_drop_handler()
      .menu(bar)
      .on_menu_event([&log](shell::Window& window, const MenuEvent& event) {
        log.push_back("menu " + std::string(window.label()) + " " + event.id);
      });
  return description;
}

ComPtr<ICoreWebView2WebResourceResponse> local_answer(
    FakeWebView& webview, const wchar_t* uri,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  auto request = make_fake<FakeResourceRequested>();
  request->request->uri = uri;
  request->context = context;
  EXPECT_EQ(webview.resource_requested->Invoke(webview.webview_ptr(), request.get()), S_OK);
  return request->response;
}

void run_pending_messages() {
  MSG msg;
  // Unlike GetMessageW, this returns when the queue is empty instead of blocking; messages posted
  // during dispatch are run too.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken the quit, so it is posted again with its exit code; without
      // the return, this loop would fetch it forever.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace velmora::shell::win32::testing
