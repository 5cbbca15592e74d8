#include "shell/gtk/accessibility.hpp"

#include <memory>
#include <utility>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/object_data.hpp"
#include "shell/gtk/web_process/protocol.hpp"

namespace velmora::shell::gtk {

namespace {

const char* application_name(AtkObject* /*root*/) { return g_get_application_name(); }

struct WindowFocus {
  WindowFocus(GtkWidget* window, WebKitWebView* view, std::string product_name)
      : window(window), view(view), product_name(std::move(product_name)) {}
  WindowFocus(const WindowFocus&) = delete;
  WindowFocus& operator=(const WindowFocus&) = delete;

  GtkWidget* window;
  WebKitWebView* view;
  std::string product_name;
  // Ends a question to the page that would be answered after the window has gone.
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // A Tab sent to the page after it ran off its end; a page with nothing to
  // focus hands it back at once, and then focus stays on the page itself.
  bool wrapping = false;
  guint idle = 0;
  GtkDirectionType wrap_direction = GTK_DIR_TAB_FORWARD;

  ~WindowFocus() {
    g_cancellable_cancel(cancellable.get());
    if (idle != 0) g_source_remove(idle);
  }
};

constexpr ObjectDataKey<WindowFocus> window_focus_key{"velmora-window-focus"};

void name_view(WindowFocus& focus) {
  // The page's title, as the document inside has it: what a screen reader
  // announces when focus comes to the view.
  const gchar* title = webkit_web_view_get_title(focus.view);
  const char* name = title != nullptr && *title != '\0' ? title : focus.product_name.c_str();
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(focus.view)), name);
}

// Focus is announced where it is: a page that focused one of its elements
// has announced that element itself, and is left alone.
void on_focused_element(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (reply == nullptr) return;  // the view went away, or the page with it
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  const bool on_document = parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_BOOLEAN) &&
                           g_variant_get_boolean(parameters) == FALSE;
  g_object_unref(reply);
  auto* focus = static_cast<WindowFocus*>(data);
  if (!on_document || !gtk_widget_has_focus(GTK_WIDGET(focus->view))) return;
  atk_object_notify_state_change(gtk_widget_get_accessible(GTK_WIDGET(focus->view)), ATK_STATE_FOCUSED, TRUE);
}

// Brings the keyboard focus to the page and tells screen readers it is there.
void focus_page(WindowFocus& focus) {
  if (!gtk_window_is_active(GTK_WINDOW(focus.window))) return;
  GtkWidget* view = GTK_WIDGET(focus.view);
  GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(focus.window));
  if (focused == nullptr) {
    gtk_widget_grab_focus(view);  // GTK announces the move itself
    return;
  }
  // Something of the engine's own in the view (its sign-in prompt) keeps it.
  if (focused != view) return;
  // The page guard in the web process follows the focus and answers; no
  // script runs in the page for it (one did, and kept the page's process
  // waking long after). Without the guard there is no answer, and no
  // announcement either.
  webkit_web_view_send_message_to_page(focus.view, webkit_user_message_new(page_guard::focus_question_message, nullptr),
                                       focus.cancellable.get(), on_focused_element, &focus);
}

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) noexcept {
  if (event == WEBKIT_LOAD_FINISHED) focus_page(*static_cast<WindowFocus*>(data));
}

void on_title_changed(GObject* /*view*/, GParamSpec* /*property*/, gpointer data) noexcept {
  name_view(*static_cast<WindowFocus*>(data));
}

// GTK gives the focus back to the page itself, and says so, unless nothing
// had it when the menu opened.
void on_menu_closed(GtkMenuShell* /*menu_bar*/, gpointer data) noexcept {
  auto& focus = *static_cast<WindowFocus*>(data);
  if (gtk_window_get_focus(GTK_WINDOW(focus.window)) == nullptr) gtk_widget_grab_focus(GTK_WIDGET(focus.view));
}

// The page's own Tab, sent again once it has handed focus back: from no
// focused element the engine goes to its first (or, backwards, last) one.
gboolean send_tab(gpointer data) noexcept {
  auto& focus = *static_cast<WindowFocus*>(data);
  focus.idle = 0;
  GtkWidget* view = GTK_WIDGET(focus.view);
  GdkWindow* target = gtk_widget_get_window(view);
  if (target == nullptr || !gtk_widget_has_focus(view)) return G_SOURCE_REMOVE;
  const bool backward = focus.wrap_direction == GTK_DIR_TAB_BACKWARD;
  focus.wrapping = true;
  GdkDisplay* display = gtk_widget_get_display(view);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(target));
  event->key.send_event = TRUE;
  event->key.time = gtk_get_current_event_time();
  event->key.state = backward ? GDK_SHIFT_MASK : 0;
  event->key.keyval = backward ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Tab, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_widget_event(view, event);
  event->key.type = GDK_KEY_RELEASE;
  gtk_widget_event(view, event);
  gdk_event_free(event);
  return G_SOURCE_REMOVE;
}

// The engine hands focus back to the window when Tab runs off the page's
// end; GTK would then take it from the page and give it to the page again
// with no element focused, a stop nobody can see. The page is the window's
// one place for focus (GTK keeps menu bars out of the Tab order), so focus
// goes round within it.
gboolean on_window_focus(GtkWidget* window, GtkDirectionType direction, gpointer data) noexcept {
  auto& focus = *static_cast<WindowFocus*>(data);
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  if (gtk_window_get_focus(GTK_WINDOW(window)) != GTK_WIDGET(focus.view)) return FALSE;
  // A Tab the page did not take comes back to GTK as a key press, and GTK's
  // own Tab binding lands here; the page has acted on that key already.
  // The engine hands focus back outside any event.
  GdkEvent* current = gtk_get_current_event();
  const bool from_key = current != nullptr && current->type == GDK_KEY_PRESS;
  if (current != nullptr) gdk_event_free(current);
  if (!from_key && !focus.wrapping && focus.idle == 0) {
    focus.wrap_direction = direction;
    focus.idle = g_idle_add(send_tab, &focus);
  }
  return TRUE;  // the page keeps the focus
}

gboolean on_key_press(GtkWidget* /*window*/, GdkEventKey* event, gpointer data) noexcept {
  if (event->send_event == FALSE) static_cast<WindowFocus*>(data)->wrapping = false;
  return FALSE;
}

}  // namespace

void name_application_for_screen_readers() {
  AtkObject* root = atk_get_root();
  if (root != nullptr) ATK_OBJECT_GET_CLASS(root)->get_name = application_name;
}

void connect_accessibility(GtkWidget* window, WebKitWebView* view, GtkWidget* menu_bar, std::string product_name) {
  // Kept by the window, which outlives the view packed into it.
  WindowFocus* focus = give_to_object(window, window_focus_key,
                                      std::make_unique<WindowFocus>(window, view, std::move(product_name)));
  name_view(*focus);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), focus);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), focus);
  g_signal_connect(window, "focus", G_CALLBACK(on_window_focus), focus);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), focus);
  if (menu_bar != nullptr) g_signal_connect(menu_bar, "deactivate", G_CALLBACK(on_menu_closed), focus);
}

}  // namespace velmora::shell::gtk
