/*
 * Creates the WebView2 environment that the application's windows share, builds those windows, and
 * runs the thread's messages while a creation step is pending. build_window asks environment() for
 * the shared object, which create_environment makes when none is held and keeps in environment_. A
 * finished window joins windows_, and the removal of the last one posts the quit message.
 * last_failure_ carries the code of a failed creation to the retry decision, and user_told_ keeps
 * build_window from adding a general dialog to a specific one.
 */
#include "shell/win32/application.hpp"

#include <cstdio>
#include <string>

#include "shell/rules/engine_version.hpp"
#include "shell/win32/engine_variables.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/pending.hpp"
#include "shell/win32/system_library.hpp"
#include "shell/win32/webview_window.hpp"
#include "shell/win32/start_failure.hpp"
#include "shell/win32/profile.hpp"

namespace velmora::shell::win32 {
namespace {

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using EnvironmentCreated = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                    ICoreWebView2Environment*>;

}  // namespace

// `done` is tested before each blocking GetMessageW, so a condition already met returns at once.
// It has to become true through a message dispatched on this thread: a change made elsewhere does
// not wake the wait.
bool pump_until(const std::function<bool()>& done) noexcept {
  MSG msg;
  while (!done()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW has taken WM_QUIT off the queue; posting it again with the same exit code lets
      // the outer loop see it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // -1 means the call itself failed and msg holds nothing to dispatch.
    if (got < 0) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

bool pump_for(DWORD milliseconds) noexcept {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    // The loop condition keeps now below end, so the subtraction cannot wrap: with end 5000 and
    // now 4200 the wait lasts at most 800 ms. A message ends it sooner.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    // The queue is emptied before the next wait, because MsgWaitForMultipleObjects wakes for new
    // input and not for messages an earlier look has already seen.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

Application::Application(AppContext context, EnvironmentFactory factory)
    : context_(std::move(context)), factory_(std::move(factory)) {
  if (!factory_) {
    factory_ = [](PCWSTR folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
      // Looked up only now, after the engine's variables are gone: the
      // loader reads the environment from the moment it is loaded.
      const auto create = loader_function<CreateEnvironmentFn>("CreateCoreWebView2EnvironmentWithOptions");
      if (!create) return create.error();
      // The first null has the loader find the installed runtime, the third leaves the environment
      // options at their defaults.
      return (*create)(nullptr, folder, nullptr, done);
    };
  }
}

// Defined here because destroying windows_ needs the complete WebviewWindow, which the header only
// declares. Members go in reverse order, so windows_ is destroyed before environment_.
Application::~Application() = default;

shell::WebviewWindow* Application::get_webview_window(std::string_view label) { return windows_.find(label); }

// The pointer returned is borrowed from environment_; a caller that keeps it must take its own
// reference. Failures that leave last_failure_ at S_OK (no profile folder, variables not cleared,
// a quit request, too old a runtime) are not tried again.
Result<ICoreWebView2Environment*> Application::environment() {
  if (environment_) return environment_.get();
  auto created = create_environment();
  // Tried once more after a pause in which an ending browser process of the
  // same folder can go.
  if (!created && last_failure_ != S_OK && is_transient_start_failure(last_failure_) && pump_for(transient_pause_ms)) {
    created = create_environment();
  }
  return created;
}

Result<ICoreWebView2Environment*> Application::create_environment() {
  last_failure_ = S_OK;
  auto folder = profile_folder(context_.config.identifier);
  if (!folder) return std::unexpected(folder.error());
  // The runtime takes switches from this process's environment (a debugging
  // port, another browser, another profile folder): none of them may reach
  // the environment made here.
  if (auto cleared = clear_engine_variables(); !cleared) return std::unexpected(cleared.error());
  Pending<ICoreWebView2Environment> made;
  HRESULT hr = factory_(folder->c_str(), EnvironmentCreated::make(made.completion()).get());
  // Waits only when the factory accepted the request, since a failed start promises no completion.
  if (SUCCEEDED(hr) && !made.wait()) {
    return std::unexpected(error_from("the event loop ended while the web view environment was being created", E_ABORT,
                                      "Программа получила команду завершиться во время запуска."));
  }
  const HRESULT result = SUCCEEDED(hr) ? made.result() : E_PENDING;
  environment_ = made.take();
  if (FAILED(hr) || FAILED(result) || !environment_) {
    // The factory's own failure comes first, then the completion's. If both report success but no
    // environment came, the code is E_POINTER.
    const HRESULT failure = FAILED(hr) ? hr : (FAILED(result) ? result : E_POINTER);
    // Nothing that arrived with a failure may stay, or the next environment() call would return it
    // as ready.
    environment_.reset();
    last_failure_ = failure;
    if (is_missing_runtime(failure)) {
      user_told_ = true;
      show_missing_runtime_dialog();
      return std::unexpected(error_from("the WebView2 Runtime is not installed", failure));
    }
    return std::unexpected(error_from("could not create the web view environment", failure,
                                      "Не удалось запустить компонент Microsoft Edge WebView2."));
  }
  // Checked once, before any web view: a runtime whose version says it is
  // too old is not used. One whose version cannot be read is checked by its
  // interfaces when the web view is made.
  const std::string found = runtime_version_of(*environment_);
  if (engine_version_at_least(found, minimum_runtime_version) == false) {
    // Dropped before the error is returned, so that a later call cannot pick up the refused
    // environment.
    environment_.reset();
    return std::unexpected(runtime_too_old(found));
  }
  return environment_.get();
}

Error Application::runtime_too_old(std::string_view found) {
  user_told_ = true;
  show_old_runtime_dialog(found);
  return Error{"the WebView2 Runtime " + std::string(found.empty() ? "of unknown version" : found) +
               " is older than " + minimum_runtime_version + ", the oldest that keeps every answer of the window"};
}

// Every window of a lost browser process asks; the first one's question
// makes the new environment, the others get that one.
Result<ComPtr<ICoreWebView2Environment>> Application::renew_environment(ICoreWebView2Environment* lost) {
  if (environment_.get() == lost) environment_.reset();
  auto renewed = environment();
  if (!renewed) return std::unexpected(renewed.error());
  // environment() lends its pointer; share adds the reference that the window keeps for itself.
  return ComPtr<ICoreWebView2Environment>::share(*renewed);
}

Result<shell::WebviewWindow*> Application::build_window(WebviewWindowBuilder&& description) {
  // Checked before the description is moved from and before an environment or window is made, so a
  // label that is refused costs nothing.
  if (auto label_free = windows_.check_label(description.label()); !label_free) {
    return std::unexpected(label_free.error());
  }
  auto window = [&]() -> Result<std::unique_ptr<WebviewWindow>> {
    auto environment = this->environment();
    if (!environment) return std::unexpected(environment.error());
    return WebviewWindow::create(*this, std::move(description), **environment, context_.default_window_icon,
                              [this](ICoreWebView2Environment* lost) { return renew_environment(lost); });
  }();
  if (!window) {
    if (!user_told_) show_start_failure_dialog(window.error());
    return std::unexpected(window.error());
  }
  return windows_.add(std::move(*window));
}

void Application::window_destroyed(WebviewWindow& window) noexcept {
  windows_.remove(&window);
  // Tested after the removal, so the window just gone no longer counts.
  if (windows_.empty()) PostQuitMessage(0);
}

bool Application::translate_accelerator(MSG& msg) noexcept {
  for (auto& window : windows_) {
    // The first window that takes the message ends the search, so no second one acts on the same
    // key.
    if (window->translate_accelerator(msg)) return true;
  }
  return false;
}

}  // namespace velmora::shell::win32
