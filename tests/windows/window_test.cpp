// The Win32 window around the web view, under Wine and Xvfb, with a fake web
// view environment (no runtime exists here): what the window looks like
// while the web view is being created, and that nothing is left when its
// creation fails. Also the default window icon read from the executable's
// icon group, which this test program carries as velmora.exe does.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine_stubs.hpp"
#include "fake_events.hpp"
#include "fake_webview.hpp"
#include "window_fixture.hpp"
#include "shell/win32/application.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/window_icon.hpp"
#include "shell/win32/webview_window.hpp"
#include "shell/win32/start_failure.hpp"
#include "shell/win32/profile.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {
namespace {

using namespace testing;

Result<ComPtr<ICoreWebView2Environment>> no_renewal(ICoreWebView2Environment*) {
  return fail("no second environment here");
}

// The width in pixels of an icon's image; 0 for no icon, or one destroyed.
int icon_width(HICON icon) {
  const auto image = image_of(icon);
  return image ? static_cast<int>(image->width) : 0;
}

// The logo is a rounded square: clear corners, an opaque middle. An image
// scaled from nothing, or a blank one, is not.
void expect_logo(const Image& icon) {
  ASSERT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
  auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon.rgba[(y * icon.width + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(icon.width - 1, icon.height - 1), 0);
  EXPECT_EQ(alpha(icon.width / 2, icon.height / 8), 255);
}

HICON held_icon(HWND hwnd, WPARAM kind) {
  return reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, kind, 0));
}

