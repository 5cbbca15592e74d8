// Native menu bars: a MenuBar description turned into a GtkMenuBar whose
// items report their ids, with accelerators registered on the window's
// accelerator group so they work wherever the keyboard focus is.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/menu.hpp"

namespace velmora::shell::gtk {

// The GDK key and modifiers of an accelerator; nullopt for a key GDK has no
// key value for (the item then goes without its shortcut, as menu.hpp says).
struct GdkAccelerator {
  guint keyval;
  GdkModifierType modifiers;
};
[[nodiscard]] std::optional<GdkAccelerator> to_gdk(const Accelerator& accelerator);

using MenuActivated = std::function<void(const std::string& item_id)>;

// Builds the menu bar widget (floating reference, to be packed into the
// window). `on_activate` is called with the item's id each time an item is
// chosen, by mouse, by keyboard navigation or by its accelerator.
[[nodiscard]] GtkWidget* build_menu_bar(const MenuBar& bar, GtkAccelGroup* accelerators, MenuActivated on_activate);

// GTK activates an accelerator on every key event, the repeats of a held key
// too (GDK 3 does not mark them): swallows the repeats of the menu's keys in
// `window`, so a held key runs its command once.
void fire_accelerators_once(GtkWidget* window, const MenuBar& bar);

}  // namespace velmora::shell::gtk
