// The default window icon: read from the executable's icon group as RGBA
// for the configuration record, and made back into a Win32 icon for windows.
#pragma once

#include <windows.h>

#include "shell/app_context.hpp"

namespace velmora::shell::win32 {

// The icon group every window gets unless it has one of its own; Windows
// shows the same group as the executable's icon.
inline constexpr WORD app_icon_group = 32512;

// A Win32 icon with the image's pixels, or null when it cannot be made.
// The caller destroys it.
[[nodiscard]] HICON make_icon(const Image& image) noexcept;

}  // namespace velmora::shell::win32
