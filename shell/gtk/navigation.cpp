#include "shell/gtk/navigation.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "shell/rules/backend.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/navigation_verdict.hpp"
#include "shell/gtk/new_window.hpp"
#include "shell/gtk/web_process/protocol.hpp"
#include "shell/gtk/webview_window.hpp"

namespace velmora::shell::gtk {

namespace {

using page_guard::announcement_message;
using page_guard::let_through_message;
using page_guard::stopped_url;

const gchar* request_uri(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// Reads the facts navigation_verdict decides from and carries out its
// verdict. The announcement is looked up (and used up) and the policy asked
// only when the verdict needs them; should that fail, the navigation is
// refused (settle_navigation).
gboolean decide_navigation(WebviewWindow& window, WebKitNavigationPolicyDecision* decision) {
  auto* policy_decision = WEBKIT_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const bool new_window_gesture = is_new_window_gesture(action);
  const auto target = new_window_gesture ? std::nullopt : parse_engine_url(request_uri(action));
  NavigationHandler& policy = window.navigation_handler();
  MainFrameTracker& main_frame = window.main_frame();
  const NavigationFacts facts{
      .new_window_gesture = new_window_gesture,
      .target_parses = target.has_value(),
      .has_policy = static_cast<bool>(policy),
      .scope = engine_frame_scope(action),
      .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
      .main_frame_provisional = main_frame.main_frame_provisional(),
      .frame_content_scheme = target && frame_content_scheme(*target),
  };
  std::string href;
  const NavigationVerdict verdict = settle_navigation(facts, [&](NavigationFacts& asked) {
    href = target->href();
    asked.announced = asked.scope == FrameScope::unknown && main_frame.take_announcement(href);
    asked.answer = policy(*target) ? PolicyAnswer::allowed : PolicyAnswer::refused;
  });
  switch (verdict) {
    case NavigationVerdict::new_window:
      carry_out_new_window_gesture(window, action);
      break;
    case NavigationVerdict::engine_default:
      return FALSE;
    case NavigationVerdict::use:
      webkit_policy_decision_use(policy_decision);
      return TRUE;
    case NavigationVerdict::let_through:
      // Kept first: should there be no memory for it, nothing has been said
      // to the page guard yet and the navigation is refused below.
      main_frame.let_through(href);
      // The page guard hears of it before the decision, so that it can stop
      // the request if it is the main frame's; the message reaches the web
      // process first.
      webkit_web_view_send_message_to_page(
          window.view(), webkit_user_message_new(let_through_message, g_variant_new_string(href.c_str())), nullptr,
          nullptr, nullptr);
      webkit_policy_decision_use(policy_decision);
      return TRUE;
    case NavigationVerdict::ignore:
    case NavigationVerdict::ask_policy:  // settled already: never the verdict here
      break;
  }
  webkit_policy_decision_ignore(policy_decision);
  return TRUE;
}

gboolean decide_response(WebviewWindow& window, WebKitResponsePolicyDecision* decision) {
  ResponseFacts facts{.main_frame_main_resource =
                          webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE,
                      .process_confirmed = window.page_confinement().confirmed()};
  std::optional<url::Url> target;
  if (facts.main_frame_main_resource) {
    target = parse_engine_url(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision)));
    facts.target_parses = target.has_value();
    facts.was_let_through = target && window.main_frame().was_let_through(target->href());
  }
  ResponseVerdict verdict = response_verdict(facts);
  if (verdict == ResponseVerdict::ask_policy) {
    facts.answer = navigation_allowed(window.navigation_handler(), *target) ? PolicyAnswer::allowed
                                                                            : PolicyAnswer::refused;
    verdict = response_verdict(facts);
  }
  if (verdict == ResponseVerdict::engine_default) return FALSE;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (verdict == ResponseVerdict::ignore_and_end) window.page_confinement().end_unreported();
  return TRUE;
}

// A decision whose reading or carrying out fails is refused, as any
// refused navigation is: ignored, the page kept. Left to the engine it
// would load.
gboolean refuse(WebKitPolicyDecision* decision) noexcept {
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) noexcept {
  auto& window = *static_cast<WebviewWindow*>(self);
  try {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        return decide_navigation(window, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        return decide_response(window, WEBKIT_RESPONSE_POLICY_DECISION(decision));
      default:
        return FALSE;
    }
  } catch (...) {
    return refuse(decision);
  }
}

gboolean on_user_message(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer self) noexcept {
  if (std::string_view(announcement_message) != webkit_user_message_get_name(message)) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
  guarded<int>(0, [&] {
    if (auto target = parse_engine_url(g_variant_get_string(parameters, nullptr))) {
      static_cast<WebviewWindow*>(self)->main_frame().announced(target->href());
    }
    return 0;
  });
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  MainFrameTracker& main_frame = static_cast<WebviewWindow*>(self)->main_frame();
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      main_frame.main_frame_load_started(webkit_web_view_get_uri(view));
      break;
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
  MainFrameTracker& main_frame = static_cast<WebviewWindow*>(self)->main_frame();
  main_frame.main_frame_settled();
  (void)main_frame.take_stopped_load();
  if (error == nullptr) return FALSE;
  if (error->domain == WEBKIT_POLICY_ERROR) return TRUE;
  // A request the page guard stopped (navigation.cpp's let-through case).
  if (failing_uri != nullptr && std::string_view(failing_uri) == stopped_url) return TRUE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return TRUE;
  return FALSE;
}

}  // namespace

void connect_navigation(WebviewWindow& window) {
  g_signal_connect(window.view(), "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view(), "user-message-received", G_CALLBACK(on_user_message), &window);
  g_signal_connect(window.view(), "load-changed", G_CALLBACK(on_load_changed), &window);
  g_signal_connect(window.view(), "load-failed", G_CALLBACK(on_load_failed), &window);
}

}  // namespace velmora::shell::gtk
