// The default window icon: read from the executable's icon group as RGBA
// for the configuration record, and made back into a Win32 icon for windows.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "shell/app_context.hpp"

namespace velmora::shell::win32 {

// The icon group every window gets unless it has one of its own; Windows
// shows the same group as the executable's icon.
inline constexpr WORD app_icon_group = 32512;

// A Win32 icon with the image's pixels, or null when it cannot be made.
// The caller destroys it.
[[nodiscard]] HICON make_icon(const Image& image) noexcept;

struct IconDestroyer {
  void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// A window's two icons: the small one of its title bar and the big one of
// the task bar and the window switcher.
struct WindowIcons {
  IconPtr small_icon;
  IconPtr big_icon;
};

// The window icons at the sizes the system uses at this DPI, each the icon
// group's image that fits its size best (the group holds every size from
// 100 to 200 %), so none is an image scaled for the other. Where the group
// cannot be loaded, `fallback`'s pixels; null where neither gives an icon.
[[nodiscard]] WindowIcons load_window_icons(UINT dpi, const Image& fallback) noexcept;

}  // namespace velmora::shell::win32
