#include "shell/gtk/fullscreen.hpp"

#include <memory>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/object_data.hpp"
#include "shell/rules/fullscreen.hpp"

namespace velmora::shell::gtk {
namespace {

enum class Placement { normal, maximized };

struct FullscreenState {
  GtkWindow* window;
  WebKitWebView* view;
  GtkWidget* menu_bar;
  FullscreenKeeper<Placement> keeper;
};

constexpr ObjectDataKey<FullscreenState> fullscreen_state_key{"velmora-fullscreen"};

// The page's element leaves fullscreen only when the page is told; the
// engine has no call for it, so the program asks the document, in a script
// world of its own that the page cannot see.
constexpr char exit_script[] = "if (document.fullscreenElement) document.exitFullscreen();";
constexpr char script_world[] = "velmora-fullscreen";

void restore(FullscreenState& state) {
  const auto before = state.keeper.leave();
  if (!before) return;
  gtk_window_unfullscreen(state.window);
  if (state.menu_bar != nullptr) gtk_widget_show(state.menu_bar);
  if (*before == Placement::maximized) {
    gtk_window_maximize(state.window);
  } else if (gtk_window_is_maximized(state.window)) {
    gtk_window_unmaximize(state.window);
  }
}

gboolean on_enter(WebKitWebView* /*view*/, gpointer data) noexcept {
  return guarded<gboolean>(FALSE, [&]() -> gboolean {
    auto& state = *static_cast<FullscreenState*>(data);
    const Placement before = gtk_window_is_maximized(state.window) ? Placement::maximized : Placement::normal;
    if (state.keeper.enter(before)) {
      if (state.menu_bar != nullptr) gtk_widget_hide(state.menu_bar);
      gtk_window_fullscreen(state.window);
    }
    return FALSE;  // the engine goes on and gives the element the view
  });
}

gboolean on_leave(WebKitWebView* /*view*/, gpointer data) noexcept {
  return guarded<gboolean>(FALSE, [&]() -> gboolean {
    restore(*static_cast<FullscreenState*>(data));
    return FALSE;
  });
}

// The window manager (a key of its own, a state change from a pager) ended
// fullscreen: the page must know, or it keeps its element fullscreen in a
// normal window.
gboolean on_window_state(GtkWidget* /*window*/, GdkEventWindowState* event, gpointer data) noexcept {
  return guarded<gboolean>(FALSE, [&]() -> gboolean {
    auto& state = *static_cast<FullscreenState*>(data);
    const bool ended = (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 &&
                       (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0;
    if (ended && state.keeper.active()) {
      restore(state);
      webkit_web_view_evaluate_javascript(state.view, exit_script, -1, script_world, nullptr, nullptr, nullptr,
                                          nullptr);
    }
    return FALSE;
  });
}

// GTK activates a menu item's accelerator only while its menu bar is drawn;
// the hidden bar of a fullscreen window still takes its keys (F5).
gboolean on_can_activate_accel(GtkWidget* menu_bar, guint /*signal*/, gpointer data) noexcept {
  return guarded<gboolean>(FALSE, [&]() -> gboolean {
    return static_cast<FullscreenState*>(data)->keeper.active() && gtk_widget_is_sensitive(menu_bar) ? TRUE : FALSE;
  });
}

}  // namespace

void connect_fullscreen(GtkWidget* window, WebKitWebView* view, GtkWidget* menu_bar) {
  // Kept by the window, which outlives the view and the menu bar inside it.
  FullscreenState* state = give_to_object(window, fullscreen_state_key,
                                          std::make_unique<FullscreenState>(GTK_WINDOW(window), view, menu_bar));
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(on_enter), state);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(on_leave), state);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), state);
  if (menu_bar != nullptr) g_signal_connect(menu_bar, "can-activate-accel", G_CALLBACK(on_can_activate_accel), state);
}

}  // namespace velmora::shell::gtk
