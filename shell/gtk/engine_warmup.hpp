// Starts the engine's network work first thing after the toolkit (the
// engine needs the display), before the window: the network process is
// started and looks the application's host up while the rest of the program
// gets ready. The window's first load then
// finds the process running and the name known (the engine itself opens the
// connection as soon as the load is asked for, before the page's process has
// asked for the page).
//
// The page's process is not started ahead: a hidden view that did so, with a
// preconnect of its own, made neither the first connection nor the page's
// request any earlier in the start-up trace (bench/startup), and on two cores
// its work only competed with the toolkit's.
#pragma once

#include <webkit2/webkit2.h>

#include "url/url.hpp"

namespace velmora::shell::gtk {

// Called as soon as the profile's web context exists. `app_origin` is the
// application's own URL from the configuration record; a URL without a
// network host gets nothing. Starts no web process.
void start_network_work(WebKitWebContext* context, const url::Url& app_origin);

}  // namespace velmora::shell::gtk
