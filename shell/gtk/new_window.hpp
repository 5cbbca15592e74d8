// New-window requests of a web view (links and forms with a new-window
// target, window.open, the context menu): put to the window's new-window
// policy; no window is ever opened by the engine.
#pragma once

namespace velmora::shell::gtk {

class GtkWebviewWindow;

void connect_new_window(GtkWebviewWindow& window);

}  // namespace velmora::shell::gtk
