// Shell errors from Win32 and web view failures: what failed, the HRESULT
// and the system's own message for it; with `user_reason` (a Russian
// sentence), the reason a start-failure dialog shows, the HRESULT beside it.
#pragma once

#include <windows.h>

#include <string_view>

#include "shell/result.hpp"

namespace velmora::shell::win32 {

[[nodiscard]] Error error_from(std::string_view what, HRESULT hr, std::string_view user_reason = {});

}  // namespace velmora::shell::win32
