// UTF-8 (the program's text) to UTF-16 (Win32 and the web view) and back.
#pragma once

#include <string>
#include <string_view>

namespace velmora::shell::win32 {

[[nodiscard]] std::wstring to_wide(std::string_view utf8);
[[nodiscard]] std::string to_utf8(std::wstring_view utf16);

}  // namespace velmora::shell::win32
