// The dialogs of a failed start: the program has no window yet and its
// standard error goes nowhere a user looks, so the user is told before the
// start fails. The one shown when the system web view's runtime is not
// installed says where to get it.
#pragma once

#include <windows.h>

#include <string_view>

namespace velmora::shell::win32 {

// Whether a failure of the web view's loader means that no runtime is
// installed for this user.
[[nodiscard]] bool is_missing_runtime(HRESULT hr) noexcept;

// A task dialog titled "Error" with the error icon and OK; its link opens the
// runtime's download page with the system's default handler. Returns when it
// is dismissed.
void show_missing_runtime_dialog() noexcept;

// Whether a failure to create the web view environment or controller is one
// the runtime documents as passing: HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
// which it gives while a browser process of the same user data folder (one
// of an earlier start, still ending) runs with other options. Tried once
// more, from a new environment.
[[nodiscard]] bool is_transient_start_failure(HRESULT hr) noexcept;

// The same kind of dialog (titled "Error", the error icon and OK) for every
// other failure to make the window and its web view, with the reason as
// the program reports it. Returns when it is dismissed.
void show_start_failure_dialog(std::string_view reason) noexcept;

}  // namespace velmora::shell::win32
