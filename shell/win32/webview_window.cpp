#include "shell/win32/webview_window.hpp"

#include <shellapi.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/rules/backend.hpp"
#include "shell/rules/drag_drop.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/rules/menu_keys.hpp"
#include "shell/rules/own_page.hpp"
#include "shell/rules/window_fit.hpp"
#include "shell/win32/application.hpp"
#include "shell/win32/authentication.hpp"
#include "shell/win32/downloads.hpp"
#include "shell/win32/engine_handlers.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/messages.hpp"
#include "shell/win32/navigation.hpp"
#include "shell/win32/new_window.hpp"
#include "shell/win32/pending.hpp"
#include "shell/win32/permissions.hpp"
#include "shell/win32/start_failure.hpp"
#include "shell/win32/text.hpp"
#include "shell/win32/translate.hpp"
#include "shell/win32/window_icon.hpp"
#include "shell/win32/zoom.hpp"

namespace velmora::shell::win32 {
namespace {

constexpr wchar_t window_class[] = L"VelmoraWindow";
constexpr char web_view_not_created[] = "Не удалось создать веб-представление.";
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;

// Per-monitor scaling functions of Windows 10 1607 and later, looked up so
// that the program still starts where they are missing (and Wine).
UINT dpi_of(HWND hwnd) noexcept {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get != nullptr) {
    if (const UINT dpi = get(hwnd); dpi != 0) return dpi;
  }
  HDC dc = GetDC(hwnd);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(hwnd, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

RECT frame_for_client(int width, int height, UINT dpi) noexcept {
  RECT rect{0, 0, width, height};
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust == nullptr || !adjust(&rect, window_style, TRUE, 0, dpi)) AdjustWindowRectEx(&rect, window_style, TRUE, 0);
  return rect;
}

// The work area (the screen less the task bar) of the monitor the window
// is on; none known leaves the window's size as asked.
ScreenRect work_area_of(HWND hwnd) noexcept {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return {};
  return ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                    info.rcWork.bottom - info.rcWork.top};
}

using AcceleratorKeyHandler = Callback<ICoreWebView2AcceleratorKeyPressedEventHandler,
                                       IID_ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                                       ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using ControllerCreated = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                   ICoreWebView2Controller*>;

}  // namespace

Result<void> WebviewWindow::register_class(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &WebviewWindow::window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = window_class;
  if (RegisterClassExW(&wc) == 0) {
    return std::unexpected(error_from("could not register the window class", HRESULT_FROM_WIN32(GetLastError()),
                                      "Не удалось зарегистрировать класс окна."));
  }
  return {};
}

WebviewWindow::WebviewWindow(Application& app, WebviewWindowBuilder&& description)
    : app_(&app), label_(description.label()), description_(std::move(description)) {}

Result<std::unique_ptr<WebviewWindow>> WebviewWindow::create(Application& app, WebviewWindowBuilder&& description,
                                                       ICoreWebView2Environment& environment,
                                                       const std::optional<Image>& icon,
                                                       EnvironmentSource renew_environment) {
  std::unique_ptr<WebviewWindow> window(new WebviewWindow(app, std::move(description)));
  window->renew_environment_ = std::move(renew_environment);
  if (window->description_.menu()) {
    auto menu = NativeMenu::make(*window->description_.menu());
    if (!menu) return std::unexpected(menu.error());
    window->menu_.emplace(std::move(*menu));
  }
  // From here on a failure destroys what was made with the window object.
  if (auto made = window->make_window(icon); !made) return std::unexpected(made.error());
  window->recovery_.emplace(window->recovery_window());
  auto set_up = window->set_up_web_view(environment);
  // The runtime's advice: a web view whose creation failed is asked for
  // again from a new environment.
  if (!set_up && is_transient_start_failure(window->creation_failure_) && window->renew_environment_ &&
      pump_for(transient_pause_ms)) {
    auto renewed = window->renew_environment_(&environment);
    set_up = renewed ? window->set_up_web_view(**renewed) : std::unexpected(renewed.error());
  }
  if (!set_up) return std::unexpected(set_up.error());
  if (HRESULT hr = window->webview_->Navigate(to_wide(window->description_.start().url.href()).c_str()); FAILED(hr)) {
    return std::unexpected(error_from("could not start loading the start page", hr,
                                      "Не удалось начать загрузку начальной страницы."));
  }
  ShowWindow(window->hwnd_, SW_SHOWDEFAULT);
  UpdateWindow(window->hwnd_);
  window->registered_ = true;
  return window;
}

