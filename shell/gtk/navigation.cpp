#include "shell/gtk/navigation.hpp"

#include <string>
#include <string_view>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/new_window.hpp"
#include "shell/gtk/page_guard/protocol.hpp"
#include "shell/gtk/webview_window.hpp"

namespace velmora::shell::gtk {

namespace {

using page_guard::kAnnouncement;
using page_guard::kLetThrough;
using page_guard::kStoppedUrl;

// Schemes a frame inside an application page may show: web content and the
// page's own local content. A frame has no use for others (mailto:, file:,
// other programs' schemes), and the engine cannot load them as a page either:
// it would replace the current page with an empty one.
bool frame_content_scheme(const url::Url& target) {
  return target.scheme == "https" || target.scheme == "http" || target.scheme == "about" ||
         target.scheme == "data" || target.scheme == "blob";
}

// The decision for one navigation the engine asks about.
//
// The navigation policy speaks about the page itself. Where the engine says
// which frame a navigation targets, frames load freely and the page's own
// refused navigations are ignored: the current page stays, nothing is sent.
//
// WebKitGTK 2.50 does not say it. There a refused navigation is ignored
// when it is known to be the page's own:
//  - the page's top frame announced it (links, forms, script, anything the
//    page starts itself: see page_guard/);
//  - it is a redirect while the main frame is loading (the new page has no
//    frames yet, so the redirect is the main frame's);
//  - its scheme is one no frame could show.
// Anything else refused is most likely a frame's and is let through. The
// page guard is told first: should the request turn out to be the main
// frame's, the guard stops it in the web process before it is sent, and
// the current page stays. Without the guard the main frame's response is
// refused (decide_response), so the page still never shows it, although by
// then the request has gone out.
gboolean decide_navigation(GtkWebviewWindow& window, WebKitNavigationPolicyDecision* decision) {
  auto* policy_decision = WEBKIT_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  if (is_new_window_gesture(action)) {
    // Neither a new window nor this page: the request ends here.
    ask_new_window(window, action);
    webkit_policy_decision_ignore(policy_decision);
    return TRUE;
  }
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
    webkit_policy_decision_use(policy_decision);
    return TRUE;
  }
  MainFrameTracker& main_frame = window.main_frame();
  std::string href = target->href();
  const bool announced = scope == FrameScope::unknown && main_frame.take_announcement(href);

  if (policy(*target)) {
    webkit_policy_decision_use(policy_decision);
    return TRUE;
  }
  const bool own_redirect =
      webkit_navigation_action_is_redirect(action) != FALSE && main_frame.main_frame_provisional();
  if (scope == FrameScope::main_frame || announced || own_redirect || !frame_content_scheme(*target)) {
    webkit_policy_decision_ignore(policy_decision);
    return TRUE;
  }
  // The page guard hears of it first, so that it can stop the request if it
  // is the main frame's; the message reaches the web process before the
  // decision does.
  webkit_web_view_send_message_to_page(window.view(),
                                       webkit_user_message_new(kLetThrough, g_variant_new_string(href.c_str())),
                                       nullptr, nullptr, nullptr);
  main_frame.let_through(std::move(href));
  webkit_policy_decision_use(policy_decision);
  return TRUE;
}

// The last line for a refused target that was let through as a possible
// frame load but turned out to be the page's own.
gboolean decide_response(GtkWebviewWindow& window, WebKitResponsePolicyDecision* decision) {
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision) == FALSE) return FALSE;
  const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  auto target = url::parse(uri != nullptr ? uri : "");
  if (!target || window.main_frame().was_let_through(target->href())) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  return FALSE;  // the engine's default: show it, or download it
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) noexcept {
  auto& window = *static_cast<GtkWebviewWindow*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return guarded<gboolean>(FALSE, [&] {
        return decide_navigation(window, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      });
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return guarded<gboolean>(FALSE, [&] {
        return decide_response(window, WEBKIT_RESPONSE_POLICY_DECISION(decision));
      });
    default:
      return FALSE;
  }
}

gboolean on_user_message(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer self) noexcept {
  if (std::string_view(kAnnouncement) != webkit_user_message_get_name(message)) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
  guarded<int>(0, [&] {
    if (auto target = url::parse(g_variant_get_string(parameters, nullptr))) {
      static_cast<GtkWebviewWindow*>(self)->main_frame().announced(target->href());
    }
    return 0;
  });
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  MainFrameTracker& main_frame = static_cast<GtkWebviewWindow*>(self)->main_frame();
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      main_frame.main_frame_started();
      const gchar* uri = webkit_web_view_get_uri(view);
      auto target = url::parse(uri != nullptr ? uri : "");
      const bool stopped = guarded<bool>(false, [&] { return target && main_frame.was_let_through(target->href()); });
      if (stopped) main_frame.stopped_load_started();
      break;
    }
    case WEBKIT_LOAD_COMMITTED:
      main_frame.main_frame_settled();
      // The empty document that took the place of a stopped load: going back
      // brings the page that was there, from the back/forward cache when the
      // engine kept it there.
      if (main_frame.take_stopped_load() && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      break;
    case WEBKIT_LOAD_FINISHED:
      main_frame.main_frame_settled();
      break;
    default:
      break;
  }
}

// A navigation that the shell cancelled ends as a failed load; the engine
// would then show its error page in place of the page that was there.
gboolean on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* failing_uri, GError* error,
                        gpointer self) noexcept {
  MainFrameTracker& main_frame = static_cast<GtkWebviewWindow*>(self)->main_frame();
  main_frame.main_frame_settled();
  (void)main_frame.take_stopped_load();
  if (error == nullptr) return FALSE;
  if (error->domain == WEBKIT_POLICY_ERROR) return TRUE;
  // A request the page guard stopped (navigation.cpp's let-through case).
  if (failing_uri != nullptr && std::string_view(failing_uri) == kStoppedUrl) return TRUE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return TRUE;
  return FALSE;
}

}  // namespace

void connect_navigation(GtkWebviewWindow& window) {
  g_signal_connect(window.view(), "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view(), "user-message-received", G_CALLBACK(on_user_message), &window);
  g_signal_connect(window.view(), "load-changed", G_CALLBACK(on_load_changed), &window);
  g_signal_connect(window.view(), "load-failed", G_CALLBACK(on_load_failed), &window);
}

}  // namespace velmora::shell::gtk
