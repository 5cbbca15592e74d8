// The running application on Win32: owns the configuration record, the web
// view environment shared by its windows, and the windows themselves.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"
#include "shell/rules/window_registry.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class WebviewWindow;

// How long a creation step that failed for a passing reason waits before
// it is tried again.
constexpr DWORD transient_pause_ms = 1000;

class Application final : public App {
 public:
  // Starts creating a web view environment in the user data folder, as
  // CreateCoreWebView2EnvironmentWithOptions does (the default).
  using EnvironmentFactory =
      std::function<HRESULT(PCWSTR folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)>;

  explicit Application(AppContext context, EnvironmentFactory factory = {});
  ~Application() override;

  shell::WebviewWindow* get_webview_window(std::string_view label) override;
  Result<shell::WebviewWindow*> build_window(WebviewWindowBuilder&& description) override;

  // A runtime older than the window's answers need, found at start: its
  // dialog is shown (the start fails with the error returned, and no other
  // dialog). `found` is the version it reports, empty when unknown.
  [[nodiscard]] Error runtime_too_old(std::string_view found);

  // Called once a window is gone; the last one ends the event loop.
  void window_destroyed(WebviewWindow& window) noexcept;
  bool translate_accelerator(MSG& msg) noexcept;

 private:
  Result<ICoreWebView2Environment*> environment();
  Result<ComPtr<ICoreWebView2Environment>> renew_environment(ICoreWebView2Environment* lost);

  Result<ICoreWebView2Environment*> create_environment();

  AppContext context_;
  EnvironmentFactory factory_;
  ComPtr<ICoreWebView2Environment> environment_;
  HRESULT last_failure_ = S_OK;   // of the last environment asked for
  bool user_told_ = false;  // a dialog of its own (no runtime, too old a one) has told the user
  WindowRegistry<WebviewWindow> windows_;
};

// Runs the thread's messages until `done` says so, for the engine's
// asynchronous creation steps, which complete through the message queue.
// False when the event loop was asked to end meanwhile (the request is kept).
bool pump_until(const std::function<bool()>& done) noexcept;

// Runs the thread's messages for `milliseconds`: a pause before a creation
// step is tried again. False when the event loop was asked to end meanwhile.
bool pump_for(DWORD milliseconds) noexcept;

}  // namespace velmora::shell::win32
