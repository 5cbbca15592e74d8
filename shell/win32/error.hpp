// Shell errors from Win32 and web view failures: what failed, the HRESULT
// and the system's own message for it.
#pragma once

#include <windows.h>

#include <string_view>

#include "shell/result.hpp"

namespace velmora::shell::win32 {

[[nodiscard]] Error error_from(std::string_view what, HRESULT hr);

}  // namespace velmora::shell::win32
