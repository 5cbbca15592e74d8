// The Win32 window around the web view, under Wine and Xvfb, with a fake web
// view environment (no runtime exists here): what the window looks like
// while the web view is being created, and that nothing is left when its
// creation fails. Also the default window icon read from the executable's
// icon group, which this test program carries as velmora.exe does.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine_stubs.hpp"
#include "fake_events.hpp"
#include "shell/win32/application.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/icon.hpp"
#include "shell/win32/main_window.hpp"
#include "shell/win32/profile.hpp"

namespace velmora::shell::win32 {
namespace {

using namespace testing;

// What the window was like when the web view was asked for.
struct Seen {
  HWND hwnd = nullptr;
  RECT client{};
  bool visible = true;
  std::wstring title;
  std::wstring first_menu;
  std::wstring first_item;
};

// The web view's settings, as the backend leaves them.
class FakeSettings final : public StubICoreWebView2Settings3 {
 public:
  std::optional<BOOL> devtools, web_messages, host_objects, browser_keys, zoom_control;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { devtools = v; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { web_messages = v; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { host_objects = v; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override { browser_keys = v; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { zoom_control = v; return S_OK; }
};

// The web view: its settings, the handlers the backend adds, what it loads.
class FakeWebView final : public StubICoreWebView2_4 {
 public:
  ComPtr<FakeSettings> settings = make_fake<FakeSettings>();
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> download;
  ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullscreen_changed;
  BOOL contains_fullscreen = FALSE;
  std::vector<std::wstring> navigated;
  std::wstring source = L"https://app.velmora.ru/";
  int reloads = 0;
  ICoreWebView2* webview_ptr() { return this; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    settings->AddRef();
    *out = settings.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken*) override {
    navigation = ComPtr<ICoreWebView2NavigationStartingEventHandler>::share(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken*) override {
    new_window = ComPtr<ICoreWebView2NewWindowRequestedEventHandler>::share(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h,
                                                    EventRegistrationToken*) override {
    permission = ComPtr<ICoreWebView2PermissionRequestedEventHandler>::share(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                 EventRegistrationToken*) override {
    download = ComPtr<ICoreWebView2DownloadStartingEventHandler>::share(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* h, EventRegistrationToken*) override {
    fullscreen_changed = ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler>::share(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override {
    *out = contains_fullscreen;
    return S_OK;
  }
  // The page shows an element fullscreen, or stops.
  void set_fullscreen(BOOL value) {
    contains_fullscreen = value;
    fullscreen_changed->Invoke(this, nullptr);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    navigated.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return co_string(source, out); }
  HRESULT STDMETHODCALLTYPE Reload() override {
    ++reloads;
    return S_OK;
  }
};

class FakeController final : public StubICoreWebView2Controller4 {
 public:
  ComPtr<FakeWebView> webview = make_fake<FakeWebView>();
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> keys;  // the first one added
  std::vector<ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>> key_handlers;
  std::optional<BOOL> external_drop;
  RECT bounds{};
  double zoom = 1.0;
  int zoom_sets = 0;
  ComPtr<ICoreWebView2ZoomFactorChangedEventHandler> zoom_changed;
  int closed = 0;

  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* h,
                                                  EventRegistrationToken*) override {
    zoom_changed = ComPtr<ICoreWebView2ZoomFactorChangedEventHandler>::share(h);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) override {
    *out = zoom;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double v) override {
    zoom = v;
    ++zoom_sets;
    // As the engine may: report the change at once.
    if (zoom_changed) zoom_changed->Invoke(this, nullptr);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    webview->AddRef();
    *out = webview.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                      EventRegistrationToken*) override {
    key_handlers.push_back(ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>::share(h));
    if (!keys) keys = key_handlers.back();
    return S_OK;
  }
  // A key pressed in the web view: every handler hears it, in the order added.
  void press(FakeAcceleratorKey& key) {
    for (auto& handler : key_handlers) handler->Invoke(this, &key);
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL v) override { external_drop = v; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override { bounds = r; return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++closed;
    return S_OK;
  }
};

class FakeEnvironment final : public ComObject<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
 public:
  Seen seen;
  HRESULT result = E_FAIL;
  ComPtr<FakeController> controller;  // handed to the backend when result succeeds

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    seen.hwnd = parent;
    GetClientRect(parent, &seen.client);
    seen.visible = IsWindowVisible(parent) != FALSE;
    wchar_t text[128] = {};
    GetWindowTextW(parent, text, 128);
    seen.title = text;
    HMENU bar = GetMenu(parent);
    if (GetMenuStringW(bar, 0, text, 128, MF_BYPOSITION) > 0) seen.first_menu = text;
    if (GetMenuStringW(GetSubMenu(bar, 0), 0, text, 128, MF_BYPOSITION) > 0) seen.first_item = text;
    // Completes later, from the message queue, as the engine does.
    pending_ = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    current_ = this;
    SetTimer(nullptr, 0, 1, &FakeEnvironment::complete);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  static void CALLBACK complete(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto handler = std::move(current_->pending_);
    handler->Invoke(current_->result, SUCCEEDED(current_->result) ? current_->controller.get() : nullptr);
  }
  static inline FakeEnvironment* current_ = nullptr;
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> pending_;
};

class Window : public ::testing::Test {
 protected:
  // Once per process, for this suite and those built on it.
  static void SetUpTestSuite() {
    static const bool registered = MainWindow::register_class(GetModuleHandleW(nullptr)).has_value();
    ASSERT_TRUE(registered);
  }
};

// The main window's description as the setup hook makes it; `log` hears of
// menu events and navigation questions.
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
      .on_download(std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
          [&log](WebviewHandle, DownloadNotice notice) {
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

void run_pending_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

TEST_F(Window, BuiltWindowCarriesTheSettingsAndAnswersTheEngine) {
  Application app{AppContext{}};
  std::vector<std::string> log;
  auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
  environment->result = S_OK;
  environment->controller = make_fake<FakeController>();
  auto made = MainWindow::create(app, main_window(app, log), *environment, load_default_window_icon());
  ASSERT_TRUE(made.has_value()) << made.error().description;
  MainWindow& window = **made;
  FakeController& controller = *environment->controller;
  FakeWebView& webview = *controller.webview;

  EXPECT_TRUE(IsWindowVisible(window.hwnd()));
  EXPECT_FALSE(environment->seen.visible);
  EXPECT_EQ(webview.navigated, std::vector<std::wstring>{L"https://app.velmora.ru/"});
  EXPECT_EQ(controller.bounds.right - controller.bounds.left, 1200);
  EXPECT_EQ(controller.bounds.bottom - controller.bounds.top, 800);
  // Developer tools off, no script bridge, the engine's own keys off, drops
  // reach the page.
  EXPECT_EQ(webview.settings->devtools, FALSE);
  EXPECT_EQ(webview.settings->web_messages, FALSE);
  EXPECT_EQ(webview.settings->host_objects, FALSE);
  EXPECT_EQ(webview.settings->browser_keys, FALSE);
  EXPECT_EQ(webview.settings->zoom_control, TRUE) << "Ctrl+wheel zooms as in the engine's browser";
  EXPECT_EQ(controller.external_drop, TRUE);
  ASSERT_TRUE(webview.navigation && webview.new_window && webview.permission && webview.download && controller.keys);

  // The default window icon from the configuration record.
  EXPECT_NE(SendMessageW(window.hwnd(), WM_GETICON, ICON_BIG, 0), 0);

  // F5 while the window itself has the focus goes through its accelerator
  // table to the menu command.
  MSG f5{window.hwnd(), WM_KEYDOWN, VK_F5, 0x003F0001, 0, {}};
  EXPECT_TRUE(window.translate_accelerator(f5));
  MSG f6{window.hwnd(), WM_KEYDOWN, VK_F6, 0x00400001, 0, {}};
  EXPECT_FALSE(window.translate_accelerator(f6));

  // A navigation elsewhere is cancelled within the engine's event.
  auto navigation = make_fake<FakeNavigationStarting>();
  navigation->uri = L"https://elsewhere.example/";
  EXPECT_EQ(webview.navigation->Invoke(webview.webview_ptr(), navigation.get()), S_OK);
  EXPECT_EQ(navigation->cancel, TRUE);

  // A new window is answered from the window's queue, the request held open
  // until then.
  auto request = make_fake<FakeNewWindowRequested>();
  request->uri = L"";
  request->deferral = make_fake<FakeDeferral>();
  EXPECT_EQ(webview.new_window->Invoke(webview.webview_ptr(), request.get()), S_OK);
  EXPECT_FALSE(request->handled.has_value());
  EXPECT_EQ(request->deferral->completed, 0);
  run_pending_messages();
  EXPECT_EQ(request->handled, TRUE);
  EXPECT_EQ(request->deferral->completed, 1);

  // A download from the application is watched until it ends, then told
  // to the policy once; one from elsewhere is cancelled and not watched.
  auto saved = make_fake<FakeDownloadStarting>();
  saved->download->uri = L"https://app.velmora.ru/report.csv";
  saved->proposed_path = L"C:\\d\\report.csv";
  EXPECT_EQ(webview.download->Invoke(webview.webview_ptr(), saved.get()), S_OK);
  EXPECT_EQ(saved->handled, TRUE);
  EXPECT_FALSE(saved->cancel.has_value());
  ASSERT_TRUE(saved->download->state_changed);
  saved->download->state = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  saved->download->result_path = L"C:\\d\\report.csv";
  EXPECT_EQ(saved->download->state_changed->Invoke(saved->download.get(), nullptr), S_OK);
  EXPECT_TRUE(saved->download->state_watch_removed);
  auto refused = make_fake<FakeDownloadStarting>();
  refused->download->uri = L"https://cdn.elsewhere.example/x.exe";
  refused->proposed_path = L"C:\\d\\x.exe";
  EXPECT_EQ(webview.download->Invoke(webview.webview_ptr(), refused.get()), S_OK);
  EXPECT_EQ(refused->handled, TRUE);
  EXPECT_EQ(refused->cancel, TRUE);
  EXPECT_FALSE(refused->download->state_changed);

  // F5 while the web view has the focus reaches the menu command.
  auto key = make_fake<FakeAcceleratorKey>();
  key->key = VK_F5;
  EXPECT_EQ(controller.keys->Invoke(&controller, key.get()), S_OK);
  EXPECT_EQ(key->handled, TRUE);
  run_pending_messages();
  EXPECT_EQ(log, (std::vector<std::string>{"menu main reload", "navigation https://elsewhere.example/", "new window about:blank",
                                           "download https://app.velmora.ru/report.csv",
                                           "finished https://app.velmora.ru/report.csv C:\\d\\report.csv",
                                           "download https://cdn.elsewhere.example/x.exe", "menu main reload"}));

  // What the reload command uses.
  webview.source = L"https://app.velmora.ru/inbox?x=1";
  auto current = window.url();
  ASSERT_TRUE(current) << current.error().description;
  EXPECT_EQ(current->href(), "https://app.velmora.ru/inbox?x=1");
  EXPECT_TRUE(window.reload());
  EXPECT_EQ(webview.reloads, 1);

  // Closing the only window ends the event loop.
  const HWND hwnd = window.hwnd();
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_GE(controller.closed, 1);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

// Holds Ctrl (and more) for this thread's key state, as held_modifiers reads it.
class HeldKeys {
 public:
  explicit HeldKeys(std::initializer_list<int> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(std::begin(saved_), std::end(saved_), state);
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256]{};
};

RECT window_rect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A main window built on a fake engine that creates its web view.
class BuiltWindow : public Window {
 protected:
  void SetUp() override {
    environment->result = S_OK;
    environment->controller = make_fake<FakeController>();
    auto made = MainWindow::create(app, main_window(app, log), *environment, std::nullopt);
    ASSERT_TRUE(made.has_value()) << made.error().description;
    window = std::move(*made);
  }
  Application app{AppContext{}};
  std::vector<std::string> log;
  ComPtr<FakeEnvironment> environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
  std::unique_ptr<MainWindow> window;
};

TEST_F(BuiltWindow, PageFullscreenCoversTheMonitorAndRestoresTheWindow) {
  const HWND hwnd = window->hwnd();
  FakeController& controller = *environment->controller;
  FakeWebView& webview = *controller.webview;
  ASSERT_TRUE(webview.fullscreen_changed);
  SetWindowPos(hwnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const RECT before = window_rect(hwnd);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const HMENU menu = GetMenu(hwnd);
  ASSERT_NE(menu, nullptr);

  webview.set_fullscreen(TRUE);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
  EXPECT_TRUE(same(window_rect(hwnd), monitor.rcMonitor)) << "the whole monitor";
  EXPECT_EQ(GetMenu(hwnd), nullptr) << "no menu bar";
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION, 0) << "no frame";
  EXPECT_EQ(controller.bounds.right - controller.bounds.left, monitor.rcMonitor.right - monitor.rcMonitor.left);
  EXPECT_EQ(controller.bounds.bottom - controller.bounds.top, monitor.rcMonitor.bottom - monitor.rcMonitor.top);
  webview.set_fullscreen(TRUE);  // told twice: the first placement is kept

  // F5 still reaches the menu command without the menu bar.
  auto f5 = make_fake<FakeAcceleratorKey>();
  f5->key = VK_F5;
  controller.keys->Invoke(&controller, f5.get());
  run_pending_messages();
  EXPECT_EQ(log, std::vector<std::string>{"menu main reload"});

  webview.set_fullscreen(FALSE);
  EXPECT_TRUE(same(window_rect(hwnd), before)) << "position and size from before";
  EXPECT_EQ(GetMenu(hwnd), menu);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE), style);
  EXPECT_EQ(controller.bounds.right - controller.bounds.left, 1200);
  EXPECT_EQ(controller.bounds.bottom - controller.bounds.top, 800);
  webview.set_fullscreen(FALSE);  // told twice: nothing moves
  EXPECT_TRUE(same(window_rect(hwnd), before));

  // Closed while fullscreen: the detached menu goes with the window object.
  webview.set_fullscreen(TRUE);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  window.reset();  // not handed to the application here, so not deleted by it
  EXPECT_FALSE(IsMenu(menu));
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(BuiltWindow, ZoomKeysStepThroughTheSharedLevels) {
  FakeController& controller = *environment->controller;

  struct Press {
    std::initializer_list<int> held;
    UINT key;
    double zoom;  // afterwards
    bool handled;
  };
  const Press presses[] = {{{VK_CONTROL}, VK_OEM_PLUS, 1.1, true},
                           {{VK_CONTROL, VK_SHIFT}, VK_OEM_PLUS, 1.25, true},
                           {{VK_CONTROL}, VK_ADD, 1.5, true},
                           {{VK_CONTROL}, VK_OEM_MINUS, 1.25, true},
                           {{VK_CONTROL}, VK_SUBTRACT, 1.1, true},
                           {{VK_CONTROL}, '0', 1.0, true},
                           {{VK_CONTROL}, VK_OEM_MINUS, 0.9, true},
                           {{VK_CONTROL}, VK_NUMPAD0, 1.0, true},
                           {{}, VK_OEM_PLUS, 1.0, false},
                           {{VK_CONTROL, VK_MENU}, VK_OEM_PLUS, 1.0, false},
                           {{VK_CONTROL}, 'R', 1.0, false}};
  for (const Press& press : presses) {
    HeldKeys held(press.held);
    auto key = make_fake<FakeAcceleratorKey>();
    key->key = press.key;
    controller.press(*key);
    EXPECT_DOUBLE_EQ(controller.zoom, press.zoom) << "key " << press.key;
    EXPECT_EQ(key->handled.value_or(FALSE), press.handled ? TRUE : FALSE) << "key " << press.key;
  }
  {
    HeldKeys held({VK_CONTROL});
    for (int i = 0; i < 20; ++i) {
      auto key = make_fake<FakeAcceleratorKey>();
      key->key = VK_OEM_PLUS;
      controller.press(*key);
    }
  }
  EXPECT_DOUBLE_EQ(controller.zoom, 5.0) << "the upper limit";

  // A zoom of the user's own (Ctrl+wheel, the engine's) is set again as the
  // window's, which navigations keep; once, though the change is reported
  // again from within.
  ASSERT_TRUE(controller.zoom_changed);
  controller.zoom = 1.75;
  controller.zoom_sets = 0;
  EXPECT_EQ(controller.zoom_changed->Invoke(&controller, nullptr), S_OK);
  EXPECT_DOUBLE_EQ(controller.zoom, 1.75);
  EXPECT_EQ(controller.zoom_sets, 1);
  // A key up is not a press.
  HeldKeys held({VK_CONTROL});
  auto up = make_fake<FakeAcceleratorKey>();
  up->key = '0';
  up->kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  controller.press(*up);
  EXPECT_DOUBLE_EQ(controller.zoom, 1.75);
}

TEST_F(Window, FailedWebViewLeavesNoWindow) {
  Application app{AppContext{}};
  std::vector<std::string> log;
  auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
  auto icon = load_default_window_icon();
  auto made = MainWindow::create(app, main_window(app, log), *environment, icon);

  ASSERT_FALSE(made.has_value());
  EXPECT_NE(made.error().description.find("could not create the web view (0x80004005"), std::string::npos)
      << made.error().description;
  const Seen& seen = environment->seen;
  ASSERT_NE(seen.hwnd, nullptr);
  // Wine runs at 96 dpi here: logical and physical pixels are the same.
  EXPECT_EQ(seen.client.right - seen.client.left, 1200);
  EXPECT_EQ(seen.client.bottom - seen.client.top, 800);
  EXPECT_FALSE(seen.visible) << "shown before its web view existed";
  EXPECT_EQ(seen.title, L"Velmora");
  EXPECT_EQ(seen.first_menu, L"Velmora");
  EXPECT_EQ(seen.first_item, L"\u041f\u0435\u0440\u0435\u0437\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c\tF5");
  EXPECT_FALSE(IsWindow(seen.hwnd));
  EXPECT_EQ(FindWindowW(L"VelmoraWindow", nullptr), nullptr);
  EXPECT_EQ(app.get_webview_window("main"), nullptr);
}

TEST(Profile, InTheIdentifiersFolderOfLocalApplicationData) {
  wchar_t local[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  auto folder = profile_folder("ru.velmora.client");
  ASSERT_TRUE(folder) << folder.error().description;
  EXPECT_EQ(*folder, std::wstring(local) + L"\\ru.velmora.client");
}

TEST(DefaultIcon, IconGroupAtTheSystemIconSizeAsRgba) {
  auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  const int size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(size));
  ASSERT_EQ(icon->rgba.size(), std::size_t{icon->width} * icon->height * 4);
  auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon->rgba[(y * icon->width + x) * 4 + 3]; };
  // The logo is a rounded square: clear corners, an opaque middle.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(icon->width - 1, icon->height - 1), 0);
  EXPECT_EQ(alpha(icon->width / 2, icon->height / 8), 255);

  // And back into a Win32 icon with the same pixels for the window.
  HICON handle = make_icon(*icon);
  ASSERT_NE(handle, nullptr);
  ICONINFO parts{};
  ASSERT_TRUE(GetIconInfo(handle, &parts));
  BITMAP bitmap{};
  GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, size);
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(handle);
}

TEST(DefaultIcon, ImageThatIsNoIconMakesNone) {
  EXPECT_EQ(make_icon(Image{}), nullptr);
  EXPECT_EQ(make_icon(Image{{1, 2, 3}, 2, 2}), nullptr);
}

}  // namespace
}  // namespace velmora::shell::win32
