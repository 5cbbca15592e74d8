#include "shell/gtk/drop_guard.hpp"

#include "shell/rules/drag_drop.hpp"

namespace velmora::shell::gtk {

namespace {

// GTK knows the source widget of a drag only when the drag began in this
// process; an XDND or Wayland drag of another program has none.
bool page_sees(GdkDragContext* context, gpointer handler) noexcept {
  const DragOrigin origin =
      gtk_drag_get_source_widget(context) != nullptr ? DragOrigin::this_program : DragOrigin::other_program;
  return page_sees_drag(GPOINTER_TO_INT(handler) != 0, origin);
}

// The engine's drop target answers these signals in handlers connected after
// the default ones; a handler connected normally runs before it, and TRUE
// ends the emission there. Refusing the motion also means the engine never
// asks for the drag's data.
gboolean on_drag_motion(GtkWidget* /*view*/, GdkDragContext* context, gint /*x*/, gint /*y*/, guint time,
                        gpointer handler) noexcept {
  if (page_sees(context, handler)) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget* /*view*/, GdkDragContext* context, gint /*x*/, gint /*y*/, guint time,
                      gpointer handler) noexcept {
  if (page_sees(context, handler)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

void connect_drop_guard(WebKitWebView* view, bool drag_drop_handler) {
  gpointer handler = GINT_TO_POINTER(drag_drop_handler ? 1 : 0);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), handler);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), handler);
}

}  // namespace velmora::shell::gtk
