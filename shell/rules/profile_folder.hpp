// The profile folder's name: the application identifier, as one folder in
// the user's own data folders on every platform.
#pragma once

#include <string_view>

#include "shell/result.hpp"

namespace velmora::shell {

// Refuses an identifier that is not one plain folder name on Linux and on
// Windows alike: empty, "." or "..", a path separator of either system, a
// character Windows forbids in names (< > : " | ? * and control
// characters), a trailing dot or space (Windows drops them, naming another
// folder), or a device name of Windows (CON, NUL, COM0..COM9, ... with or
// without an extension). Such an identifier could climb out of the user's folders
// or name a different one.
[[nodiscard]] Result<void> check_profile_folder_name(std::string_view identifier);

}  // namespace velmora::shell