WebviewWindow::~WebviewWindow() {
  if (recovery_) recovery_->stop();
  if (controller_) controller_->Close();
  registered_ = false;
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

Result<void> WebviewWindow::make_window(const std::optional<Image>& icon) {
  const std::wstring title = to_wide(description_.title().value_or(""));
  HMENU menu = menu_ ? menu_->release_menu() : nullptr;
  hwnd_ = CreateWindowExW(0, window_class, title.c_str(), window_style, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) {
    if (menu != nullptr) DestroyMenu(menu);
    return std::unexpected(error_from("could not create the window", HRESULT_FROM_WIN32(GetLastError()),
                                      "Не удалось создать окно программы."));
  }
  icon_ = icon;
  set_icons(dpi_of(hwnd_));
  // With the drag-and-drop handler on, the window takes the files other
  // programs drop on it (WM_DROPFILES) and the web view refuses their drags
  // (AllowExternalDrop below); off, they go to the web view and the page.
  if (description_.drag_drop_handler()) DragAcceptFiles(hwnd_, TRUE);
  fit_client_area();
  return {};
}

void WebviewWindow::set_icons(UINT dpi) {
  if (!icon_) return;
  WindowIcons made = load_window_icons(dpi, *icon_);
  // An icon that could not be made leaves the one held; an old one is
  // destroyed only once the window holds its successor.
  auto give = [this](WPARAM kind, IconPtr& held, IconPtr& fresh) {
    if (!fresh) return;
    SendMessageW(hwnd_, WM_SETICON, kind, reinterpret_cast<LPARAM>(fresh.get()));
    held = std::move(fresh);
  };
  give(ICON_SMALL, icons_.small_icon, made.small_icon);
  give(ICON_BIG, icons_.big_icon, made.big_icon);
}

// Gives the client area (below the menu bar) the described size in logical
// pixels at the scale of the monitor the window is on, or what the monitor's
// work area leaves for it, the window then moved inside that area.
void WebviewWindow::fit_client_area() {
  const auto size = description_.inner_size_or_default();
  const UINT dpi = dpi_of(hwnd_);
  const RECT extra = frame_for_client(0, 0, dpi);
  const ScreenRect work = work_area_of(hwnd_);
  const WindowFit fit = fit_window(size.width, size.height, dpi / 96.0, extra.right - extra.left,
                                   extra.bottom - extra.top, work);
  const int width = fit.inner_width;
  const int height = fit.inner_height;
  const RECT frame = frame_for_client(width, height, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps takes more than one line: correct by what is left.
  RECT client{};
  RECT window{};
  if (GetClientRect(hwnd_, &client) && GetWindowRect(hwnd_, &window) &&
      (client.right != width || client.bottom != height)) {
    SetWindowPos(hwnd_, nullptr, 0, 0, (window.right - window.left) + width - client.right,
                 (window.bottom - window.top) + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (GetWindowRect(hwnd_, &window)) {
    const ScreenRect at{window.left, window.top, window.right - window.left, window.bottom - window.top};
    if (const ScreenRect placed = keep_inside(at, work); placed != at) {
      SetWindowPos(hwnd_, nullptr, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

Result<void> WebviewWindow::set_up_web_view(ICoreWebView2Environment& environment) {
  auto set_up = create_web_view(environment);
  if (set_up) set_up = attach();
  // A web view without every setting and handler is never left to show a
  // page: one made but not attached whole is closed and let go.
  if (!set_up) drop_web_view();
  return set_up;
}

void WebviewWindow::drop_web_view() noexcept {
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
}

Result<void> WebviewWindow::renew_web_view(bool new_environment) {
  // The lost web view's fullscreen element went with it: the window gets its
  // frame, menu and place back, and the new web view starts in it.
  fullscreen_.leave(hwnd_);
  drop_web_view();
  ComPtr<ICoreWebView2Environment> environment = environment_;
  if (new_environment) {
    if (!renew_environment_) return fail("no way to renew the web view environment");
    auto renewed = renew_environment_(environment_.get());
    if (!renewed) return std::unexpected(renewed.error());
    environment = std::move(*renewed);
  }
  if (!environment) return fail("no web view environment");
  return set_up_web_view(*environment);
}

Recovery::Window WebviewWindow::recovery_window() {
  Recovery::Window lent;
  lent.hwnd = hwnd_;
  lent.start = description_.start().url;
  lent.product = own_page_product(description_.title(), description_.start().url);
  lent.allowed = [this](const url::Url& target) {
    return navigation_allowed(description_.navigation_handler(), target);
  };
  lent.recreate = [this](bool new_environment) { return renew_web_view(new_environment); };
  lent.post = [this](std::function<void()> task) { post(std::move(task)); };
  return lent;
}

Result<void> WebviewWindow::create_web_view(ICoreWebView2Environment& environment) {
  creation_failure_ = S_OK;
  // A web view that comes once nobody waits for it is closed at once: it
  // would carry none of the window's policies.
  Pending<ICoreWebView2Controller> made([](ICoreWebView2Controller& late) { late.Close(); });
  HRESULT hr = environment.CreateCoreWebView2Controller(hwnd_, ControllerCreated::make(made.completion()).get());
  if (FAILED(hr)) {
    creation_failure_ = hr;
    return std::unexpected(error_from("could not create the web view", hr, web_view_not_created));
  }
  if (!made.wait()) {
    return std::unexpected(error_from("the event loop ended while the web view was being created", E_ABORT,
                                      "Программа получила команду завершиться во время запуска."));
  }
  controller_ = made.take();
  if (FAILED(made.result()) || !controller_) {
    creation_failure_ = FAILED(made.result()) ? made.result() : E_POINTER;
    return std::unexpected(error_from("could not create the web view", creation_failure_, web_view_not_created));
  }
  if (HRESULT hr = controller_->get_CoreWebView2(webview_.put()); FAILED(hr) || !webview_) {
    return std::unexpected(error_from("the web view controller has no web view", FAILED(hr) ? hr : E_POINTER,
                                      web_view_not_created));
  }
  environment_ = ComPtr<ICoreWebView2Environment>::share(&environment);
  return {};
}

Result<void> WebviewWindow::attach() {
  FirstFailure failed;
  ComPtr<ICoreWebView2Settings> settings;
  if (HRESULT hr = webview_->get_Settings(settings.put()); FAILED(hr) || !settings) {
    return std::unexpected(error_from("could not read the web view's settings", FAILED(hr) ? hr : E_POINTER,
                                      "Не удалось прочитать настройки веб-представления."));
  }
  // The newest interfaces the window's answers need; the runtime's version
  // was checked against them already (Application), so none is missing on
  // a runtime that passed.
  auto settings3 = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3);
  auto controller4 = controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4);
  auto webview27 = webview_.query<ICoreWebView2_27>(IID_ICoreWebView2_27);
  if (!settings3 || !controller4 || !webview27) {
    // At start the user is told; a web view made anew on a runtime that went
    // older meanwhile just fails (the window's recovery says so).
    if (!registered_) return std::unexpected(app_->runtime_too_old(runtime_version_of(*environment_)));
    return std::unexpected(error_from("the web view lacks the interfaces of WebView2 Runtime " +
                                          std::string(minimum_runtime_version),
                                      E_NOINTERFACE, "Установленная версия WebView2 Runtime слишком стара."));
  }
  // Said every time: the engine's own default is on.
  failed(settings->put_AreDevToolsEnabled(description_.devtools_enabled() ? TRUE : FALSE),
         "could not set the developer tools", "Не удалось отключить средства разработчика.");
  // No script bridge: pages can post nothing to the program and reach no
  // object of it.
  failed(settings->put_IsWebMessageEnabled(FALSE), "could not turn web messages off",
         "Не удалось отключить обмен сообщениями со страницей.");
  failed(settings->put_AreHostObjectsAllowed(FALSE), "could not turn host objects off",
         "Не удалось закрыть странице доступ к объектам программы.");
  // The engine's own keys (F5, Ctrl+R reload by themselves; Ctrl+S, Ctrl+P
  // save and print) are off; the menu's accelerators arrive below as events
  // and become menu commands.
  failed(settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE), "could not turn the browser keys off",
         "Не удалось отключить собственные клавиши веб-представления.");
  // The user's zoom stays on: Ctrl+wheel is the engine's; the zoom keys,
  // which went with the browser keys, come back with attach_zoom below.
  failed(settings->put_IsZoomControlEnabled(TRUE), "could not turn the zoom on",
         "Не удалось включить масштабирование страницы.");
  // The page's prefers-color-scheme and the engine's own parts (scroll bars,
  // form controls, dialogs) follow Windows' light or dark app mode, live:
  // Auto is the engine's default, said here so that nothing left in the
  // profile changes it.
  ComPtr<ICoreWebView2Profile> profile;
  if (HRESULT hr = webview27->get_Profile(profile.put()); FAILED(hr) || !profile) {
    failed(FAILED(hr) ? hr : E_POINTER, "could not read the web view's profile",
           "Не удалось прочитать профиль веб-представления.");
  } else {
    failed(profile->put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO),
           "could not leave the colour scheme to the system", "Не удалось настроить цветовую схему страницы.");
  }
  failed(controller4->put_AllowExternalDrop(
             page_sees_drag(description_.drag_drop_handler(), DragOrigin::other_program) ? TRUE : FALSE),
         "could not set what other programs may drop", "Не удалось настроить перетаскивание из других программ.");

  attach_navigation(*this, *webview27, failed);
  attach_permissions(*this, *webview27, failed);
  attach_new_window(*this, *webview27, failed);
  attach_downloads(*this, *webview27, failed);
  attach_authentication(*this, *webview27, failed);
  if (menu_) {
    EventRegistrationToken token{};
    failed(controller_->add_AcceleratorKeyPressed(
               AcceleratorKeyHandler::make([this](ICoreWebView2Controller*,
                                                  ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                 if (const auto command = apply_accelerator_key(*args, menu_->accelerator_entries(), held_modifiers())) {
                   PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(*command, 1), 0);
                 }
                 return S_OK;
               }).get(),
               &token),
           "could not watch the menu's keys", "Не удалось подключить клавиши меню.");
  }
  failed(attach_zoom(*controller_), "could not watch the zoom keys", "Не удалось подключить клавиши масштаба.");
  failed(fullscreen_.attach(*webview_, hwnd_), "could not watch the page's fullscreen",
         "Не удалось подключить полноэкранный режим страницы.");
  failed(recovery_->attach(*webview_), "could not watch the page's processes and loads",
         "Не удалось подключить восстановление страницы.");
  if (auto result = std::move(failed).result(); !result) return result;

  RECT bounds{};
  GetClientRect(hwnd_, &bounds);
  controller_->put_Bounds(bounds);
  return {};
}

App& WebviewWindow::app() noexcept { return *app_; }

Result<url::Url> WebviewWindow::url() {
  if (auto shown = recovery_->shown_address()) return std::move(*shown);
  if (!webview_) return fail("the window has no web view");
  CoTaskString source;
  if (HRESULT hr = webview_->get_Source(source.put()); FAILED(hr)) {
    return std::unexpected(error_from("could not read the web view's URL", hr));
  }
  return shown_url(to_utf8(source.str()).c_str());
}

Result<void> WebviewWindow::reload() {
  if (recovery_->owns_reload()) return recovery_->retry();
  if (HRESULT hr = webview_->Reload(); FAILED(hr)) return std::unexpected(error_from("could not reload", hr));
  return {};
}

Result<void> WebviewWindow::navigate(url::Url target) {
  if (!webview_) return fail("the window has no web view");
  if (HRESULT hr = webview_->Navigate(to_wide(target.href()).c_str()); FAILED(hr)) {
    return std::unexpected(error_from("could not navigate", hr));
  }
  return {};
}

bool WebviewWindow::translate_accelerator(MSG& msg) noexcept {
  if (!menu_ || menu_->accelerators() == nullptr) return false;
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  // Bit 30 of a key message: the key was down already, a repeat. One of the
  // menu's keys held down stops here, doing nothing.
  const bool key_down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  if (key_down && !fires_accelerator((msg.lParam & (1 << 30)) != 0 ? KeyStroke::repeat : KeyStroke::press)) {
    return match_accelerator(menu_->accelerator_entries(), static_cast<UINT>(msg.wParam), held_modifiers())
        .has_value();
  }
  return TranslateAcceleratorW(hwnd_, menu_->accelerators(), &msg) != 0;
}

void WebviewWindow::post(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  PostMessageW(hwnd_, run_task_message, 0, 0);
}

LRESULT CALLBACK WebviewWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<WebviewWindow*>(create->lpCreateParams);
    // Messages arrive before CreateWindowExW returns the handle.
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* self = reinterpret_cast<WebviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  try {
    return self->on_message(message, wparam, lparam);
  } catch (...) {
    // A handler's failure must not unwind through the system's dispatcher.
    return 0;
  }
}

LRESULT WebviewWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (controller_) {
        RECT bounds{};
        GetClientRect(hwnd_, &bounds);
        controller_->put_Bounds(bounds);
      }
      return 0;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      set_icons(LOWORD(wparam));
      return 0;
    }
    case WM_DROPFILES:
      // Files dropped on the window are taken and nothing is done with them;
      // the list the system made for this process is freed here, or each
      // drop would leave one behind.
      DragFinish(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_SETFOCUS:
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_COMMAND:
      if (menu_ && lparam == 0) {
        if (const auto id = menu_->item_id(LOWORD(wparam))) {
          if (auto& handler = description_.menu_event_handler()) handler(*this, MenuEvent{std::string(*id)});
          return 0;
        }
      }
      break;
    case run_task_message:
      if (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // A task that makes a web view anew runs the event loop meanwhile:
        // a window closed then is let go only once the task is done with it.
        ++tasks_running_;
        try {
          task();
        } catch (...) {
          // A task answers its own request when it fails (HeldNewWindow);
          // the count must come down all the same.
        }
        if (--tasks_running_ == 0 && closed_in_task_) app_->window_destroyed(*this);  // deletes this
      }
      return 0;
    case WM_TIMER:
      if (wparam != retry_timer || !recovery_) break;
      recovery_->timer(wparam);
      return 0;
    case network_back_message:
      if (recovery_) recovery_->network_back();
      return 0;
    case WM_DESTROY:
      if (recovery_) recovery_->stop();
      if (controller_) controller_->Close();
      return 0;
    case WM_NCDESTROY: {
      hwnd_ = nullptr;
      if (registered_ && tasks_running_ > 0) {
        closed_in_task_ = true;
      } else if (registered_) {
        app_->window_destroyed(*this);  // deletes this
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace velmora::shell::win32