// 1200 × 800 where the window fits its monitor's work area; on a smaller
// screen (windows.window_small_screen runs this on one, saying so with
// VELMORA_EXPECT_CUT) the whole window, frame and menu bar included, lies
// inside the work area and the web view gets what is left.
TEST_F(Window, FitsTheWorkAreaOfItsMonitor) {
  Application app{AppContext{}};
  std::vector<std::string> log;
  auto environment = ready_environment();
  auto made = WebviewWindow::create(app, main_window(app, log), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow((*made)->hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  RECT outer{};
  RECT client{};
  ASSERT_TRUE(GetWindowRect((*made)->hwnd(), &outer));
  ASSERT_TRUE(GetClientRect((*made)->hwnd(), &client));
  const int frame_width = (outer.right - outer.left) - client.right;
  const int frame_height = (outer.bottom - outer.top) - client.bottom;
  const bool fits = 1200 + frame_width <= work.right - work.left && 800 + frame_height <= work.bottom - work.top;
  const RECT& bounds = environment->controller->bounds;
  std::printf("work area %ldx%ld, window %ldx%ld, web view %ldx%ld\n", work.right - work.left, work.bottom - work.top,
              outer.right - outer.left, outer.bottom - outer.top, bounds.right - bounds.left,
              bounds.bottom - bounds.top);
  EXPECT_EQ(!fits, std::getenv("VELMORA_EXPECT_CUT") != nullptr) << "the screen this run is for";
  if (fits) {
    EXPECT_EQ(client.right, 1200);
    EXPECT_EQ(client.bottom, 800);
    return;
  }
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  EXPECT_EQ(client.right, std::min(1200L, (work.right - work.left) - frame_width));
  EXPECT_EQ(client.bottom, std::min(800L, (work.bottom - work.top) - frame_height));
  EXPECT_EQ(bounds.right - bounds.left, client.right) << "the web view fills what there is";
  EXPECT_EQ(bounds.bottom - bounds.top, client.bottom);
}

// Fields left unset mean on Windows what shell.hpp says they mean: the
// developer tools off (the engine's own default is on) and a web view of
// 800 × 600 logical pixels (the system's default size otherwise).
TEST_F(Window, UnsetFieldsMeanDeveloperToolsOffAndTheDefaultSize) {
  Application app{AppContext{}};
  auto environment = ready_environment();
  WebviewWindowBuilder description(app, "main", ExternalUrl{*url::parse("https://app.velmora.ru/")});
  auto made = WebviewWindow::create(app, std::move(description), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
  EXPECT_EQ(environment->controller->webview->settings->devtools, std::optional<BOOL>(FALSE));
  RECT client{};
  ASSERT_TRUE(GetClientRect((*made)->hwnd(), &client));
  // Wine runs at 96 dpi here: logical and physical pixels are the same.
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_EQ(environment->controller->bounds.right - environment->controller->bounds.left, 800);
}

// The drag-and-drop handler (on unless the description turns it off): the
// web view refuses other programs' drags, the window takes their files, and
// each drop's file list, which the system allocates for the window, is freed.
TEST_F(Window, DragDropHandlerTakesDroppedFilesAndLetsTheirListGo) {
  Application app{AppContext{}};
  auto environment = ready_environment();
  WebviewWindowBuilder description(app, "main", ExternalUrl{*url::parse("https://app.velmora.ru/")});
  auto made = WebviewWindow::create(app, std::move(description), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
  const HWND hwnd = (*made)->hwnd();
  EXPECT_EQ(environment->controller->external_drop, std::optional<BOOL>(FALSE));
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

  // A list as the shell hands it over: DROPFILES, then the names, each
  // ended by a zero, and one zero more.
  const std::wstring names = std::wstring(L"C:\\dropped.txt") + L'\0' + L'\0';
  const HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  ASSERT_NE(list, nullptr);
  auto* head = static_cast<DROPFILES*>(GlobalLock(list));
  head->pFiles = sizeof(DROPFILES);
  head->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(head + 1));
  GlobalUnlock(list);
  ASSERT_EQ(DragQueryFileW(static_cast<HDROP>(list), 0xFFFFFFFF, nullptr, 0), 1u);

  SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0);
  EXPECT_EQ(GlobalFlags(list), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "the dropped file list was not freed";
}

// A key Windows cannot take (one with the Windows key, or a punctuation key
// that moves between layouts) costs its item the shortcut, not the window:
// the item is in the menu without a shortcut and a click still reaches the
// menu-event handler.
TEST_F(Window, ItemWhoseKeyWindowsCannotTakeStaysWithoutItsShortcut) {
  for (const std::string_view text : {"Super+R", "Ctrl+;", "Ctrl+="}) {
    SCOPED_TRACE(std::string(text));
    Application app{AppContext{}};
    std::vector<std::string> log;
    auto environment = ready_environment();
    auto key = parse_accelerator(text);
    ASSERT_TRUE(key) << key.error().description;
    MenuBar bar{"bar", {Submenu{"sub", "Velmora", true,
                                {MenuItem{"odd", "Odd", true, *key}, MenuItem{"reload", "Reload", true,
                                                                               *parse_accelerator("F5")}}}}};
    auto description = main_window(app, log);
    description.menu(bar);
    auto made = WebviewWindow::create(app, std::move(description), *environment, std::nullopt, no_renewal);
    ASSERT_TRUE(made.has_value()) << made.error().description;
    HMENU popup = GetSubMenu(GetMenu((*made)->hwnd()), 0);
    ASSERT_NE(popup, nullptr);
    wchar_t item[64] = {};
    ASSERT_GT(GetMenuStringW(popup, 0, item, 64, MF_BYPOSITION), 0);
    EXPECT_STREQ(item, L"Odd") << "no shortcut shown";
    ASSERT_GT(GetMenuStringW(popup, 1, item, 64, MF_BYPOSITION), 0);
    EXPECT_STREQ(item, L"Reload\tF5") << "the other items keep theirs";
    SendMessageW((*made)->hwnd(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(popup, 0), 0), 0);
    EXPECT_EQ(log, std::vector<std::string>{"menu main odd"});
  }
}

TEST_F(Window, BuiltWindowCarriesTheSettingsAndAnswersTheEngine) {
  Application app{AppContext{}};
  std::vector<std::string> log;
  auto environment = ready_environment();
  auto made = WebviewWindow::create(app, main_window(app, log), *environment, load_default_window_icon(), no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
  WebviewWindow& window = **made;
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
  // The page and the engine's own parts follow Windows' light or dark mode.
  EXPECT_EQ(webview.profile->color_scheme, COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO);
  ASSERT_TRUE(webview.navigation && webview.new_window && webview.permission && webview.download && controller.keys);

  // The default window icon from the configuration record.
  EXPECT_NE(SendMessageW(window.hwnd(), WM_GETICON, ICON_BIG, 0), 0);

  // F5 while the window itself has the focus goes through its accelerator
  // table to the menu command.
  MSG f5{window.hwnd(), WM_KEYDOWN, VK_F5, 0x003F0001, 0, {}};
  EXPECT_TRUE(window.translate_accelerator(f5));
  MSG f6{window.hwnd(), WM_KEYDOWN, VK_F6, 0x00400001, 0, {}};
  EXPECT_FALSE(window.translate_accelerator(f6));
  // F5 held down: its repeats (bit 30 set) stop at the window and carry out
  // nothing; another key's repeats go on to it.
  MSG f5_held{window.hwnd(), WM_KEYDOWN, VK_F5, 0x403F0001, 0, {}};
  EXPECT_TRUE(window.translate_accelerator(f5_held));
  EXPECT_TRUE(window.translate_accelerator(f5_held));
  MSG f6_held{window.hwnd(), WM_KEYDOWN, VK_F6, 0x40400001, 0, {}};
  EXPECT_FALSE(window.translate_accelerator(f6_held));

  // An HTTP authentication challenge: the engine's prompt for the
  // application, cancelled for anything else.
  ASSERT_TRUE(webview.authentication);
  for (const auto& [uri, cancelled] : {std::pair{L"https://app.velmora.ru/login", false},
                                       std::pair{L"https://elsewhere.example/", true}}) {
    auto challenge = make_fake<FakeBasicAuthentication>();
    challenge->uri = uri;
    EXPECT_EQ(webview.authentication->Invoke(webview.webview_ptr(), challenge.get()), S_OK);
    EXPECT_EQ(challenge->cancel, cancelled ? std::optional<BOOL>(TRUE) : std::nullopt) << to_utf8(uri);
  }
  // The navigation handler heard of both.
  log.erase(log.end() - 2, log.end());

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
  // ... once, though it is held down.
  for (int i = 0; i < 3; ++i) {
    auto repeat = make_fake<FakeAcceleratorKey>();
    repeat->key = VK_F5;
    repeat->was_down = TRUE;
    EXPECT_EQ(controller.keys->Invoke(&controller, repeat.get()), S_OK);
    EXPECT_EQ(repeat->handled, TRUE);
  }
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
    auto made = WebviewWindow::create(app, main_window(app, log), *environment, load_default_window_icon(), no_renewal);
    ASSERT_TRUE(made.has_value()) << made.error().description;
    window = std::move(*made);
  }
  Application app{AppContext{}};
  std::vector<std::string> log;
  ComPtr<FakeEnvironment> environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
  std::unique_ptr<WebviewWindow> window;
};

// The title bar's small icon and the task bar's big one, each drawn at its
// own size for the window's scale, never one image scaled for both; a move
// to a monitor of another scale (125 %, whose sizes the icon group has no
// image of, 150 %, 200 %) gives both anew and lets the old ones go.
TEST_F(BuiltWindow, IconsAtTheSizesOfItsScaleAndAnewWhenItChanges) {
  const HWND hwnd = window->hwnd();

  const UINT dpi = GetDpiForWindow(hwnd);
  HICON small_icon = held_icon(hwnd, ICON_SMALL);
  HICON big_icon = held_icon(hwnd, ICON_BIG);
  EXPECT_EQ(icon_width(small_icon), GetSystemMetricsForDpi(SM_CXSMICON, dpi)) << dpi << " dpi";
  EXPECT_EQ(icon_width(big_icon), GetSystemMetricsForDpi(SM_CXICON, dpi)) << dpi << " dpi";
  EXPECT_NE(small_icon, big_icon);

  struct Scale {
    UINT dpi;
    int small_size, big_size;
  };
  for (const Scale scale : {Scale{120, 20, 40}, Scale{144, 24, 48}, Scale{192, 32, 64}}) {
    SCOPED_TRACE(std::to_string(scale.dpi) + " dpi");
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(hwnd, &frame));
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(scale.dpi, scale.dpi), reinterpret_cast<LPARAM>(&frame));
    EXPECT_EQ(icon_width(held_icon(hwnd, ICON_SMALL)), scale.small_size);
    EXPECT_EQ(icon_width(held_icon(hwnd, ICON_BIG)), scale.big_size);
    EXPECT_EQ(icon_width(small_icon), 0) << "the old small icon was not destroyed";
    EXPECT_EQ(icon_width(big_icon), 0) << "the old big icon was not destroyed";
    small_icon = held_icon(hwnd, ICON_SMALL);
    big_icon = held_icon(hwnd, ICON_BIG);
  }
}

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

TEST_F(BuiltWindow, ScreenSharingOtherProgramsPageSaveAndPointerLockAreRefused) {
  FakeWebView& webview = *environment->controller->webview;
  ASSERT_TRUE(webview.screen_capture && webview.save_as && webview.external_scheme);
  // getDisplayMedia: the picker never shows, the page gets NotAllowedError.
  auto capture = make_fake<FakeScreenCapture>();
  EXPECT_EQ(webview.screen_capture->Invoke(webview.webview_ptr(), capture.get()), S_OK);
  EXPECT_EQ(capture->cancel, TRUE);
  // The page's "Save as", however it was asked for, writes no file.
  auto save = make_fake<FakeSaveAs>();
  EXPECT_EQ(webview.save_as->Invoke(webview.webview_ptr(), save.get()), S_OK);
  EXPECT_EQ(save->cancel, TRUE);
  // A link to another program's scheme (mailto:, ms-settings:) starts none.
  auto scheme = make_fake<FakeExternalScheme>();
  EXPECT_EQ(webview.external_scheme->Invoke(webview.webview_ptr(), scheme.get()), S_OK);
  EXPECT_EQ(scheme->cancel, TRUE);
  // The pointer-lock refusal is in place before the first page is asked for.
  EXPECT_EQ(webview.scripts, std::vector<std::wstring>{pointer_lock_refusal_script});
  EXPECT_EQ(webview.added, every_handler_once);
  EXPECT_EQ(webview.added_before_first_load, static_cast<int>(every_handler_once.size()));
  EXPECT_EQ(webview.navigated, std::vector<std::wstring>{L"https://app.velmora.ru/"});
}

// Screen sharing and pointer lock, which the engine asks for by no
// permission event, are the permission policy's to answer like the others:
// what it does not deny stays the engine's, as does all in a window without
// a policy.
TEST_F(Window, ScreenSharingAndPointerLockAskThePermissionPolicy) {
  struct Case {
    std::optional<PermissionAnswer> answer;  // none: the window has no policy
    bool refused;
  };
  for (const Case& c : {Case{PermissionAnswer::deny, true}, Case{PermissionAnswer::allow, false},
                        Case{PermissionAnswer::engine_default, false}, Case{std::nullopt, false}}) {
    SCOPED_TRACE(c.answer ? static_cast<int>(*c.answer) : -1);
    Application app{AppContext{}};
    auto environment = ready_environment();
    std::vector<PermissionKind> asked;
    WebviewWindowBuilder description(app, "main", ExternalUrl{*url::parse("https://app.velmora.ru/")});
    if (c.answer) {
      description.on_permission([&asked, answer = *c.answer](WebviewHandle, PermissionKind kind) {
        asked.push_back(kind);
        return answer;
      });
    }
    auto made = WebviewWindow::create(app, std::move(description), *environment, std::nullopt, no_renewal);
    ASSERT_TRUE(made.has_value()) << made.error().description;
    FakeWebView& webview = *environment->controller->webview;
    EXPECT_EQ(webview.scripts, c.refused ? std::vector<std::wstring>{pointer_lock_refusal_script}
                                         : std::vector<std::wstring>{});
    auto capture = make_fake<FakeScreenCapture>();
    ASSERT_TRUE(webview.screen_capture);
    EXPECT_EQ(webview.screen_capture->Invoke(webview.webview_ptr(), capture.get()), S_OK);
    EXPECT_EQ(capture->cancel.value_or(FALSE), c.refused ? TRUE : FALSE);
    const std::vector<PermissionKind> kinds{PermissionKind::pointer_lock, PermissionKind::screen_capture};
    EXPECT_EQ(asked, c.answer ? kinds : std::vector<PermissionKind>{});
  }
}

TEST_F(BuiltWindow, ContextMenuOffersOnlySavesThatReachTheDownloadPolicy) {
  FakeWebView& webview = *environment->controller->webview;
  ASSERT_TRUE(webview.context_menu);
  auto menu = make_fake<FakeContextMenu>();
  menu->items = menu_of({L"back", L"saveAs", L"print", L"saveImageAs", L"copyImage", L"saveLinkAs", L"screenshot",
                         std::nullopt, L"saveMediaAs", L"webCapture", L"more"});
  menu->items->items.back()->children = menu_of({L"savePageAs", L"inspectElement", L"webCapture"});
  EXPECT_EQ(webview.context_menu->Invoke(webview.webview_ptr(), menu.get()), S_OK);
  EXPECT_FALSE(menu->handled.has_value()) << "the engine's menu, less those items, still shows";
  EXPECT_EQ(menu->items->names(), (std::vector<std::wstring>{L"back", L"saveImageAs", L"copyImage", L"saveLinkAs",
                                                             L"saveMediaAs", L"more", L"more/inspectElement"}));

  // What the saves left write comes through the download event after their
  // dialog: the policy decides on each, by the file's URL.
  struct Save {
    const wchar_t* uri;
    bool allowed;
  };
  for (const Save save : {Save{L"https://app.velmora.ru/logo.png", true},
                          Save{L"https://cdn.elsewhere.example/photo.jpg", false},
                          Save{L"https://app.velmora.ru/files/report.pdf", true}}) {
    auto download = make_fake<FakeDownloadStarting>();
    download->download->uri = save.uri;
    download->proposed_path = L"C:\\d\\file";
    EXPECT_EQ(webview.download->Invoke(webview.webview_ptr(), download.get()), S_OK);
    EXPECT_EQ(download->cancel.has_value(), !save.allowed) << to_utf8(save.uri);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"download https://app.velmora.ru/logo.png",
                                           "download https://cdn.elsewhere.example/photo.jpg",
                                           "download https://app.velmora.ru/files/report.pdf"}));

  // A menu whose items cannot be read is not shown at all.
  auto unreadable = make_fake<FakeContextMenu>();
  unreadable->items.reset();
  EXPECT_EQ(webview.context_menu->Invoke(webview.webview_ptr(), unreadable.get()), S_OK);
  EXPECT_EQ(unreadable->handled, TRUE);
}

