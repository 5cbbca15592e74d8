// The dialogs of a failed start: the program has no window yet and its
// standard error goes nowhere a user looks, so the user is told before the
// start fails. The one shown when the system web view's runtime is not
// installed says where to get it; the one for a runtime too old for the
// window's answers says which version was found and which is needed.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "shell/result.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

// The oldest runtime the window keeps every answer on: the one that brought
// ICoreWebView2_27 (ScreenCaptureStarting), the newest interface the window
// uses. Its SDK, 1.0.2903.40, needs runtime 131.0.2903.40 or later for its
// whole API. On an older runtime a request would go to the engine's default
// (the screen-sharing picker shown, downloads saved unasked), so the start
// fails instead.
inline constexpr char minimum_runtime_version[] = "131.0.2903.40";

// Whether a failure of the web view's loader means that no runtime is
// installed for this user.
[[nodiscard]] bool is_missing_runtime(HRESULT hr) noexcept;

// A task dialog titled "Error" with the error icon and OK; its link opens the
// runtime's download page with the system's default handler. Returns when it
// is dismissed.
void show_missing_runtime_dialog() noexcept;

// The runtime version an environment reports (UTF-8), empty when it cannot
// be read.
[[nodiscard]] std::string runtime_version_of(ICoreWebView2Environment& environment);

// The same kind of dialog for a runtime older than minimum_runtime_version:
// the version found (`found`, or "unknown" when empty) and the version
// needed, that the runtime normally updates itself and how to update it now,
// and that an administrator may have pinned the version. Returns when it is
// dismissed.
void show_old_runtime_dialog(std::string_view found) noexcept;

// Whether a failure to create the web view environment or controller is one
// the runtime documents as passing: HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
// which it gives while a browser process of the same user data folder (one
// of an earlier start, still ending) runs with other options. Tried once
// more, from a new environment.
[[nodiscard]] bool is_transient_start_failure(HRESULT hr) noexcept;

// The same kind of dialog (titled "Error", the error icon and OK) for every
// other failure to make the window and its web view, with the error's reason
// for the user (a Russian sentence and the HRESULT), or a general one when
// it has none. Returns when it is dismissed.
void show_start_failure_dialog(const Error& error) noexcept;

}  // namespace velmora::shell::win32
