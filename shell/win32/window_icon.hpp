// The default window icon: read from the executable's icon group as RGBA
// for the configuration record, and made back into a Win32 icon for windows.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "shell/app_context.hpp"

namespace velmora::shell::win32 {

// The icon group every window gets unless it has one of its own; Windows
// shows the same group as the executable's icon.
inline constexpr WORD app_icon_group = 32512;

// A Win32 icon with the image's pixels, or null when it cannot be made.
// The caller destroys it.
[[nodiscard]] HICON make_icon(const Image& image) noexcept;

// The pixels of an icon's colour image, rows from the top; none for a
// missing icon or one without a colour image.
[[nodiscard]] std::optional<Image> image_of(HICON icon) noexcept;

struct IconDestroyer {
  void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
using BitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// A window's two icons: the small one of its title bar and the big one of
// the task bar and the window switcher.
struct WindowIcons {
  IconPtr small_icon;
  IconPtr big_icon;
};

// The window icons at the sizes the system uses at this DPI, each made from
// the icon group for its own size (the group's image of that size, or the
// next larger one scaled down), so neither is the other's image stretched.
// Where the group cannot be loaded, `fallback`'s pixels; null where neither
// gives an icon.
[[nodiscard]] WindowIcons load_window_icons(UINT dpi, const Image& fallback) noexcept;

}  // namespace velmora::shell::win32
