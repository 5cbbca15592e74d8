/*
 * Turns a menu description into GTK widgets and into a watch on the window's keys. Both translate
 * shortcuts through to_gdk, so the keys registered as accelerators are the keys whose repeats are
 * swallowed, provided build_menu_bar and fire_accelerators_once get the same description. An
 * activated item passes its id to one handler shared by the whole bar. The key watch belongs to
 * the window: a press is looked up there before GTK activates accelerators, and a release or a
 * loss of focus updates the held keys.
 */
#include "shell/gtk/menu_bar.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gtk/object_data.hpp"
#include "shell/rules/menu_keys.hpp"

namespace velmora::shell::gtk {

namespace {

guint named_keyval(NamedKey key) noexcept {
  switch (key) {
    case NamedKey::enter: return GDK_KEY_Return;
    case NamedKey::escape: return GDK_KEY_Escape;
    case NamedKey::space: return GDK_KEY_space;
    case NamedKey::tab: return GDK_KEY_Tab;
    case NamedKey::backspace: return GDK_KEY_BackSpace;
    case NamedKey::delete_key: return GDK_KEY_Delete;
    case NamedKey::insert: return GDK_KEY_Insert;
    case NamedKey::home: return GDK_KEY_Home;
    case NamedKey::end: return GDK_KEY_End;
    case NamedKey::page_up: return GDK_KEY_Page_Up;
    case NamedKey::page_down: return GDK_KEY_Page_Down;
    case NamedKey::up: return GDK_KEY_Up;
    case NamedKey::down: return GDK_KEY_Down;
    case NamedKey::left: return GDK_KEY_Left;
    case NamedKey::right: return GDK_KEY_Right;
  }
  return GDK_KEY_VoidSymbol;
}

// GDK_KEY_VoidSymbol stands for every key that cannot be used here: an unknown name, a keypad key
// or a kind outside the switch. to_gdk turns it into nullopt.
guint keyval_of(const std::string& key) {
  const auto meaning = key_meaning(key);
  if (!meaning) return GDK_KEY_VoidSymbol;
  switch (meaning->kind) {
    case KeyMeaning::Kind::character:
      // Letters are registered lower case: GTK matches accelerators on the
      // unshifted key and adds Shift as a modifier of its own. Digits and
      // punctuation map to their keys the same way.
      return gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(meaning->character)));
    case KeyMeaning::Kind::function:
      // Function keys count from 1 and GDK numbers them consecutively, so 5 gives GDK_KEY_F1 + 4,
      // which is GDK_KEY_F5.
      return GDK_KEY_F1 + meaning->function - 1;
    case KeyMeaning::Kind::named:
      return named_keyval(meaning->named);
    case KeyMeaning::Kind::keypad:
      return GDK_KEY_VoidSymbol;  // no accelerator names one
  }
  return GDK_KEY_VoidSymbol;
}

// One per menu item and owned by its signal connection. The handler is shared, so it lives until
// the last item's data is freed.
struct ItemData {
  std::string id;
  std::shared_ptr<MenuActivated> on_activate;
};

void on_item_activate(GtkMenuItem* /*item*/, gpointer user_data) noexcept {
  try {
    const auto* data = static_cast<const ItemData*>(user_data);
    // An empty std::function would throw when called, so a bar built without a handler does
    // nothing here.
    if (*data->on_activate) (*data->on_activate)(data->id);
  } catch (...) {
    // A menu handler's failure must not unwind through GTK's C frames.
  }
}

// GLib calls this when the connection's closure is finalized, for instance after the item is
// destroyed.
void free_item_data(gpointer user_data, GClosure* /*closure*/) { delete static_cast<ItemData*>(user_data); }

struct KeyWatch {
  std::vector<GdkAccelerator> keys;
  HeldKeys held;
};

constexpr ObjectDataKey<KeyWatch> key_watch_key{"velmora-held-keys"};

// Compares the way to_gdk builds keys: Ctrl+Shift+S arrives as S with both modifiers and is
// lowered to s, matching the registered key. The mask removes Caps Lock and Num Lock, which would
// otherwise defeat the equality test. Modifiers must match exactly, so Ctrl+Shift+S is not taken
// for Ctrl+S.
bool is_menu_key(const KeyWatch& watch, const GdkEventKey& event) {
  const guint keyval = gdk_keyval_to_lower(event.keyval);
  const guint mods = event.state & gtk_accelerator_get_default_mod_mask();
  return std::any_of(watch.keys.begin(), watch.keys.end(),
                     [&](const GdkAccelerator& key) { return key.keyval == keyval && key.modifiers == mods; });
}

