// The UI side of the page guard (web_process/page_guard.cpp): loading the
// web-process module into the profile's web processes, and the engine
// setting it relies on.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "shell/gtk/confinement.hpp"
#include "shell/gtk/web_process/process_confinement.hpp"

namespace velmora::shell::gtk {

// Points the web context at the folder holding the page guard module: the
// installed one, or the build tree's for programs run from the build tree,
// and hands the module the client's own confinement to hold its process's
// against. The page is never shown without the guard: where its module is
// missing, the answer says why and the program must not go on.
[[nodiscard]] std::optional<ConfinementFailure> load_page_guard(WebKitWebContext* context);

// The client's own confinement, read once, as the kernel reports it.
[[nodiscard]] const page_guard::ProcessConfinement& client_confinement() noexcept;

// The engine settings the page guard relies on: the Navigation API, whose
// `navigate` event it listens to (WebKitGTK 2.50 ships it switched off), and
// one web process for the page across sites, so that the process loading a
// let-through URL is the one the guard was told about. The page only ever
// shows the application's own site, so a process per site would buy nothing.
void prepare_settings_for_page_guard(WebKitSettings* settings);

}  // namespace velmora::shell::gtk
