// The dialog shown when the system web view's runtime is not installed:
// nothing can be shown without it, so the user is told where to get it
// before the start fails.
#pragma once

#include <windows.h>

namespace velmora::shell::win32 {

// Whether a failure of the web view's loader means that no runtime is
// installed for this user.
[[nodiscard]] bool is_missing_runtime(HRESULT hr) noexcept;

// A task dialog titled "Error" with the error icon and OK; its link opens the
// runtime's download page with the system's default handler. Returns when it
// is dismissed.
void show_missing_runtime_dialog() noexcept;

}  // namespace velmora::shell::win32