// The press is recorded before the menu test, so the held keys are tracked by hardware code for
// other keys too. TRUE stops the event before GTK can activate the accelerator; a repeat of a key
// outside the menu gets FALSE and still reaches the page, where it goes on typing.
gboolean on_key_press(GtkWidget* /*window*/, GdkEventKey* event, gpointer data) noexcept {
  try {
    auto& watch = *static_cast<KeyWatch*>(data);
    // Runs before the window's own handler, which activates accelerators.
    return !fires_accelerator(watch.held.press(event->hardware_keycode)) && is_menu_key(watch, *event) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

gboolean on_key_release(GtkWidget* /*window*/, GdkEventKey* event, gpointer data) noexcept {
  static_cast<KeyWatch*>(data)->held.release(event->hardware_keycode);
  return FALSE;
}

// A key let go while another window has the focus sends its release there. Without this clearing
// it would still count as held, and its next real press could be swallowed as a repeat.
gboolean on_focus_out(GtkWidget* /*window*/, GdkEvent* /*event*/, gpointer data) noexcept {
  static_cast<KeyWatch*>(data)->held.clear();
  return FALSE;
}

}  // namespace

// Modifiers are translated bit by bit, Alt being GDK's MOD1. Control with the character S gives
// GDK_KEY_s and GDK_CONTROL_MASK.
std::optional<GdkAccelerator> to_gdk(const Accelerator& accelerator) {
  const guint keyval = keyval_of(accelerator.key);
  if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return std::nullopt;
  guint mods = 0;
  if ((accelerator.modifiers & Accelerator::shift) != 0) mods |= GDK_SHIFT_MASK;
  if ((accelerator.modifiers & Accelerator::control) != 0) mods |= GDK_CONTROL_MASK;
  if ((accelerator.modifiers & Accelerator::alt) != 0) mods |= GDK_MOD1_MASK;
  if ((accelerator.modifiers & Accelerator::super) != 0) mods |= GDK_SUPER_MASK;
  return GdkAccelerator{keyval, static_cast<GdkModifierType>(mods)};
}

GtkWidget* build_menu_bar(const MenuBar& bar, GtkAccelGroup* accelerators, MenuActivated on_activate) {
  auto shared_handler = std::make_shared<MenuActivated>(std::move(on_activate));
  GtkWidget* menu_bar = gtk_menu_bar_new();
  for (const Submenu& submenu : bar.entries) {
    GtkWidget* top = gtk_menu_item_new_with_label(submenu.text.c_str());
    gtk_widget_set_sensitive(top, submenu.enabled ? TRUE : FALSE);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    for (const MenuItem& item : submenu.items) {
      GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
      if (item.accelerator) {
        if (const auto key = to_gdk(*item.accelerator)) {
          // GTK_ACCEL_VISIBLE shows the key beside the text. Window
          // accelerators are activated before the focused widget sees the
          // key, so the key works while the page has the focus.
          gtk_widget_add_accelerator(widget, "activate", accelerators, key->keyval, key->modifiers,
                                     GTK_ACCEL_VISIBLE);
        }
      }
      // The item's data is allocated here and handed to the connection, which frees it through
      // free_item_data; nothing else may delete it.
      g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                            new ItemData{item.id, shared_handler}, free_item_data, GConnectFlags{});
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar), top);
  }
  return menu_bar;
}

void fire_accelerators_once(GtkWidget* window, const MenuBar& bar) {
  auto made = std::make_unique<KeyWatch>();
  for (const Submenu& submenu : bar.entries) {
    for (const MenuItem& item : submenu.items) {
      if (!item.accelerator) continue;
      // A shortcut without a GDK key is skipped, as in build_menu_bar: it was never registered, so
      // it has no repeats to swallow.
      if (const auto key = to_gdk(*item.accelerator)) made->keys.push_back(*key);
    }
  }
  // The window takes ownership, and the raw pointer returned serves as data for the three handlers
  // below.
  KeyWatch* watch = give_to_object(window, key_watch_key, std::move(made));
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), watch);
  g_signal_connect(window, "key-release-event", G_CALLBACK(on_key_release), watch);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), watch);
}

}  // namespace velmora::shell::gtk
