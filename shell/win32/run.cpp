// The run operation on Windows: per-monitor scaling, COM, the window class,
// then the event loop, which calls the setup hook at its first message.
#include <windows.h>

#include <utility>

#include "shell/rules/backend.hpp"
#include "shell/shell.hpp"
#include "shell/win32/application.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/messages.hpp"
#include "shell/win32/system_library.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32 {
namespace {

// Per-monitor scaling, so the web view renders sharply and logical sizes
// follow the monitor the window is on. Looked up: Windows 10 1703 and later.
void use_per_monitor_scaling() noexcept {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  const auto set = reinterpret_cast<SetContextFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (set != nullptr) set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // per monitor, version 2
}

}  // namespace
}  // namespace velmora::shell::win32

namespace velmora::shell {

Result<void> run(Builder builder, AppContext context) {
  using namespace win32;
  // Said at start already (system_library.cpp); again here, where the run begins.
  load_dlls_from_system32_only();
  use_per_monitor_scaling();
  if (HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
    return std::unexpected(error_from("could not initialise COM", hr));
  }
  if (auto registered = win32::WebviewWindow::register_class(GetModuleHandleW(nullptr)); !registered) {
    return std::unexpected(registered.error());
  }
  MSG msg;
  // Gives the thread its message queue before the first message is posted.
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  PostThreadMessageW(GetCurrentThreadId(), ready_message, 0, 0);

  int status = 0;
  {
    Application app(std::move(context));
    const SetupHook setup = builder.setup_hook();
    BOOL got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
      if (msg.hwnd == nullptr && msg.message == ready_message) {
        if (auto failure = call_setup_hook(setup, app)) fail_setup(*failure);
        continue;
      }
      if (app.translate_accelerator(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (got == 0) status = static_cast<int>(msg.wParam);
  }
  CoUninitialize();
  end_process(status);
}

}  // namespace velmora::shell
