// The window's healing under Wine and Xvfb, on fake engine objects: lost
// engine processes, failed loads of the application and its own page, the
// retries by the schedule, the network and the user.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_events.hpp"
#include "fake_webview.hpp"
#include "shell/rules/own_page.hpp"
#include "shell/win32/application.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/recovery.hpp"
#include "shell/win32/text.hpp"
#include "shell/win32/webview_window.hpp"
#include "window_fixture.hpp"

namespace velmora::shell::win32 {
namespace {

using namespace testing;

using namespace std::chrono_literals;

std::wstring own_page(OwnPage page, std::chrono::seconds next = 0s) {
  return to_wide(own_page_html(page, "Velmora", next));
}

// A window on fake engine objects whose browser process may be lost: a
// second environment stands ready, and each environment has a controller to
// hand out.
class Healing : public Window {
 protected:
  void SetUp() override {
    environment = fresh_environment();
    renewed = fresh_environment();
    auto made = WebviewWindow::create(app, main_window(app, log), *environment, std::nullopt,
                                   [this](ICoreWebView2Environment* lost) -> Result<ComPtr<ICoreWebView2Environment>> {
                                     renewals.push_back(lost);
                                     if (renewal_fails) return fail("no runtime at the moment");
                                     return ComPtr<ICoreWebView2Environment>::share(renewed.get());
                                   });
    ASSERT_TRUE(made.has_value()) << made.error().description;
    window = std::move(*made);
    first = FakeEnvironment::latest;
    environment->controller = make_fake<FakeController>();  // for a web view made anew in it
    webview().source = L"https://app.velmora.ru/inbox";
  }
  void TearDown() override {
    window.reset();
    FakeEnvironment::latest.reset();
    run_pending_messages();
  }

  static ComPtr<FakeEnvironment> fresh_environment() {
    auto made = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
    made->result = S_OK;
    made->controller = make_fake<FakeController>();
    return made;
  }
  FakeController& controller() { return *FakeEnvironment::latest; }
  FakeWebView& webview() { return *controller().webview; }

  void process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                     std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason = std::nullopt) {
    auto args = make_fake<FakeProcessFailed>();
    args->kind = kind;
    args->reason = reason;
    FakeWebView& view = webview();
    EXPECT_EQ(view.process_failed->Invoke(view.webview_ptr(), args.get()), S_OK);
    run_pending_messages();
  }
  // The engine starts a top-level navigation; says whether it was cancelled.
  bool starts(std::wstring uri) {
    auto args = make_fake<FakeNavigationStarting>();
    args->uri = std::move(uri);
    args->navigation_id = ++navigation_id;
    EXPECT_EQ(webview().navigation->Invoke(webview().webview_ptr(), args.get()), S_OK);
    return args->cancel.value_or(FALSE) != FALSE;
  }
  void completes(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                 std::optional<int> http_status = std::nullopt) {
    auto args = make_fake<FakeNavigationCompleted>();
    args->navigation_id = navigation_id;
    args->success = success ? TRUE : FALSE;
    args->status = status;
    args->http_status = http_status;
    EXPECT_EQ(webview().completed->Invoke(webview().webview_ptr(), args.get()), S_OK);
    run_pending_messages();
  }
  void loads(std::wstring uri, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    starts(std::move(uri));
    completes(false, status);
  }
  // The engine shows what NavigateToString was given: that navigation must
  // pass although the navigation policy would refuse its address.
  void own_page_loads() {
    EXPECT_FALSE(starts(L"data:text/html;charset=utf-8;base64,PGh0bWw+")) << "the window's own page was refused";
    completes(true);
  }
  std::string address() {
    auto current = window->url();
    return current ? current->href() : "error: " + current.error().description;
  }
  // Whether a retry is due: the window's retry timer exists (asking ends it).
  bool retry_due() { return KillTimer(window->hwnd(), retry_timer) != FALSE; }