TEST_F(BuiltWindow, RefusedNavigationsDocumentRequestIsAnsweredLocally) {
  FakeWebView& webview = *environment->controller->webview;
  ASSERT_TRUE(webview.resource_requested);
  using Filter = std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>;
  EXPECT_EQ(webview.resource_filters, (std::vector<Filter>{{L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT}}));
  auto refused = [&](const wchar_t* uri) {
    auto navigation = make_fake<FakeNavigationStarting>();
    navigation->uri = uri;
    EXPECT_EQ(webview.navigation->Invoke(webview.webview_ptr(), navigation.get()), S_OK);
    return navigation->cancel == TRUE;
  };
  auto answer = [&](const wchar_t* uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    return local_answer(webview, uri, context);
  };

  ASSERT_TRUE(refused(L"https://elsewhere.example/page?q=1#top"));
  // A frame's document of another address, and a resource of the refused
  // one that is no document, go on.
  EXPECT_EQ(answer(L"https://elsewhere.example/frame", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT).get(), nullptr);
  EXPECT_EQ(answer(L"https://elsewhere.example/page?q=1", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE).get(), nullptr);
  // The refused navigation's own request (a request has no fragment): an
  // empty 204 from here.
  const auto response = answer(L"https://elsewhere.example/page?q=1", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  ASSERT_TRUE(response);
  const auto* local = static_cast<const FakeResponse*>(response.get());
  EXPECT_EQ(local->status, 204);
  EXPECT_EQ(local->reason, L"No Content");
  EXPECT_FALSE(local->has_content);
  // Used once, then forgotten: the same address later goes on.
  EXPECT_EQ(answer(L"https://elsewhere.example/page?q=1", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT).get(), nullptr);

  // An allowed navigation's request goes on.
  ASSERT_FALSE(refused(L"https://app.velmora.ru/inbox"));
  EXPECT_EQ(answer(L"https://app.velmora.ru/inbox", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT).get(), nullptr);

  // Two refusals in quick succession: each request is answered, in any order.
  ASSERT_TRUE(refused(L"https://a.example/"));
  ASSERT_TRUE(refused(L"https://b.example/"));
  EXPECT_NE(answer(L"https://b.example/", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT).get(), nullptr);
  EXPECT_NE(answer(L"https://a.example/", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT).get(), nullptr);
  EXPECT_EQ(answer(L"https://a.example/", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT).get(), nullptr);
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
                           // Keypad 0 without NumLock is Insert: Ctrl+Insert stays the page's (copy).
                           {{VK_CONTROL}, VK_OEM_MINUS, 0.9, true},
                           {{VK_CONTROL}, VK_INSERT, 0.9, false},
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
  auto made = WebviewWindow::create(app, main_window(app, log), *environment, icon, no_renewal);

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

// ---- Failed starts ----------------------------------------------------------------

// Task dialogs shown on this thread while it lives: the title and texts of
// each, dismissed with OK, or left for a script to see and dismiss when
// VELMORA_DIALOG_BY_HAND is set.
class DialogWatch {
 public:
  DialogWatch() : by_hand_(std::getenv("VELMORA_DIALOG_BY_HAND") != nullptr) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, &DialogWatch::tick);
  }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;
  ~DialogWatch() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  std::vector<std::wstring> seen;

 private:
  static std::wstring text_of(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    return text;
  }
  static BOOL CALLBACK collect(HWND child, LPARAM texts) {
    *reinterpret_cast<std::wstring*>(texts) += L"\n" + text_of(child);
    return TRUE;
  }
  static BOOL CALLBACK check(HWND hwnd, LPARAM) {
    wchar_t kind[64] = {};
    GetClassNameW(hwnd, kind, 64);
    DialogWatch& watch = *current_;
    if (std::wstring(kind) != L"#32770" || !IsWindowVisible(hwnd) ||
        std::find(watch.met_.begin(), watch.met_.end(), hwnd) != watch.met_.end()) {
      return TRUE;
    }
    watch.met_.push_back(hwnd);
    std::wstring texts = text_of(hwnd);
    EnumChildWindows(hwnd, &DialogWatch::collect, reinterpret_cast<LPARAM>(&texts));
    watch.seen.push_back(texts);
    if (!watch.by_hand_) PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ != nullptr) EnumThreadWindows(GetCurrentThreadId(), &DialogWatch::check, 0);
  }

  static inline DialogWatch* current_ = nullptr;
  bool by_hand_;
  UINT_PTR timer_ = 0;
  std::vector<HWND> met_;
};

