// Navigation requests of a web view: each one the page makes is put to the
// window's navigation policy before it is sent; a refused one leaves the
// current page as it was.
#pragma once

namespace velmora::shell::gtk {

class WebviewWindow;

void connect_navigation(WebviewWindow& window);

}  // namespace velmora::shell::gtk
