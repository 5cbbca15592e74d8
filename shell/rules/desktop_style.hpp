// The desktop's light or dark preference as the backends read it: the
// freedesktop Settings portal's org.freedesktop.appearance color-scheme and
// GNOME's org.gnome.desktop.interface color-scheme number it the same way.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::shell {

enum class DesktopColorScheme : std::uint8_t { no_preference, dark, light };

// 1 prefers dark, 2 prefers light; 0 and any value a later desktop may add
// say nothing.
[[nodiscard]] DesktopColorScheme desktop_color_scheme(std::uint32_t value) noexcept;

// Whether the window (and so the page's prefers-color-scheme) is dark.
// The inverse high-contrast theme draws light on dark whatever the desktop
// prefers, and the page must match it; with no preference the toolkit's
// own setting (settings.ini) stands.
[[nodiscard]] bool prefers_dark(DesktopColorScheme desktop, std::string_view theme_name,
                                bool toolkit_prefers_dark) noexcept;

}  // namespace velmora::shell
