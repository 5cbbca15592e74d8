// The GTK side of the window's drag_drop_handler (shell/drag_drop.hpp): a
// drag another program offers over the web view is refused before the engine
// sees it, so the page gets no event of it and nothing dropped is opened.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora::shell::gtk {

// Watches the view's drags for as long as it lives.
void connect_drop_guard(WebKitWebView* view, bool drag_drop_handler);

}  // namespace velmora::shell::gtk
