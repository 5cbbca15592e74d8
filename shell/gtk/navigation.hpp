// Navigation requests of a web view: each one the page makes is put to the
// window's navigation policy before it is sent; a refused one leaves the
// current page as it was.
#pragma once

namespace velmora::shell::gtk {

class GtkWebviewWindow;

void connect_navigation(GtkWebviewWindow& window);

}  // namespace velmora::shell::gtk
