// Where the web view keeps its browser profile: the folder named after the
// application identifier in the user's local application data, never the
// engine's default beside the executable. An identifier that cannot name
// that folder (profile_folder.hpp) is an error.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace velmora::shell::win32 {

[[nodiscard]] Result<std::wstring> profile_folder(std::string_view identifier);

}  // namespace velmora::shell::win32
