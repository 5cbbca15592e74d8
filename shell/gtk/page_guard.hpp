// The UI side of the page guard (page_guard/page_guard.cpp): loading the
// web-process module into the profile's web processes, and the engine
// setting it relies on.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora::shell::gtk {

// Points the web context at the folder holding the page guard module: beside
// the executable, or in the build tree for programs run from it. Without the
// module, navigations on WebKitGTK 2.50 are judged without the page's
// announcements (see navigation.cpp).
void load_page_guard(WebKitWebContext* context);

// The page guard listens to the Navigation API's `navigate` event, which
// WebKitGTK 2.50 ships switched off.
void enable_navigation_api(WebKitSettings* settings);

}  // namespace velmora::shell::gtk