  Application app{AppContext{}};
  std::vector<std::string> log;
  ComPtr<FakeEnvironment> environment, renewed;
  ComPtr<FakeController> first;
  std::vector<ICoreWebView2Environment*> renewals;
  bool renewal_fails = false;
  std::unique_ptr<WebviewWindow> window;
  UINT64 navigation_id = 100;
};

TEST_F(Healing, EachProcessFailureKindLeadsToItsAction) {
  enum class Action { reload, start_address, same_environment, new_environment, nothing };
  struct Case {
    const char* name;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;
    std::wstring source;
    Action action;
  };
  const std::wstring inbox = L"https://app.velmora.ru/inbox";
  // The kinds the runtime recovers itself first: they share one window; each
  // recovery then gets a window of its own, with the whole budget.
  const Case cases[] = {
      {"frame process", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, std::nullopt, inbox,
       Action::nothing},
      {"utility process", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, std::nullopt, inbox, Action::nothing},
      {"sandbox helper", COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED, std::nullopt, inbox,
       Action::nothing},
      {"GPU process", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, std::nullopt, inbox, Action::nothing},
      {"plug-in process", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED, std::nullopt, inbox,
       Action::nothing},
      {"plug-in broker", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED, std::nullopt, inbox,
       Action::nothing},
      {"unknown process", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED, std::nullopt, inbox,
       Action::nothing},

      {"page crashed", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       inbox, Action::reload},
      {"page out of memory", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, inbox, Action::reload},
      {"page ended, older runtime", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, std::nullopt, inbox,
       Action::reload},
      {"page crashed elsewhere", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, L"https://elsewhere.example/", Action::start_address},
      {"page unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE, inbox, Action::same_environment},
      {"browser process", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, std::nullopt, inbox,
       Action::new_environment},
  };
  bool recovered = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::exchange(recovered, c.action != Action::nothing)) {
      TearDown();
      SetUp();
    }
    webview().source = c.source;
    process_fails(c.kind, c.reason);
    FakeWebView& now = webview();
    const std::vector<std::wstring> start_only{L"https://app.velmora.ru/"};
    switch (c.action) {
      case Action::reload:
        EXPECT_EQ(now.reloads, 1);
        EXPECT_EQ(now.navigated, start_only);
        break;
      case Action::start_address:
        EXPECT_EQ(now.reloads, 0);
        EXPECT_EQ(now.navigated, (std::vector<std::wstring>{L"https://app.velmora.ru/", L"https://app.velmora.ru/"}));
        break;
      case Action::same_environment:
      case Action::new_environment:
        ASSERT_NE(&controller(), first.get()) << "no new web view";
        EXPECT_EQ(first->closed, 1);
        EXPECT_EQ(environment->created, c.action == Action::same_environment ? 2 : 1);
        EXPECT_EQ(renewed->created, c.action == Action::new_environment ? 1 : 0);
        EXPECT_EQ(renewals.size(), c.action == Action::new_environment ? 1u : 0u);
        EXPECT_EQ(now.navigated, std::vector<std::wstring>{inbox});
        break;
      case Action::nothing:
        EXPECT_EQ(&controller(), first.get());
        EXPECT_EQ(now.reloads, 0);
        EXPECT_EQ(now.navigated, start_only);
        EXPECT_TRUE(now.pages.empty());
        break;
    }
  }
}

