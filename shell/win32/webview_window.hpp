// A top-level window whose client area is the system web view, with the
// description's menu bar and request policies attached before it shows.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/shell.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/fullscreen.hpp"
#include "shell/win32/window_icon.hpp"
#include "shell/win32/menu_bar.hpp"
#include "shell/win32/recovery.hpp"
#include "shell/win32/translate.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class Application;
class FirstFailure;

class WebviewWindow final : public shell::WebviewWindow {
 public:
  // A web view environment in place of one whose browser process was lost
  // (the same one when another window renewed it already).
  using EnvironmentSource = std::function<Result<ComPtr<ICoreWebView2Environment>>(ICoreWebView2Environment* lost)>;

  // Registers the window class; once per process, before any window.
  [[nodiscard]] static Result<void> register_class(HINSTANCE instance);

  // Makes the window (hidden), creates the web view in it and waits for
  // that, attaches the policies and handlers, starts loading the start URL
  // and shows it. On error nothing is left on the screen. When the engine's
  // browser process is lost, `renew_environment` gives the environment in
  // which the web view is made anew.
  [[nodiscard]] static Result<std::unique_ptr<WebviewWindow>> create(Application& app,
                                                                  WebviewWindowBuilder&& description,
                                                                  ICoreWebView2Environment& environment,
                                                                  const std::optional<Image>& icon,
                                                                  EnvironmentSource renew_environment);

  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;
  ~WebviewWindow() override;

  App& app() noexcept override;
  std::string_view label() const noexcept override { return label_; }
  Result<url::Url> url() override;
  Result<void> reload() override;
  Result<void> navigate(url::Url target) override;

  HWND hwnd() const noexcept { return hwnd_; }
  // Turns the menu's keys into menu commands while the window itself (not
  // the web view, whose keys arrive as engine events) has the focus.
  bool translate_accelerator(MSG& msg) noexcept;

 private:
  WebviewWindow(Application& app, WebviewWindowBuilder&& description);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  Result<void> make_window(const std::optional<Image>& icon);
  void set_icons(UINT dpi);
  // The one way a web view is set up, at start and after a lost process:
  // created, then every setting, policy and handler attached; loads nothing.
  Result<void> set_up_web_view(ICoreWebView2Environment& environment);
  Result<void> renew_web_view(bool new_environment);
  // Closes and lets go of the web view and its controller, whatever state
  // they are in.
  void drop_web_view() noexcept;
  Recovery::Window recovery_window();
  Result<void> create_web_view(ICoreWebView2Environment& environment);
  Result<void> attach();
  void fit_client_area();
  void post(std::function<void()> task);
  WebviewHandle handle() const noexcept { return WebviewHandle{this}; }

  // The engine handlers by concern (navigation.cpp, new_window.cpp,
  // permissions.cpp, downloads.cpp, authentication.cpp), which attach()
  // registers, answer from the window's description and state.
  friend void attach_navigation(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);
  friend void attach_new_window(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);
  friend void attach_permissions(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);
  friend void attach_downloads(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);
  friend void attach_authentication(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);

  Application* app_;
  std::string label_;
  WebviewWindowBuilder description_;
  std::optional<NativeMenu> menu_;
  HWND hwnd_ = nullptr;
  std::optional<Image> icon_;  // the window has the application's icon, drawn anew at each scale
  WindowIcons icons_;          // outlive the window, which draws with them
  bool registered_ = false;  // known to the application, which hears of its end
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::deque<std::function<void()>> tasks_;
  int tasks_running_ = 0;
  bool closed_in_task_ = false;
  EnvironmentSource renew_environment_;
  HRESULT creation_failure_ = S_OK;  // of the last web view asked for
  std::optional<Recovery> recovery_;
  RefusedDocuments refused_documents_;
  WindowFullscreen fullscreen_;
};

}  // namespace velmora::shell::win32
