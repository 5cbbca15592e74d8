// Fullscreen for the page (a video player, a presentation): the window covers
// the screen without its menu bar while the page shows an element
// fullscreen, and gets its menu bar and earlier state back afterwards, also
// when the window manager ends fullscreen (shell/fullscreen.hpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmora::shell::gtk {

// `menu_bar` may be null (a window without a menu).
void connect_fullscreen(GtkWidget* window, WebKitWebView* view, GtkWidget* menu_bar);

}  // namespace velmora::shell::gtk
