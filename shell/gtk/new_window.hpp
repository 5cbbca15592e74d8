// New-window requests of a web view (links and forms with a new-window
// target, window.open, the context menu): put to the window's new-window
// policy, and carried out as shell.hpp says an answer means.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace velmora::shell::gtk {

class WebviewWindow;

// A link or form followed with the middle button, or with Ctrl or Shift
// held: the user asks for a new window, and WebKitGTK leaves it to the
// embedder to open one. The shell treats it as a new-window request.
[[nodiscard]] bool is_new_window_gesture(WebKitNavigationAction* action) noexcept;

// A new-window gesture on a link or form: asks the window's new-window
// policy (deny when there is none or it cannot be asked) and, when it
// allows, opens the target in a window of the engine's own, as shell.hpp
// says allow means. The navigation itself is the caller's to ignore: the
// asking page stays where it is.
void carry_out_new_window_gesture(WebviewWindow& window, WebKitNavigationAction* action) noexcept;

void connect_new_window(WebviewWindow& window);

}  // namespace velmora::shell::gtk