TEST_F(Healing, LostBrowserProcessGivesAWholeNewWebViewWithEverySettingAndPolicy) {
  FakeWebView& old = webview();
  process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
  ASSERT_EQ(renewals, std::vector<ICoreWebView2Environment*>{environment.get()});
  ASSERT_EQ(renewed->created, 1);
  FakeController& now = controller();
  FakeWebView& view = webview();
  ASSERT_NE(&view, &old);

  // Every handler once, all of them before the first load.
  EXPECT_EQ(old.added, every_handler_once);
  EXPECT_EQ(view.added, every_handler_once);
  EXPECT_EQ(view.added_before_first_load, static_cast<int>(every_handler_once.size()));
  EXPECT_EQ(view.scripts, std::vector<std::wstring>{pointer_lock_refusal_script});
  EXPECT_TRUE(now.keys);
  EXPECT_EQ(view.settings->devtools, FALSE);
  EXPECT_EQ(view.settings->web_messages, FALSE);
  EXPECT_EQ(view.settings->host_objects, FALSE);
  EXPECT_EQ(view.settings->browser_keys, FALSE);
  EXPECT_EQ(now.external_drop, TRUE);
  EXPECT_EQ(now.bounds.right - now.bounds.left, 1200);
  EXPECT_EQ(view.navigated, std::vector<std::wstring>{L"https://app.velmora.ru/inbox"});

  // The old objects are closed and let go; the old environment too.
  EXPECT_EQ(first->closed, 1);
  EXPECT_EQ(first->refs, 1) << "the window still holds the old controller";
  EXPECT_EQ(old.refs, 1) << "the window still holds the old web view";
  EXPECT_EQ(environment->refs, 1) << "the window still holds the lost environment";

  // The policies hold on the new web view: a foreign navigation is refused
  // (its request answered with a response of the new environment), and so is
  // an invalid certificate.
  EXPECT_TRUE(starts(L"https://elsewhere.example/"));
  EXPECT_TRUE(local_answer(view, L"https://elsewhere.example/"));
  EXPECT_EQ(renewed->responses, 1);
  EXPECT_EQ(environment->responses, 0);
  EXPECT_FALSE(starts(L"https://app.velmora.ru/next"));
  auto certificate = make_fake<FakeCertificateError>();
  certificate->uri = L"https://app.velmora.ru/";
  EXPECT_EQ(view.certificate->Invoke(view.webview_ptr(), certificate.get()), S_OK);
  EXPECT_EQ(certificate->action, COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);

  // A report of the old web view changes nothing.
  auto late = make_fake<FakeProcessFailed>();
  late->kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  EXPECT_EQ(old.process_failed->Invoke(old.webview_ptr(), late.get()), S_OK);
  run_pending_messages();
  EXPECT_EQ(view.reloads + old.reloads, 0);
}

// The browser process lost while the page shows an element fullscreen: the
// window gets its frame, menu and place back with its new web view, the old
// one is closed and let go, and the old web view's late reports move the
// window no more.
TEST_F(Healing, LostBrowserProcessWhileFullscreenGivesTheWindowBack) {
  const HWND hwnd = window->hwnd();
  RECT before{};
  ASSERT_TRUE(GetWindowRect(hwnd, &before));
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const HMENU menu = GetMenu(hwnd);
  ASSERT_NE(menu, nullptr);
  FakeWebView& old = webview();
  old.set_fullscreen(TRUE);
  ASSERT_EQ(GetMenu(hwnd), nullptr);

  process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  ASSERT_NE(&controller(), first.get()) << "no new web view";
  EXPECT_EQ(first->closed, 1);
  EXPECT_EQ(first->refs, 1) << "the window still holds the old controller";
  EXPECT_EQ(GetMenu(hwnd), menu) << "the menu bar did not come back";
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE), style) << "the frame did not come back";
  RECT after{};
  ASSERT_TRUE(GetWindowRect(hwnd, &after));
  EXPECT_TRUE(EqualRect(&before, &after)) << "the window is not where it was";
  EXPECT_EQ(controller().bounds.right - controller().bounds.left, 1200);

  old.set_fullscreen(TRUE);
  EXPECT_EQ(GetMenu(hwnd), menu) << "the lost web view still moves the window";
  webview().set_fullscreen(TRUE);
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  webview().set_fullscreen(FALSE);
  EXPECT_EQ(GetMenu(hwnd), menu);
}

// A web view made anew that the engine refuses a handler: it is closed and
// let go, never loads, and the window has no web view to navigate until a
// renewal succeeds whole.
TEST_F(Healing, WebViewMadeAnewWithoutEveryHandlerIsDroppedAndNeverLoads) {
  failing_step = "NewWindowRequested";
  process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  failing_step.clear();
  ASSERT_EQ(renewed->created, 1);
  FakeController& half = *renewed->controller;
  EXPECT_EQ(half.closed, 1) << "the half-attached web view was not closed";
  EXPECT_TRUE(half.webview->navigated.empty());
  EXPECT_FALSE(window->navigate(*url::parse("https://app.velmora.ru/")).has_value()) << "a web view is still there";
  EXPECT_TRUE(half.webview->navigated.empty()) << "the half-attached web view loaded a page";

  renewed->controller = make_fake<FakeController>();
  ASSERT_TRUE(window->reload());
  ASSERT_EQ(renewed->created, 2);
  EXPECT_EQ(webview().added, every_handler_once);
  EXPECT_EQ(webview().navigated, std::vector<std::wstring>{L"https://app.velmora.ru/inbox"});
}

