// A start that fails once a display is there is said where the user looks:
// in a dialog of the program's own, in Russian, besides the report on
// standard error. Without a display the report is all there is.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "shell/result.hpp"

namespace velmora::shell::gtk {

// The program's error dialogs: modal over `parent` (or alone when null),
// titled `title`, saying `what` and then `details`, with one button to
// close; returns once it is dismissed.
void show_error_dialog(GtkWindow* parent, const char* title, const char* what, const std::string& details);

// Shows why the program could not start (the error's user reason, or a
// general one) and returns once the dialog is dismissed.
void show_start_failure(const Error& error) noexcept;

}  // namespace velmora::shell::gtk