// The runtime's environment creation, answered from a list: an HRESULT
// returned at once, or one its completion gets (with the environment on
// success); the last answer stands for every later call.
struct EnvironmentAnswer {
  HRESULT returned = S_OK;
  HRESULT completed = S_OK;
  HRESULT controller = S_OK;  // what the environment's web view creation ends with
};

constexpr HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

struct StartCase {
  const char* name;
  std::vector<EnvironmentAnswer> answers;
  int asked;          // environments asked for
  bool built;         // the window is made
  const char* shown;  // the dialog's text that tells it, or nullptr for no dialog
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class FailedStart : public Window, public ::testing::WithParamInterface<StartCase> {};

// The identifier names the profile folder that the environment is asked for.
AppContext test_context() {
  AppContext context;
  context.config.identifier = "ru.velmora.window-test";
  return context;
}

TEST_P(FailedStart, ShowsTheDialogWithTheReasonAfterOneRetryOfAPassingFailure) {
  const StartCase& c = GetParam();
  std::vector<ComPtr<FakeEnvironment>> environments;
  int asked = 0;
  Application app{test_context(), [&](PCWSTR folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
                    EXPECT_NE(std::wstring(folder).find(L"\\"), std::wstring::npos) << "the profile folder";
                    const EnvironmentAnswer& answer = c.answers.at(std::min<std::size_t>(asked, c.answers.size() - 1));
                    ++asked;
                    if (FAILED(answer.returned)) return answer.returned;
                    auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
                    environment->result = answer.controller;
                    if (SUCCEEDED(answer.controller)) environment->controller = make_fake<FakeController>();
                    environments.push_back(environment);
                    return done->Invoke(answer.completed, SUCCEEDED(answer.completed) ? environment.get() : nullptr);
                  }};
  std::vector<std::string> log;
  DialogWatch dialogs;
  auto built = app.build_window(main_window(app, log));
  EXPECT_EQ(built.has_value(), c.built) << (built ? "" : built.error().description);
  EXPECT_EQ(asked, c.asked);
  if (c.shown == nullptr) {
    EXPECT_TRUE(dialogs.seen.empty()) << to_utf8(dialogs.seen.front());
  } else {
    ASSERT_EQ(dialogs.seen.size(), 1u) << "one dialog, whatever failed";
    const std::string text = to_utf8(dialogs.seen.front());
    std::printf("dialog: %s\n", text.c_str());
    EXPECT_EQ(text.rfind("Error\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    ASSERT_FALSE(built.has_value());
    // The reason in the dialog is the one the start fails with, a Russian
    // sentence with its HRESULT; the report keeps its own English text.
    if (std::string_view(c.shown).starts_with("0x")) {
      EXPECT_NE(text.find(built.error().user_reason), std::string::npos) << built.error().user_reason;
      EXPECT_NE(built.error().user_reason.find(std::string("Код ошибки: ") + c.shown), std::string::npos)
          << built.error().user_reason;
      EXPECT_NE(built.error().description.find(c.shown), std::string::npos) << built.error().description;
    }
  }
  EXPECT_EQ(FindWindowW(L"VelmoraWindow", nullptr) != nullptr, c.built) << "no window left after a failure";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedStart,
    ::testing::Values(
        StartCase{"environment refused at once", {{E_FAIL, S_OK, S_OK}}, 1, false, "0x80004005"},
        StartCase{"environment ends with access denied", {{S_OK, E_ACCESSDENIED, S_OK}}, 1, false, "0x80070005"},
        StartCase{"environment busy twice", {{S_OK, invalid_state, S_OK}}, 2, false, "0x8007139F"},
        StartCase{"environment busy once", {{S_OK, invalid_state, S_OK}, {S_OK, S_OK, S_OK}}, 2, true, nullptr},
        StartCase{"web view refused", {{S_OK, S_OK, E_FAIL}}, 1, false, "0x80004005"},
        StartCase{"web view busy twice", {{S_OK, S_OK, invalid_state}}, 2, false, "0x8007139F"},
        StartCase{"web view busy once, a new environment", {{S_OK, S_OK, invalid_state}, {S_OK, S_OK, S_OK}}, 2, true,
                  nullptr},
        StartCase{"no runtime: its own dialog alone",
                  {{S_OK, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), S_OK}}, 1, false,
                  "Не найдена среда выполнения Microsoft Edge WebView2."}),
    [](const ::testing::TestParamInfo<StartCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p != 0; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// ---- Fail closed: a handler that throws, a policy not registered, an old runtime ----

// Every handler of a request answers its event with the refusal of its kind
// when its body throws (here: policies and engine objects with no memory
// left), and a new-window request held open is completed either way.
TEST_F(Window, HandlerThatThrowsAnswersItsEventWithTheRefusal) {
  Application app{AppContext{}};
  auto environment = ready_environment();
  WebviewWindowBuilder description(app, "main", ExternalUrl{*url::parse("https://app.velmora.ru/")});
  description.on_navigation([](const url::Url&) -> bool { throw std::bad_alloc(); })
      .on_new_window([](url::Url, WindowFeatures) -> NewWindowAnswer { throw std::bad_alloc(); })
      .on_permission([](WebviewHandle, PermissionKind) -> PermissionAnswer { throw std::bad_alloc(); })
      .on_download(std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
          [](WebviewHandle, DownloadNotice) -> bool { throw std::bad_alloc(); }));
  auto made = WebviewWindow::create(app, std::move(description), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
  FakeWebView& webview = *environment->controller->webview;
  ICoreWebView2* sender = webview.webview_ptr();

  auto navigation = make_fake<FakeNavigationStarting>();
  navigation->uri = L"https://elsewhere.example/";
  EXPECT_EQ(webview.navigation->Invoke(sender, navigation.get()), S_OK);
  EXPECT_EQ(navigation->cancel, TRUE) << "navigation cancelled";

  // The application's own address too: a policy that cannot answer allows nothing.
  auto challenge = make_fake<FakeBasicAuthentication>();
  challenge->uri = L"https://app.velmora.ru/login";
  EXPECT_EQ(webview.authentication->Invoke(sender, challenge.get()), S_OK);
  EXPECT_EQ(challenge->cancel, TRUE) << "authentication cancelled";

  auto request = make_fake<FakeNewWindowRequested>();
  request->uri = L"https://app.velmora.ru/popup";
  request->deferral = make_fake<FakeDeferral>();
  EXPECT_EQ(webview.new_window->Invoke(sender, request.get()), S_OK);
  run_pending_messages();
  EXPECT_EQ(request->handled, TRUE) << "new window handled with none";
  EXPECT_FALSE(request->new_window_set);
  EXPECT_EQ(request->deferral->completed, 1);

  auto permission = make_fake<FakePermissionRequested>();
  permission->kind = COREWEBVIEW2_PERMISSION_KIND_CAMERA;
  EXPECT_EQ(webview.permission->Invoke(sender, permission.get()), S_OK);
  EXPECT_EQ(permission->state, COREWEBVIEW2_PERMISSION_STATE_DENY) << "permission denied";

  auto download = make_fake<FakeDownloadStarting>();
  download->download->uri = L"https://app.velmora.ru/report.csv";
  download->proposed_path = L"C:\\d\\report.csv";
  EXPECT_EQ(webview.download->Invoke(sender, download.get()), S_OK);
  EXPECT_EQ(download->handled, TRUE);
  EXPECT_EQ(download->cancel, TRUE) << "download cancelled";
  EXPECT_FALSE(download->download->state_changed) << "nor watched";

  // The fixed answers, their engine objects failing on the first answer.
  auto capture = make_fake<FakeScreenCapture>();
  capture->throws = true;
  EXPECT_EQ(webview.screen_capture->Invoke(sender, capture.get()), S_OK);
  EXPECT_EQ(capture->cancel, TRUE) << "screen sharing refused";
  auto save = make_fake<FakeSaveAs>();
  save->throws = true;
  EXPECT_EQ(webview.save_as->Invoke(sender, save.get()), S_OK);
  EXPECT_EQ(save->cancel, TRUE) << "the page's save refused";
  auto scheme = make_fake<FakeExternalScheme>();
  scheme->throws = true;
  EXPECT_EQ(webview.external_scheme->Invoke(sender, scheme.get()), S_OK);
  EXPECT_EQ(scheme->cancel, TRUE) << "another program's scheme refused";
  auto menu = make_fake<FakeContextMenu>();
  menu->items = menu_of({L"saveAs", L"back"});
  menu->items->throws = true;
  EXPECT_EQ(webview.context_menu->Invoke(sender, menu.get()), S_OK);
  EXPECT_EQ(menu->handled, TRUE) << "no context menu shown";

  // A request still held when its window goes is answered and completed.
  auto held = make_fake<FakeNewWindowRequested>();
  held->uri = L"https://app.velmora.ru/late";
  held->deferral = make_fake<FakeDeferral>();
  EXPECT_EQ(webview.new_window->Invoke(sender, held.get()), S_OK);
  EXPECT_EQ(held->deferral->completed, 0);
  made->reset();
  EXPECT_EQ(held->handled, TRUE);
  EXPECT_EQ(held->deferral->completed, 1);
  run_pending_messages();
}

// ---- Fail closed: a call on the engine's event object that fails -------------------

// A window whose policies let every request of the application through (new
// windows to the engine, every permission but screen sharing, downloads
// saved elsewhere than proposed): a request refused after a failed call is
// refused because of the failure, not by its policy.
WebviewWindowBuilder lenient_window(Application& app) {
  WebviewWindowBuilder description(app, "main", ExternalUrl{*url::parse("https://app.velmora.ru/")});
  description.on_navigation([](const url::Url& target) { return target.host == "app.velmora.ru"; })
      .on_new_window([](url::Url, WindowFeatures) { return NewWindowAnswer::allow(); })
      .on_permission([](WebviewHandle, PermissionKind kind) {
        return kind == PermissionKind::screen_capture ? PermissionAnswer::deny : PermissionAnswer::allow;
      })
      .on_download(std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
          [](WebviewHandle, DownloadNotice notice) {
            if (notice.destination != nullptr) *notice.destination = L"C:\\kept\\file";
            return notice.url.host == "app.velmora.ru";
          }));
  return description;
}

enum class Event {
  navigation, new_window, permission, screen_capture, download, authentication, certificate, external_scheme,
  page_save, context_menu, document_request
};
// What the engine is left with: the refusal set and success returned, or,
// where the event takes no answer at all, a failure returned (never success)
// and what is left done.
enum class Expect { refused, unanswered };

struct FailingCall {
  Event event;
  const char* call;   // the call that fails ("download get_Uri": the download's own)
  int times;          // 1: once, so the refusal after it goes through; -1: for good
  bool let_through;   // whether the request, read as it is, is one the policy lets through
  Expect expect;
  const char* also = nullptr;  // a call that fails once before
};

void PrintTo(const FailingCall& c, std::ostream* out) {
  *out << static_cast<int>(c.event) << " " << c.call << " " << c.times;
}

struct Outcome {
  HRESULT returned;  // what the handler gave the engine; a held request: S_OK once completed with an answer
  bool refused;      // the event holds its refusal
  bool last_resort;  // what is left was done, where the kind has something left
};

Outcome raise(FakeEnvironment& environment, const FailingCall& c) {
  FakeWebView& view = *environment.controller->webview;
  ICoreWebView2* sender = view.webview_ptr();
  const wchar_t* target = c.let_through ? L"https://app.velmora.ru/x" : L"https://elsewhere.example/x";
  auto fails = [&c](FailingCalls& fake) {
    if (c.also != nullptr) fake.fail(c.also, E_FAIL, 1);
    fake.fail(c.call, E_FAIL, c.times);
  };
  // The kinds with nothing left to do where the answer fails; `refused`
  // tells the refusal on the event, a cancel for most.
  auto raised = [&](auto& handler, auto args, auto refused) -> Outcome {
    fails(*args);
    const HRESULT returned = handler->Invoke(sender, args.get());
    return {returned, refused(*args), true};
  };
  auto cancelled = [&](auto& handler, auto args) {
    return raised(handler, args, [](const auto& event) { return event.cancel == TRUE; });
  };
  switch (c.event) {
    case Event::navigation: {
      auto args = make_fake<FakeNavigationStarting>();
      args->uri = target;
      fails(*args);
      const HRESULT returned = view.navigation->Invoke(sender, args.get());
      return {returned, args->cancel == TRUE, view.stops == 1};
    }
    case Event::new_window: {
      auto args = make_fake<FakeNewWindowRequested>();
      args->uri = target;
      args->deferral = make_fake<FakeDeferral>();
      fails(*args);
      HRESULT returned = view.new_window->Invoke(sender, args.get());
      if (std::string_view(c.call) == "GetDeferral") {
        // No deferral: answered within the event, not from the queue.
        EXPECT_EQ(args->handled, TRUE) << "not answered within the event";
      }
      run_pending_messages();
      // A request held open tells its answer by its deferral, completed once
      // an answer is set; one not held, by what its handler returned.
      const bool held = std::string_view(c.call) != "GetDeferral" && (c.also == nullptr || std::string_view(c.also) != "GetDeferral");
      if (held && SUCCEEDED(returned) && args->deferral->completed != 1) returned = E_PENDING;
      return {returned, args->handled == TRUE && !args->new_window_set, args->deferral->completed == 0};
    }
    case Event::permission: {
      auto args = make_fake<FakePermissionRequested>();
      args->kind = COREWEBVIEW2_PERMISSION_KIND_CAMERA;
      return raised(view.permission, args,
                    [](const auto& event) { return event.state == COREWEBVIEW2_PERMISSION_STATE_DENY; });
    }
    case Event::screen_capture: return cancelled(view.screen_capture, make_fake<FakeScreenCapture>());
    case Event::download: {
      auto args = make_fake<FakeDownloadStarting>();
      args->download->uri = target;
      args->proposed_path = L"C:\\d\\file";
      if (std::string_view(c.call).starts_with("download ")) {
        args->download->fail(c.call + std::strlen("download "), E_FAIL, c.times);
      } else {
        fails(*args);
      }
      const HRESULT returned = view.download->Invoke(sender, args.get());
      return {returned, args->handled == TRUE && args->cancel == TRUE && !args->download->state_changed,
              args->cancel == TRUE || args->download->cancelled == 1};
    }
    case Event::authentication: {
      auto args = make_fake<FakeBasicAuthentication>();
      args->uri = target;
      return cancelled(view.authentication, args);
    }
    case Event::certificate: {
      auto args = make_fake<FakeCertificateError>();
      args->uri = target;
      return raised(view.certificate, args, [](const auto& event) {
        return event.action == COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL;
      });
    }
    case Event::external_scheme: return cancelled(view.external_scheme, make_fake<FakeExternalScheme>());
    case Event::page_save: return cancelled(view.save_as, make_fake<FakeSaveAs>());
    case Event::context_menu: {
      auto args = make_fake<FakeContextMenu>();
      args->items = menu_of({L"back", L"saveAs"});
      fails(*args);
      const HRESULT returned = view.context_menu->Invoke(sender, args.get());
      return {returned, args->handled == TRUE, args->items->items.empty()};
    }
    case Event::document_request: {
      if (!c.let_through) {
        auto navigation = make_fake<FakeNavigationStarting>();
        navigation->uri = target;
        EXPECT_EQ(view.navigation->Invoke(sender, navigation.get()), S_OK);
      }
      auto args = make_fake<FakeResourceRequested>();
      args->request->uri = target;
      // The window's environment cannot make a response: the web view's own
      // environment, a second one here, makes it.
      auto own = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
      if (std::string_view(c.call) == "CreateWebResourceResponse") {
        environment.fail(c.call, E_FAIL, c.times);
        view.environment = ComPtr<ICoreWebView2Environment>::share(own.get());
      } else {
        args->fail(c.call, E_FAIL, c.times);  // its own, or its request's
      }
      const HRESULT returned = view.resource_requested->Invoke(sender, args.get());
      const auto* response = static_cast<const FakeResponse*>(args->response.get());
      return {returned, response != nullptr && response->status == 204, view.stops == 1};
    }
  }
  return {E_UNEXPECTED, false, false};
}

class FailingEventCall : public Window, public ::testing::WithParamInterface<FailingCall> {};

TEST_P(FailingEventCall, RefusesTheRequestOrNeverSaysItWasAnswered) {
  const FailingCall& c = GetParam();
  Application app{AppContext{}};
  auto environment = ready_environment();
  auto made = WebviewWindow::create(app, lenient_window(app), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
  const Outcome outcome = raise(*environment, c);
  switch (c.expect) {
    case Expect::refused:
      EXPECT_EQ(outcome.returned, S_OK);
      EXPECT_TRUE(outcome.refused) << "the request was not refused";
      break;
    case Expect::unanswered:
      EXPECT_TRUE(FAILED(outcome.returned)) << "success returned for an event left unanswered";
      EXPECT_FALSE(outcome.refused);
      EXPECT_TRUE(outcome.last_resort) << "what was left to do was not done";
      break;
  }
  made->reset();
  run_pending_messages();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingEventCall,
    ::testing::Values(
        FailingCall{Event::navigation, "get_Uri", -1, true, Expect::refused},
        FailingCall{Event::navigation, "put_Cancel", 1, false, Expect::refused},
        FailingCall{Event::navigation, "put_Cancel", -1, false, Expect::unanswered},
        FailingCall{Event::new_window, "GetDeferral", -1, true, Expect::refused},
        FailingCall{Event::new_window, "get_Uri", -1, true, Expect::refused},
        FailingCall{Event::new_window, "put_Handled", 1, true, Expect::refused},
        FailingCall{Event::new_window, "put_Handled", -1, true, Expect::unanswered},
        FailingCall{Event::new_window, "put_Handled", -1, true, Expect::unanswered, "GetDeferral"},
        FailingCall{Event::permission, "get_PermissionKind", -1, true, Expect::refused},
        FailingCall{Event::permission, "put_State", 1, true, Expect::refused},
        FailingCall{Event::permission, "put_State", -1, true, Expect::unanswered},
        FailingCall{Event::screen_capture, "put_Cancel", 1, false, Expect::refused},
        FailingCall{Event::screen_capture, "put_Cancel", -1, false, Expect::unanswered},
        FailingCall{Event::download, "put_Handled", 1, true, Expect::refused},
        FailingCall{Event::download, "put_Handled", -1, true, Expect::unanswered},
        FailingCall{Event::download, "get_DownloadOperation", -1, true, Expect::refused},
        FailingCall{Event::download, "download get_Uri", -1, true, Expect::refused},
        FailingCall{Event::download, "get_ResultFilePath", -1, true, Expect::refused},
        FailingCall{Event::download, "put_ResultFilePath", -1, true, Expect::refused},
        FailingCall{Event::download, "put_Cancel", 1, false, Expect::refused},
        FailingCall{Event::download, "put_Cancel", -1, false, Expect::unanswered},
        FailingCall{Event::authentication, "get_Uri", -1, true, Expect::refused},
        FailingCall{Event::authentication, "put_Cancel", 1, false, Expect::refused},
        FailingCall{Event::authentication, "put_Cancel", -1, false, Expect::unanswered},
        FailingCall{Event::certificate, "get_RequestUri", -1, true, Expect::refused},
        FailingCall{Event::certificate, "put_Action", 1, true, Expect::refused},
        FailingCall{Event::certificate, "put_Action", -1, true, Expect::unanswered},
        FailingCall{Event::external_scheme, "put_Cancel", 1, true, Expect::refused},
        FailingCall{Event::external_scheme, "put_Cancel", -1, true, Expect::unanswered},
        FailingCall{Event::page_save, "put_Cancel", 1, true, Expect::refused},
        FailingCall{Event::page_save, "put_Cancel", -1, true, Expect::unanswered},
        FailingCall{Event::context_menu, "get_MenuItems", -1, true, Expect::refused},
        FailingCall{Event::context_menu, "put_Handled", -1, true, Expect::unanswered, "get_MenuItems"},
        FailingCall{Event::document_request, "get_ResourceContext", -1, true, Expect::refused},
        FailingCall{Event::document_request, "get_Request", -1, true, Expect::refused},
        FailingCall{Event::document_request, "request get_Uri", -1, true, Expect::refused},
        FailingCall{Event::document_request, "put_Response", 1, false, Expect::refused},
        FailingCall{Event::document_request, "put_Response", -1, false, Expect::unanswered},
        FailingCall{Event::document_request, "CreateWebResourceResponse", -1, false, Expect::refused}));

// Every setting and registration of the web view carries a promise: one the
// engine refuses leaves no window, and the start fails with its Russian
// reason and HRESULT.
TEST_F(Window, SettingOrHandlerTheEngineRefusesLeavesNoWindow) {
  const char* const steps[] = {
      "AreDevToolsEnabled",       "IsWebMessageEnabled",   "AreHostObjectsAllowed",
      "AreBrowserAcceleratorKeysEnabled", "IsZoomControlEnabled", "Profile",
      "PreferredColorScheme",     "AllowExternalDrop",
      "NavigationStarting",       "resource filter",       "WebResourceRequested",
      "document script",          "document script completion", "NewWindowRequested",
      "PermissionRequested",      "DownloadStarting",      "BasicAuthenticationRequested",
      "ServerCertificateErrorDetected", "LaunchingExternalUriScheme", "ContextMenuRequested",
      "SaveAsUIShowing",          "ScreenCaptureStarting", "AcceleratorKeyPressed 1",
      "AcceleratorKeyPressed 2",  "ZoomFactorChanged",     "ContainsFullScreenElementChanged",
      "ProcessFailed",            "NavigationCompleted"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    Application app{AppContext{}};
    std::vector<std::string> log;
    auto environment = ready_environment();
    failing_step = step;
    auto made = WebviewWindow::create(app, main_window(app, log), *environment, std::nullopt, no_renewal);
    failing_step.clear();
    ASSERT_FALSE(made.has_value());
    EXPECT_NE(made.error().description.find("(0x80004005"), std::string::npos) << made.error().description;
    EXPECT_NE(made.error().user_reason.find("Код ошибки: 0x80004005."), std::string::npos)
        << made.error().user_reason;
    EXPECT_TRUE(environment->controller->webview->navigated.empty()) << "nothing loaded";
    EXPECT_EQ(FindWindowW(L"VelmoraWindow", nullptr), nullptr) << "no window left";
  }
  // Nothing refused: the window as always.
  Application app{AppContext{}};
  std::vector<std::string> log;
  auto environment = ready_environment();
  auto made = WebviewWindow::create(app, main_window(app, log), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(made.has_value()) << made.error().description;
}

// ---- Answers that come late, and the runtime's variables -----------------------------

// The web view the engine makes once the window stopped waiting for it (the
// event loop was told to end meanwhile) lands in nothing of the window's: it
// is closed, nothing keeps it, and the next window is made as always.
TEST_F(Window, WebViewThatComesAfterTheWaitEndedIsClosedAndKeptByNothing) {
  Application app{AppContext{}};
  std::vector<std::string> log;
  auto environment = ready_environment();
  environment->late = true;
  auto made = WebviewWindow::create(app, main_window(app, log), *environment, std::nullopt, no_renewal);
  ASSERT_FALSE(made.has_value());
  EXPECT_NE(made.error().description.find("event loop ended"), std::string::npos) << made.error().description;
  MSG quit;
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the end of the loop was not kept";
  EXPECT_EQ(FindWindowW(L"VelmoraWindow", nullptr), nullptr);

  FakeController& late = *environment->controller;
  const LONG held_before = late.refs;
  environment->complete_late();
  EXPECT_EQ(late.closed, 1) << "the late web view was not closed";
  EXPECT_EQ(late.refs, held_before) << "something keeps the late web view";
  EXPECT_TRUE(late.webview->added.empty()) << "handlers were added to the late web view";

  environment->late = false;
  environment->controller = make_fake<FakeController>();
  auto next = WebviewWindow::create(app, main_window(app, log), *environment, std::nullopt, no_renewal);
  ASSERT_TRUE(next.has_value()) << next.error().description;
  EXPECT_EQ(environment->controller->webview->added, every_handler_once);
}

// The same for the environment: one that comes after the start gave up is
// not taken for the application's, and the next start makes its own.
TEST_F(Window, EnvironmentThatComesAfterTheWaitEndedIsNotKept) {
  std::vector<ComPtr<FakeEnvironment>> environments;
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held;
  Application app{test_context(), [&](PCWSTR, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
                    environments.push_back(ready_environment());
                    if (environments.size() == 1) {
                      held = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(done);
                      PostQuitMessage(0);
                      return S_OK;
                    }
                    return done->Invoke(S_OK, environments.back().get());
                  }};
  std::vector<std::string> log;
  {
    DialogWatch dialogs;
    auto first = app.build_window(main_window(app, log));
    ASSERT_FALSE(first.has_value());
    EXPECT_NE(first.error().description.find("event loop ended"), std::string::npos) << first.error().description;
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  ASSERT_TRUE(held);
  FakeEnvironment& late = *environments.front();
  const LONG held_before = late.refs;
  EXPECT_EQ(held->Invoke(S_OK, &late), S_OK);
  held.reset();
  EXPECT_EQ(late.refs, held_before) << "the application keeps the late environment";

  auto second = app.build_window(main_window(app, log));
  ASSERT_TRUE(second.has_value()) << second.error().description;
  ASSERT_EQ(environments.size(), 2u) << "the late environment was used";
  EXPECT_EQ(late.created, 0);
  EXPECT_EQ(environments.back()->created, 1);
  SendMessageW(FindWindowW(L"VelmoraWindow", nullptr), WM_CLOSE, 0, 0);
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// The runtime would take a debugging port, another browser or another
// profile from these: none of them, in any case of its name, is left in
// the process when its environment is made; other variables stay.
TEST_F(Window, TheRuntimesVariablesAreGoneBeforeItsEnvironmentIsMade) {
  const std::pair<const wchar_t*, const wchar_t*> engine[] = {
      {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--remote-debugging-port=9222"},
      {L"webview2_browser_executable_folder", L"C:\\elsewhere"},
      {L"WebView2_User_Data_Folder", L"C:\\another-profile"},
      {L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"},
      {L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER", L"pipe"},
      {L"WEBVIEW2_A_LATER_ONE", L"x"},
  };
  const wchar_t* const kept[] = {L"WEBVIEW2", L"VELMORA_WEBVIEW2_X", L"XWEBVIEW2_Y"};
  for (const auto& [name, value] : engine) ASSERT_TRUE(SetEnvironmentVariableW(name, value));
  for (const wchar_t* name : kept) ASSERT_TRUE(SetEnvironmentVariableW(name, L"kept"));

  // What the runtime would read, as the process's environment holds it when
  // the environment is asked for.
  std::vector<std::wstring> seen;
  std::vector<ComPtr<FakeEnvironment>> environments;
  Application app{test_context(), [&](PCWSTR, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
                    wchar_t* block = GetEnvironmentStringsW();
                    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
                      seen.emplace_back(entry);
                    }
                    FreeEnvironmentStringsW(block);
                    environments.push_back(ready_environment());
                    return done->Invoke(S_OK, environments.back().get());
                  }};
  std::vector<std::string> log;
  auto built = app.build_window(main_window(app, log));
  ASSERT_TRUE(built.has_value()) << built.error().description;
  ASSERT_FALSE(seen.empty());
  for (const std::wstring& entry : seen) {
    EXPECT_FALSE(entry.size() >= 9 && CompareStringOrdinal(entry.c_str(), 9, L"WEBVIEW2_", 9, TRUE) == CSTR_EQUAL)
        << "the runtime would see " << to_utf8(entry);
  }
  for (const wchar_t* name : kept) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::wstring(name) + L"=kept"), seen.end()) << to_utf8(name);
    SetEnvironmentVariableW(name, nullptr);
  }
  SendMessageW(FindWindowW(L"VelmoraWindow", nullptr), WM_CLOSE, 0, 0);
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// The runtime's version, checked once at start: older than the one whose
// interfaces the window's answers need, and the start ends with a dialog
// naming both versions and no window; the newest, and the window as always.
struct RuntimeCase {
  const char* name;
  std::optional<std::wstring> version;  // what the environment reports; unset: it cannot tell
  int newest;                           // the newest web view interface it answers as
  bool built;
  const char* found;  // the version the dialog names as found
};

void PrintTo(const RuntimeCase& c, std::ostream* out) { *out << c.name; }

class OldRuntime : public Window, public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(OldRuntime, EndsTheStartWithBothVersionsAndNoWindow) {
  const RuntimeCase& c = GetParam();
  std::vector<ComPtr<FakeEnvironment>> environments;
  Application app{test_context(), [&](PCWSTR, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
                    auto environment = ready_environment();
                    environment->version = c.version;
                    environment->controller->webview->newest = c.newest;
                    environments.push_back(environment);
                    return done->Invoke(S_OK, environment.get());
                  }};
  std::vector<std::string> log;
  DialogWatch dialogs;
  auto built = app.build_window(main_window(app, log));
  ASSERT_EQ(built.has_value(), c.built) << (built ? "" : built.error().description);
  ASSERT_EQ(environments.size(), 1u) << "checked once, not tried again";
  EXPECT_EQ(FindWindowW(L"VelmoraWindow", nullptr) != nullptr, c.built);
  if (c.built) {
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(environments.front()->controller->webview->navigated, std::vector<std::wstring>{L"https://app.velmora.ru/"});
    SendMessageW(FindWindowW(L"VelmoraWindow", nullptr), WM_CLOSE, 0, 0);
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return;
  }
  ASSERT_EQ(dialogs.seen.size(), 1u) << "its own dialog alone";
  const std::string text = to_utf8(dialogs.seen.front());
  std::printf("dialog: %s\n", text.c_str());
  EXPECT_EQ(text.rfind("Error\n", 0), 0u) << text;
  EXPECT_NE(text.find("устарела"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("найдена версия ") + c.found), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("версии ") + minimum_runtime_version + " или новее"), std::string::npos) << text;
  EXPECT_NE(text.find("Evergreen"), std::string::npos) << text;
  EXPECT_NE(text.find("администратор"), std::string::npos) << text;
  EXPECT_NE(built.error().description.find(std::string("older than ") + minimum_runtime_version), std::string::npos)
      << built.error().description;
  // An old version string stops the start before any web view is made.
  if (c.newest == 27) {
    EXPECT_EQ(environments.front()->created, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OldRuntime,
    ::testing::Values(
        RuntimeCase{"the minimum", L"131.0.2903.40", 27, true, nullptr},
        RuntimeCase{"newer, a beta", L"143.0.3650.8 beta", 27, true, nullptr},
        RuntimeCase{"version unknown, every interface", std::nullopt, 27, true, nullptr},
        RuntimeCase{"older by its version", L"130.0.2849.80", 27, false, "130.0.2849.80"},
        RuntimeCase{"far older by its version", L"86.0.622.38", 27, false, "86.0.622.38"},
        RuntimeCase{"no screen capture event", L"130.0.2849.56", 26, false, "130.0.2849.56"},
        RuntimeCase{"version unknown, no screen capture event", std::nullopt, 26, false, "неизвестна"},
        RuntimeCase{"claims the minimum, no page save event", L"131.0.2903.40", 24, false, "131.0.2903.40"},
        RuntimeCase{"claims the minimum, no context menu event", L"131.0.2903.40", 10, false, "131.0.2903.40"},
        RuntimeCase{"claims the minimum, no download event", L"131.0.2903.40", 3, false, "131.0.2903.40"}),
    [](const ::testing::TestParamInfo<RuntimeCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p != 0; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(Profile, InTheIdentifiersFolderOfLocalApplicationData) {
  wchar_t local[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  auto folder = profile_folder("ru.velmora.client");
  ASSERT_TRUE(folder) << folder.error().description;
  EXPECT_EQ(*folder, std::wstring(local) + L"\\ru.velmora.client");
}

// The same rule as on Linux: an identifier that is not one plain folder
// name never becomes a path.
TEST(Profile, IdentifierThatCannotNameAFolderIsRefused) {
  for (const std::string_view identifier : {"", "..", "..\\evil", "a/b", "C:\\Windows", "CON", "client."}) {
    const auto folder = profile_folder(identifier);
    ASSERT_FALSE(folder) << identifier;
    EXPECT_NE(folder.error().description.find("cannot name a profile folder"), std::string::npos)
        << folder.error().description;
  }
}

TEST(DefaultIcon, IconGroupAtTheSystemIconSizeAsRgba) {
  auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  const int size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(size));
  expect_logo(*icon);

  // And back into a Win32 icon with the same pixels for the window.
  const IconPtr handle(make_icon(*icon));
  ASSERT_NE(handle, nullptr);
  const auto again = image_of(handle.get());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->width, icon->width);
  EXPECT_EQ(again->rgba, icon->rgba);
}

// At 100, 125, 150 and 200 % the small and big window icons have the sizes
// the system asks for and the logo in them, all from the icon group's seven
// images: 20 and 40 pixels (125 %), which it has no image of, too.
TEST(DefaultIcon, WindowIconsFromTheGroupAtEachScale) {
  struct Scale {
    UINT dpi;
    int small_size, big_size;
  };
  for (const Scale scale : {Scale{96, 16, 32}, Scale{120, 20, 40}, Scale{144, 24, 48}, Scale{192, 32, 64}}) {
    SCOPED_TRACE(std::to_string(scale.dpi) + " dpi");
    EXPECT_EQ(GetSystemMetricsForDpi(SM_CXSMICON, scale.dpi), scale.small_size);
    EXPECT_EQ(GetSystemMetricsForDpi(SM_CXICON, scale.dpi), scale.big_size);
    // No fallback image: what the window gets can only come from the group.
    const WindowIcons icons = load_window_icons(scale.dpi, Image{});
    for (const auto& [icon, size] : {std::pair{icons.small_icon.get(), scale.small_size},
                                     std::pair{icons.big_icon.get(), scale.big_size}}) {
      const auto image = image_of(icon);
      ASSERT_TRUE(image.has_value()) << size;
      EXPECT_EQ(image->width, static_cast<std::uint32_t>(size));
      EXPECT_EQ(image->height, static_cast<std::uint32_t>(size));
      expect_logo(*image);
    }
  }
}

TEST(DefaultIcon, ImageThatIsNoIconMakesNone) {
  EXPECT_EQ(make_icon(Image{}), nullptr);
  EXPECT_EQ(make_icon(Image{{1, 2, 3}, 2, 2}), nullptr);
}

}  // namespace
}  // namespace velmora::shell::win32