TEST_F(Healing, WebViewThatCannotBeMadeAnewIsTriedAgainByF5) {
  renewal_fails = true;
  process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_EQ(first->closed, 1);
  EXPECT_EQ(renewed->created, 0);
  // No web view: the window still names the lost page, so F5 reloads, and
  // that tries again.
  EXPECT_EQ(address(), "https://app.velmora.ru/inbox");
  renewal_fails = false;
  ASSERT_TRUE(window->reload());
  ASSERT_EQ(renewed->created, 1);
  EXPECT_EQ(webview().navigated, std::vector<std::wstring>{L"https://app.velmora.ru/inbox"});
  EXPECT_EQ(webview().added_before_first_load, static_cast<int>(every_handler_once.size()));
  starts(L"https://app.velmora.ru/inbox");
  completes(true);
  webview().source = L"https://app.velmora.ru/";
  EXPECT_EQ(address(), "https://app.velmora.ru/");
}

TEST_F(Healing, AtMostThreeRecoveriesThenTheStoppedPageWhoseRetryStillWorks) {
  for (int i = 0; i < 3; ++i) process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(webview().reloads, 3);
  EXPECT_TRUE(webview().pages.empty());

  process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(webview().reloads, 3);
  ASSERT_EQ(webview().pages, std::vector<std::wstring>{own_page(OwnPage::stopped)});
  own_page_loads();
  EXPECT_FALSE(retry_due()) << "the stopped page retries by itself";
  // The window stands for the lost page's address, so F5's rule reloads it.
  EXPECT_EQ(address(), "https://app.velmora.ru/inbox");
  ASSERT_TRUE(window->reload());
  EXPECT_EQ(webview().navigated.back(), L"https://app.velmora.ru/inbox");

  // Lost again, with the budget spent: the same page, even for the browser
  // process, whose web view is still made anew.
  process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_EQ(renewed->created, 1);
  EXPECT_EQ(webview().pages, std::vector<std::wstring>{own_page(OwnPage::stopped)});
  EXPECT_TRUE(webview().navigated.empty());
  own_page_loads();

  // Its button reloads the page itself: that becomes a load of the address.
  EXPECT_TRUE(starts(L"data:text/html;charset=utf-8;base64,PGh0bWw+")) << "the page's own reload went ahead";
  run_pending_messages();
  EXPECT_EQ(webview().navigated, std::vector<std::wstring>{L"https://app.velmora.ru/inbox"});
  starts(L"https://app.velmora.ru/inbox");
  completes(true);
  webview().source = L"https://app.velmora.ru/inbox";
  EXPECT_EQ(address(), "https://app.velmora.ru/inbox");
}

