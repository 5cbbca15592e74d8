#include "shell/rules/proxy_challenge.hpp"

namespace velmora::shell {
namespace {

AuthenticationAnswer origin_rule(const std::optional<url::Url>& request, NavigationHandler& navigation) {
  return request && navigation_allowed(navigation, *request) ? AuthenticationAnswer::engine_prompt
                                                             : AuthenticationAnswer::cancel;
}

struct Answer {
  NavigationHandler& navigation;

  AuthenticationAnswer operator()(const ClassifiedChallenge& c) const {
    if (c.challenger == Challenger::proxy) return AuthenticationAnswer::engine_prompt;
    return origin_rule(c.request, navigation);
  }

  AuthenticationAnswer operator()(const ChallengeAtUri& c) const {
    if (!c.uri) return AuthenticationAnswer::cancel;
    const auto* proxy = std::get_if<url::Url>(&c.system_proxy);
    if (proxy != nullptr && is_proxy_server(*c.uri, *proxy)) return AuthenticationAnswer::engine_prompt;
    // An unreadable setting makes no URI the proxy's; the application's own
    // origin is still known without it.
    return origin_rule(c.uri, navigation);
  }
};

}  // namespace

bool is_proxy_server(const url::Url& challenger, const url::Url& proxy) {
  // A URL without a host (a proxy written as "host:port" parses as a scheme
  // with an opaque path) names no server: the backend must give a full URL.
  if (!challenger.has_host() || !proxy.has_host() || proxy.host.empty()) return false;
  return challenger.scheme == proxy.scheme && challenger.host_kind == proxy.host_kind &&
         challenger.host == proxy.host && challenger.port == proxy.port;
}

AuthenticationAnswer answer_challenge(const Challenge& challenge, NavigationHandler& navigation) {
  return std::visit(Answer{navigation}, challenge);
}

}  // namespace velmora::shell
