// Page zoom with the keyboard and the wheel: Ctrl+plus (and Ctrl+equals),
// Ctrl+minus, Ctrl+0 and Ctrl+wheel step through the shared zoom levels
// (shell/zoom.hpp). The level lasts as long as the window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmora::shell::gtk {

// Watches the window's keys (before its accelerators and the page) and the
// view's wheel; the state lives as long as the window.
void connect_zoom(GtkWidget* window, WebKitWebView* view);

}  // namespace velmora::shell::gtk
