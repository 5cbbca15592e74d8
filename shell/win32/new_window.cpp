#include "shell/win32/new_window.hpp"

#include <memory>

#include "shell/win32/engine_handlers.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32 {
namespace {

using NewWindowRequestedHandler = Callback<ICoreWebView2NewWindowRequestedEventHandler,
                                           IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                           ICoreWebView2NewWindowRequestedEventArgs*>;

}  // namespace

void attach_new_window(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed) {
  EventRegistrationToken token{};
  failed(webview.add_NewWindowRequested(
             refusing<NewWindowRequestedHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                   // The engine holds the request open until the deferral
                   // completes; the answer comes from a task of the window's
                   // own queue, and the refusal should the task never run.
                   // Without a deferral the answer must come now, or the
                   // engine opens its own window: the refusal, at once.
                   auto held = HeldNewWindow::hold(*args);
                   if (!held) return held.error();
                   window.post([&window, held = std::move(*held)] {
                     held->answer(window.description_.new_window_handler(), window.handle(),
                                  window.environment_.get());
                   });
                   return S_OK;
                 }).get(),
             &token),
         "could not watch new-window requests", "Не удалось подключить запрет новых окон.");
}

}  // namespace velmora::shell::win32
