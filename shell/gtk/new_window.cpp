#include "shell/gtk/new_window.hpp"

#include <utility>

#include "shell/rules/engine_url.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/webview_window.hpp"
#include "shell/rules/refusal.hpp"

namespace velmora::shell::gtk {

namespace {

// Asks the policy about a new window for `uri` (see answer_new_window).
NewWindowAnswer::Kind ask(WebviewWindow& window, const gchar* uri) {
  // The engine gives no window features with a new-window request; the
  // opener and its browser environment are the asking web view and its context.
  WindowFeatures features;
  features.opener = window.handle();
  features.environment = webkit_web_view_get_context(window.view());
  return answer_new_window(uri != nullptr ? uri : "", window.new_window_handler(), std::move(features));
}

const gchar* request_uri(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// Puts the action's new-window request to the window's policy and returns
// its answer (deny when there is none or it cannot be asked); opens nothing.
NewWindowAnswer::Kind ask_new_window(WebviewWindow& window, WebKitNavigationAction* action) noexcept {
  return answer_or_refuse<RequestKind::new_window>([&] { return ask(window, request_uri(action)); });
}

}  // namespace

bool is_new_window_gesture(WebKitNavigationAction* action) noexcept {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      break;
    default:
      return false;
  }
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  return webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE ||
         (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

namespace {

// An allowed new window, as the engine makes one by itself (shell.hpp): a web
// view related to the opener (its session and its settings), none of the
// program's handlers, in a plain window of its own that is destroyed when the
// page closes it. It is not one of the application's windows: closing the
// program's last window ends the program. Returns the new view; the window
// is shown by the caller.
WebKitWebView* open_engine_window_of(WebKitWebView* opener) {
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const auto size = WebviewWindowBuilder::default_inner_size;
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(size.width), static_cast<int>(size.height));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect_object(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer closed) noexcept {
                            gtk_widget_destroy(GTK_WIDGET(closed));
                          }), window, GConnectFlags{});
  return view;
}

void show_toplevel(WebKitWebView* view, gpointer /*unused*/) noexcept {
  gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

}  // namespace

void carry_out_new_window_gesture(WebviewWindow& window, WebKitNavigationAction* action) noexcept {
  if (ask_new_window(window, action) != NewWindowAnswer::Kind::allow) return;
  guarded(0, [&] {
    WebKitWebView* view = open_engine_window_of(window.view());
    // The engine asks for no web view here, so it never says when the page
    // is ready: the window is shown at once, with the page loading in it.
    webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
    show_toplevel(view, nullptr);
    return 0;
  });
}

namespace {

// The URL of a new-window request the policy allowed at its policy decision;
// the engine asks for the web view next, which is then not asked again.
constexpr const char* allowed_key = "velmora-new-window-allowed";

// Links and forms with a new-window target arrive here first. Ignoring the
// request opens nothing and keeps the asking page where it is; using it
// makes the engine ask for the new web view (on_create).
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) noexcept {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // `create` answers are made by the program's own window code; this shell
  // has no such window to hand, so anything but allow opens nothing.
  if (ask_new_window(*static_cast<WebviewWindow*>(self), action) == NewWindowAnswer::Kind::allow) {
    g_object_set_data_full(G_OBJECT(view), allowed_key, g_strdup(request_uri(action)), g_free);
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

bool allowed_at_policy_decision(WebKitWebView* view, WebKitNavigationAction* action) {
  auto* allowed = static_cast<const gchar*>(g_object_get_data(G_OBJECT(view), allowed_key));
  const bool same = allowed != nullptr && g_strcmp0(allowed, request_uri(action)) == 0;
  g_object_set_data(G_OBJECT(view), allowed_key, nullptr);
  return same;
}

// The engine's request for a new web view: after an allowed policy decision,
// and directly for window.open with a user gesture (and the context menu's
// new-window items), which have no policy decision. Returning no web view
// opens nothing.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) noexcept {
  return guarded<GtkWidget*>(nullptr, [&]() -> GtkWidget* {
    if (!allowed_at_policy_decision(view, action) &&
        ask_new_window(*static_cast<WebviewWindow*>(self), action) != NewWindowAnswer::Kind::allow) {
      return nullptr;
    }
    WebKitWebView* opened = open_engine_window_of(view);
    g_signal_connect(opened, "ready-to-show", G_CALLBACK(show_toplevel), nullptr);
    return GTK_WIDGET(opened);
  });
}

}  // namespace

void connect_new_window(WebviewWindow& window) {
  g_signal_connect(window.view(), "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view(), "create", G_CALLBACK(on_create), &window);
}

}  // namespace velmora::shell::gtk
