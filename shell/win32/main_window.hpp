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
#include "shell/win32/native_menu.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class Application;

class MainWindow final : public WebviewWindow {
 public:
  // Registers the window class; once per process, before any window.
  [[nodiscard]] static Result<void> register_class(HINSTANCE instance);

  // Makes the window (hidden), creates the web view in it and waits for
  // that, attaches the policies and handlers, starts loading the start URL
  // and shows it. On error nothing is left on the screen.
  [[nodiscard]] static Result<std::unique_ptr<MainWindow>> create(Application& app,
                                                                  WebviewWindowBuilder&& description,
                                                                  ICoreWebView2Environment& environment,
                                                                  const std::optional<Image>& icon);

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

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
  MainWindow(Application& app, WebviewWindowBuilder&& description);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  Result<void> make_window(const std::optional<Image>& icon);
  Result<void> create_web_view(ICoreWebView2Environment& environment);
  Result<void> attach();
  void fit_client_area();
  void post(std::function<void()> task);
  WebviewHandle handle() const noexcept { return WebviewHandle{this}; }

  Application* app_;
  std::string label_;
  WebviewWindowBuilder description_;
  std::optional<NativeMenu> menu_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  bool registered_ = false;  // known to the application, which hears of its end
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::deque<std::function<void()>> tasks_;
  WindowFullscreen fullscreen_;
};

}  // namespace velmora::shell::win32
