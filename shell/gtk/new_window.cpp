#include "shell/gtk/new_window.hpp"

#include <utility>

#include "shell/engine_url.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/webview_window.hpp"

namespace velmora::shell::gtk {

namespace {

// Asks the policy about a new window for `uri` (see answer_new_window).
NewWindowAnswer::Kind ask(GtkWebviewWindow& window, const gchar* uri) {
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

void ask_new_window(GtkWebviewWindow& window, WebKitNavigationAction* action) noexcept {
  guarded<int>(0, [&] {
    (void)ask(window, request_uri(action));
    return 0;
  });
}

namespace {

// Links and forms with a new-window target arrive here first. The shell
// never opens a second window, whatever the answer: ignoring the request
// also keeps the asking page where it is.
gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) noexcept {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  ask_new_window(*static_cast<GtkWebviewWindow*>(self),
                 webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open with a user gesture (and the context menu's new-window items)
// reach the engine's request for a new web view without a policy decision.
// Returning no web view opens nothing.
GtkWidget* on_create(WebKitWebView* /*view*/, WebKitNavigationAction* action, gpointer self) noexcept {
  ask_new_window(*static_cast<GtkWebviewWindow*>(self), action);
  return nullptr;
}

}  // namespace

void connect_new_window(GtkWebviewWindow& window) {
  g_signal_connect(window.view(), "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view(), "create", G_CALLBACK(on_create), &window);
}

}  // namespace velmora::shell::gtk
