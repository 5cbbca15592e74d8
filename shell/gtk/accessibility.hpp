// What screen readers and keyboard users get from a window: the application
// and the web view named, the focus back in the page when it has loaded or
// the menu has closed, and Tab going round the page instead of stopping on
// nothing after its last element.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace velmora::shell::gtk {

// GTK 3 names the application on the accessibility bus after the program
// name, which must stay the identifier (the window class and the desktop
// entry go by it): the name screen readers read is given here instead.
void name_application_for_screen_readers();

// `window` holds `view` and, when it has one, `menu_bar`; `product_name`
// names the web view while its page has no title.
void connect_accessibility(GtkWidget* window, WebKitWebView* view, GtkWidget* menu_bar, std::string product_name);

}  // namespace velmora::shell::gtk
