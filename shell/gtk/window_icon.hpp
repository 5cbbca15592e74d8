// The default window icon: read from the PNG compiled into the executable,
// and installed for every window from the configuration record's image.
#pragma once

#include <optional>

#include "shell/app_context.hpp"

namespace velmora::shell::gtk {

// The icon every window shows unless it sets its own; an empty or malformed
// image leaves windows without one.
void set_default_window_icon(const std::optional<Image>& icon);

}  // namespace velmora::shell::gtk
