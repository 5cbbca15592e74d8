/*
 * Walks GLib's own copy of the variable names, which stays valid while matching ones are unset,
 * then frees it.
 */
#include "shell/gtk/environment.hpp"

#include <glib.h>

#include "shell/rules/engine_environment.hpp"

namespace velmora::shell::gtk {

void drop_engine_switches() noexcept {
  gchar** names = g_listenv();
  if (names == nullptr) return;
  for (gchar** name = names; *name != nullptr; ++name) {
    if (is_engine_switch(Engine::webkitgtk, *name)) g_unsetenv(*name);
  }
  g_strfreev(names);
}

}  // namespace velmora::shell::gtk
