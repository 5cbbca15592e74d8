#include "shell/gtk/zoom.hpp"

#include <gdk/gdkkeysyms.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/object_data.hpp"
#include "shell/rules/zoom.hpp"

namespace velmora::shell::gtk {
namespace {

struct ZoomState {
  WebKitWebView* view;
  double level = default_zoom;
  WheelZoom wheel;
};

constexpr ObjectDataKey<ZoomState> zoom_state_key{"velmora-zoom"};

void apply(ZoomState& state, ZoomStep step) {
  state.level = next_zoom(webkit_web_view_get_zoom_level(state.view), step);
  webkit_web_view_set_zoom_level(state.view, state.level);
}

// The key as the shared tables name it: the keyval it gives without Shift
// (the layout's own level, so Shift+"=" is "=" and Shift+"-" is "-"); the
// keypad by what it types with NumLock as it is.
std::optional<KeyMeaning> key_meaning_of(const GdkEventKey& event) {
  guint keyval = event.keyval;
  guint unshifted = 0;
  GdkDisplay* display = event.window != nullptr ? gdk_window_get_display(event.window) : gdk_display_get_default();
  if (display != nullptr &&
      gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), event.hardware_keycode,
                                          static_cast<GdkModifierType>(event.state & ~GDK_SHIFT_MASK), event.group,
                                          &unshifted, nullptr, nullptr, nullptr)) {
    keyval = unshifted;
  }
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
    return KeyMeaning{KeyMeaning::Kind::keypad, static_cast<char>('0' + (keyval - GDK_KEY_KP_0))};
  }
  switch (keyval) {
    case GDK_KEY_KP_Add: return KeyMeaning{KeyMeaning::Kind::keypad, '+'};
    case GDK_KEY_KP_Subtract: return KeyMeaning{KeyMeaning::Kind::keypad, '-'};
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return KeyMeaning{KeyMeaning::Kind::named, 0, 0, NamedKey::insert};
    default: break;
  }
  const gunichar typed = gdk_keyval_to_unicode(keyval);
  if (typed == 0 || typed > 0x7f) return std::nullopt;
  const char c = g_ascii_toupper(static_cast<char>(typed));
  if (c == '+') return KeyMeaning{KeyMeaning::Kind::character, '+'};
  // Letters, digits and the notation's punctuation: the meanings it knows.
  if (auto meaning = key_meaning(std::string_view(&c, 1))) return meaning;
  return std::nullopt;
}

std::uint8_t modifiers_of(const GdkEventKey& event) {
  const guint state = event.state & gtk_accelerator_get_default_mod_mask();
  std::uint8_t held = 0;
  if ((state & GDK_CONTROL_MASK) != 0) held |= Accelerator::control;
  if ((state & GDK_SHIFT_MASK) != 0) held |= Accelerator::shift;
  if ((state & GDK_MOD1_MASK) != 0) held |= Accelerator::alt;
  if ((state & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) != 0) held |= Accelerator::super;
  return held;
}

std::optional<ZoomStep> zoom_key(const GdkEventKey& event) {
  const auto meaning = key_meaning_of(event);
  if (!meaning) return std::nullopt;
  return zoom_key_step(*meaning, modifiers_of(event));
}

// Connected to the window, so it runs before the window's accelerators and
// before the page: like the other platform's zoom keys, these are not the
// page's to keep.
gboolean on_key_press(GtkWidget* /*window*/, GdkEventKey* event, gpointer data) noexcept {
  return guarded<gboolean>(FALSE, [&]() -> gboolean {
    const auto step = zoom_key(*event);
    if (!step) return FALSE;
    apply(*static_cast<ZoomState*>(data), *step);
    return TRUE;
  });
}

gboolean on_scroll(GtkWidget* /*view*/, GdkEventScroll* event, gpointer data) noexcept {
  return guarded<gboolean>(FALSE, [&]() -> gboolean {
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    auto& state = *static_cast<ZoomState*>(data);
    double delta = 0;
    switch (event->direction) {
      case GDK_SCROLL_UP:
        delta = -1;
        break;
      case GDK_SCROLL_DOWN:
        delta = 1;
        break;
      case GDK_SCROLL_SMOOTH:
        delta = event->delta_y;
        break;
      default:
        return FALSE;  // sideways: the page's
    }
    if (const auto step = state.wheel.scroll(delta)) apply(state, *step);
    return TRUE;  // a Ctrl+wheel never scrolls the page as well
  });
}

// The level belongs to the window, not to a page: it is given again to every
// page that commits, whatever the engine keeps when a load gets a new web
// process (after a crash, for one).
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const auto& state = *static_cast<ZoomState*>(data);
  if (webkit_web_view_get_zoom_level(view) != state.level) webkit_web_view_set_zoom_level(view, state.level);
}

}  // namespace

void connect_zoom(GtkWidget* window, WebKitWebView* view) {
  // Kept by the window, which outlives the view packed into it.
  ZoomState* state = give_to_object(window, zoom_state_key, std::make_unique<ZoomState>(view, default_zoom));
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), state);
  gtk_widget_add_events(GTK_WIDGET(view), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
}

}  // namespace velmora::shell::gtk
