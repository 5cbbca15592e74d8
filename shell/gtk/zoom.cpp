#include "shell/gtk/zoom.hpp"

#include <gdk/gdkkeysyms.h>

#include <optional>

#include "shell/gtk/callback_guard.hpp"
#include "shell/rules/zoom.hpp"

namespace velmora::shell::gtk {
namespace {

struct ZoomState {
  WebKitWebView* view;
  double level = default_zoom;
  WheelZoom wheel;
};

void apply(ZoomState& state, ZoomStep step) {
  state.level = next_zoom(webkit_web_view_get_zoom_level(state.view), step);
  webkit_web_view_set_zoom_level(state.view, state.level);
}

std::optional<ZoomStep> zoom_key(const GdkEventKey& event) {
  // Shift is allowed: on many layouts "+" is Shift+"=".
  const guint mods = event.state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
  if (mods != GDK_CONTROL_MASK) return std::nullopt;
  switch (event.keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return ZoomStep::in;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      return ZoomStep::out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
      return ZoomStep::reset;
    default:
      return std::nullopt;
  }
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

void free_state(gpointer data) { delete static_cast<ZoomState*>(data); }

}  // namespace

void connect_zoom(GtkWidget* window, WebKitWebView* view) {
  // Kept by the window, which outlives the view packed into it.
  auto* state = new ZoomState{view, default_zoom, {}};
  g_object_set_data_full(G_OBJECT(window), "velmora-zoom", state, &free_state);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), state);
  gtk_widget_add_events(GTK_WIDGET(view), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
}

}  // namespace velmora::shell::gtk
