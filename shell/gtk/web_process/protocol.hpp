// What the UI process and the page guard module say to each other.
#pragma once

namespace velmora::shell::gtk::page_guard {

// Web process -> UI: the page's top frame starts a navigation to this URL.
inline constexpr const char* announcement_message = "velmora.top-navigation";
// UI -> web process: the navigation policy refused this URL, but it was let
// through as a possible frame load.
inline constexpr const char* let_through_message = "velmora.let-through";
// Web process -> UI: an editable element of a page got the focus for the
// first time in this process; no parameters. The UI process takes it as a
// wish only: it turns spell checking on, once, and does nothing else.
inline constexpr const char* spelling_wanted_message = "velmora.spelling-wanted";
// UI -> web process, answered: whether the page's top document has an
// element with the focus (a boolean); no parameters. The guard follows the
// focus as the page moves it, so answering runs no script in the page.
inline constexpr const char* focus_question_message = "velmora.has-focused-element";
// Web process -> UI, once per page as the page is made in a web process:
// that process's confinement as the kernel reports it
// (process_confinement.hpp). A page whose process never says it, or says it
// runs unconfined, is never shown.
inline constexpr const char* confinement_message = "velmora.confinement";
// Where the guard sends a main-frame request it stops: port 9 is on the
// Fetch Standard's list of bad ports, which the engine refuses to connect
// to, and 0.0.0.0 never leaves the machine should a connection be tried.
inline constexpr const char* stopped_url = "http://0.0.0.0:9/velmora-stopped";

}  // namespace velmora::shell::gtk::page_guard