TEST_F(Healing, NetworkFailuresOfTheApplicationGetTheOwnPageOthersDoNot) {
  struct Case {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    const wchar_t* uri;
    std::optional<OwnPage> page;
  };
  const wchar_t* app_page = L"https://app.velmora.ru/inbox?x=1";
  const Case cases[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, app_page, OwnPage::offline},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, app_page, OwnPage::insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, app_page, OwnPage::insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, app_page, OwnPage::insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, app_page, OwnPage::insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, app_page, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, L"https://elsewhere.example/", std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, L"https://elsewhere.example/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status " << c.status << " " << to_utf8(c.uri));
    webview().pages.clear();
    loads(c.uri, c.status);
    if (!c.page) {
      EXPECT_TRUE(webview().pages.empty());
      EXPECT_FALSE(retry_due());
      EXPECT_EQ(address(), "https://app.velmora.ru/inbox");
      continue;
    }
    ASSERT_EQ(webview().pages, std::vector<std::wstring>{own_page(*c.page, c.page == OwnPage::offline ? 2s : 0s)});
    own_page_loads();
    EXPECT_EQ(retry_due(), c.page == OwnPage::offline);
    EXPECT_EQ(address(), to_utf8(c.uri));
    // The application comes back: the page and its retries are gone.
    loads(c.uri, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    starts(c.uri);
    completes(true);
    EXPECT_EQ(address(), "https://app.velmora.ru/inbox");
  }

  // A server that answered with an error status gave the application's own
  // page, whatever the engine's status says; a retry that meets one ends the
  // retries and shows it.
  for (const int http : {404, 500, 503}) {
    SCOPED_TRACE(http);
    starts(app_page);
    completes(false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, http);
    EXPECT_TRUE(webview().pages.empty());
  }
  loads(app_page, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  ASSERT_EQ(webview().pages.size(), 1u);
  own_page_loads();
  SendMessageW(window->hwnd(), WM_TIMER, retry_timer, 0);
  loads(app_page, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  ASSERT_EQ(webview().pages.back(), own_page(OwnPage::offline, 4s));
  own_page_loads();
  SendMessageW(window->hwnd(), WM_TIMER, retry_timer, 0);
  starts(app_page);
  completes(false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 503);
  EXPECT_EQ(webview().pages.size(), 2u);
  EXPECT_FALSE(retry_due());
  EXPECT_EQ(address(), "https://app.velmora.ru/inbox");
  // The server was reached: the next failure starts the schedule afresh.
  loads(app_page, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  EXPECT_EQ(webview().pages.back(), own_page(OwnPage::offline, 2s));
}

TEST_F(Healing, OwnPageWithoutNavigationStartingIsStillKnown) {
  // Should the engine report the page NavigateToString shows only by its
  // completion, that completion is not mistaken for the application's return.
  loads(L"https://app.velmora.ru/inbox?x=1", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  webview().source = L"about:blank";
  ++navigation_id;
  completes(true);
  EXPECT_TRUE(retry_due());
  EXPECT_EQ(address(), "https://app.velmora.ru/inbox?x=1");
}

TEST_F(Healing, RetriesFollowTheScheduleTheNetworkAndTheUser) {
  const std::wstring failed = L"https://app.velmora.ru/inbox?x=1";
  loads(failed, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  own_page_loads();
  // Each timed retry that fails again waits longer: 2, 4, 8, 16, 30, 30 s.
  for (const auto wait : {2s, 4s, 8s, 16s, 30s, 30s}) {
    SCOPED_TRACE(wait.count());
    ASSERT_EQ(webview().pages.back(), own_page(OwnPage::offline, wait));
    const std::size_t loads_before = webview().navigated.size();
    SendMessageW(window->hwnd(), WM_TIMER, retry_timer, 0);
    ASSERT_EQ(webview().navigated.size(), loads_before + 1);
    EXPECT_EQ(webview().navigated.back(), failed);
    loads(failed, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
    own_page_loads();
  }
  // The system says the network is back: a retry at once, and should it
  // still fail, the schedule starts afresh.
  std::size_t loads_before = webview().navigated.size();
  SendMessageW(window->hwnd(), network_back_message, 0, 0);
  ASSERT_EQ(webview().navigated.size(), loads_before + 1);
  EXPECT_EQ(webview().navigated.back(), failed);
  EXPECT_FALSE(retry_due());
  loads(failed, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET);
  EXPECT_EQ(webview().pages.back(), own_page(OwnPage::offline, 2s));
  own_page_loads();
  // The network comes back while the timer's try is under way: that try
  // went out on the old network, so a new one goes at once.
  SendMessageW(window->hwnd(), WM_TIMER, retry_timer, 0);
  starts(failed);
  loads_before = webview().navigated.size();
  SendMessageW(window->hwnd(), network_back_message, 0, 0);
  ASSERT_EQ(webview().navigated.size(), loads_before + 1);
  EXPECT_EQ(webview().navigated.back(), failed);
  completes(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  EXPECT_FALSE(retry_due()) << "the replaced try's end is not a failure";
  loads(failed, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET);
  EXPECT_EQ(webview().pages.back(), own_page(OwnPage::offline, 2s));
  own_page_loads();

  // F5 through the reload command's rule: the window says it is at the
  // failed address, and a reload loads that address again, the schedule anew.
  EXPECT_EQ(address(), to_utf8(failed));
  loads_before = webview().navigated.size();
  ASSERT_TRUE(window->reload());
  ASSERT_EQ(webview().navigated.size(), loads_before + 1);
  EXPECT_EQ(webview().navigated.back(), failed);
  EXPECT_EQ(webview().reloads, 0);
  loads(failed, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  EXPECT_EQ(webview().pages.back(), own_page(OwnPage::offline, 2s));
  own_page_loads();

  // The button: the page's own reload is turned into a load of the address.
  loads_before = webview().navigated.size();
  EXPECT_TRUE(starts(L"data:text/html;charset=utf-8;base64,PGh0bWw+"));
  run_pending_messages();
  ASSERT_EQ(webview().navigated.size(), loads_before + 1);
  EXPECT_EQ(webview().navigated.back(), failed);

  // A load that succeeds ends the retries; the next failure starts at 2 s.
  starts(failed);
  completes(true);
  EXPECT_FALSE(retry_due());
  SendMessageW(window->hwnd(), network_back_message, 0, 0);
  EXPECT_EQ(webview().navigated.size(), loads_before + 1);
  loads(failed, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED);
  EXPECT_EQ(webview().pages.back(), own_page(OwnPage::offline, 2s));
}

TEST_F(Healing, CertificateFailureIsNeverRetriedNorPassed) {
  const std::wstring address_failed = L"https://app.velmora.ru/inbox";
  starts(address_failed);
  // The engine asks; the window cancels. Whatever status the navigation then
  // ends with, it was the certificate.
  auto certificate = make_fake<FakeCertificateError>();
  certificate->uri = address_failed;
  EXPECT_EQ(webview().certificate->Invoke(webview().webview_ptr(), certificate.get()), S_OK);
  EXPECT_EQ(certificate->action, COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
  completes(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  ASSERT_EQ(webview().pages, std::vector<std::wstring>{own_page(OwnPage::insecure)});
  own_page_loads();
  EXPECT_FALSE(retry_due());
  const std::size_t loads_before = webview().navigated.size();
  SendMessageW(window->hwnd(), network_back_message, 0, 0);
  SendMessageW(window->hwnd(), WM_TIMER, retry_timer, 0);
  EXPECT_EQ(webview().navigated.size(), loads_before);
  // Only the user tries again.
  ASSERT_TRUE(window->reload());
  EXPECT_EQ(webview().navigated.back(), address_failed);
}

// The recovery on a window of its own, so the window outlives stop(): the
// retry timer goes with it, and nothing is loaded after it.
TEST(Recovery, StoppingEndsTheRetries) {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  auto view = make_fake<FakeWebView>();
  Recovery::Window lent;
  lent.hwnd = hwnd;
  lent.start = *url::parse("https://app.velmora.ru/");
  lent.product = "Velmora";
  lent.allowed = [](const url::Url& target) { return target.host == "app.velmora.ru"; };
  lent.recreate = [](bool) -> Result<void> { return fail("not here"); };
  lent.post = [](std::function<void()> task) { task(); };
  {
    Recovery recovery(std::move(lent));
    recovery.attach(*view);
    auto starting = make_fake<FakeNavigationStarting>();
    starting->uri = L"https://app.velmora.ru/";
    starting->navigation_id = 1;
    EXPECT_FALSE(recovery.navigation_starting(*starting).has_value());
    auto completed = make_fake<FakeNavigationCompleted>();
    completed->navigation_id = 1;
    completed->status = COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
    view->completed->Invoke(view.get(), completed.get());
    ASSERT_EQ(view->pages.size(), 1u);
    recovery.stop();
    EXPECT_FALSE(KillTimer(hwnd, retry_timer)) << "the retry timer outlived the window's end";
    recovery.timer(retry_timer);
    recovery.network_back();
    EXPECT_TRUE(view->navigated.empty());
  }
  DestroyWindow(hwnd);
}

}  // namespace
}  // namespace velmora::shell::win32
