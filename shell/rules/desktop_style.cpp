/*
 * Maps the desktop's numeric colour scheme to an enum, then decides on dark by precedence: theme
 * name, desktop preference, toolkit setting.
 */
#include "shell/rules/desktop_style.hpp"

namespace velmora::shell {

DesktopColorScheme desktop_color_scheme(std::uint32_t value) noexcept {
  switch (value) {
    case 1: return DesktopColorScheme::dark;
    case 2: return DesktopColorScheme::light;
    default: return DesktopColorScheme::no_preference;
  }
}

bool prefers_dark(DesktopColorScheme desktop, std::string_view theme_name, bool toolkit_prefers_dark) noexcept {
  // Must precede the switch, which would return false for light; the match is case-sensitive.
  if (theme_name == "HighContrastInverse") return true;
  switch (desktop) {
    case DesktopColorScheme::dark: return true;
    case DesktopColorScheme::light: return false;
    case DesktopColorScheme::no_preference: break;
  }
  return toolkit_prefers_dark;
}

}  // namespace velmora::shell
