#include "shell/gtk/navigation.hpp"

#include <string>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/webview_window.hpp"

namespace velmora::shell::gtk {

namespace {

gboolean decide_navigation(GtkWebviewWindow& window, WebKitNavigationPolicyDecision* decision) {
  auto* policy_decision = WEBKIT_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto target = url::parse(uri != nullptr ? uri : "");
  if (!target) {
    // A target that is no URL cannot be judged, so it is not loaded.
    webkit_policy_decision_ignore(policy_decision);
    return TRUE;
  }
  NavigationHandler& policy = window.navigation_handler();
  if (!policy) return FALSE;  // the engine's own default

  const FrameScope scope = engine_frame_scope(action);
  if (scope == FrameScope::subframe) {
    // Frames inside a page load what the page puts in them; the policy
    // speaks about the page itself.
    webkit_policy_decision_use(policy_decision);
    return TRUE;
  }
  if (policy(*target)) {
    webkit_policy_decision_use(policy_decision);
    return TRUE;
  }
  // Ignoring the action keeps the current page alive and sends nothing.
  webkit_policy_decision_ignore(policy_decision);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) noexcept {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  return guarded<gboolean>(FALSE, [&] {
    return decide_navigation(*static_cast<GtkWebviewWindow*>(self), WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  });
}

// A navigation that the shell cancelled ends as a failed load; the engine
// would then show its error page in place of the page that was there.
gboolean on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* /*failing_uri*/, GError* error,
                        gpointer /*self*/) noexcept {
  if (error == nullptr) return FALSE;
  if (error->domain == WEBKIT_POLICY_ERROR) return TRUE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return TRUE;
  return FALSE;
}

}  // namespace

void connect_navigation(GtkWebviewWindow& window) {
  g_signal_connect(window.view(), "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view(), "load-failed", G_CALLBACK(on_load_failed), &window);
}

}  // namespace velmora::shell::gtk
