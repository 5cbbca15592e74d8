// Who may ask the user for a password in the program's window: the proxy
// the system sends the application's traffic through, and the application's
// own origin. Both backends decide with this one rule; they differ only in
// what they can tell about the challenge.
//  - WebKitGTK says itself whether a challenge is its proxy's (the proxy it
//    took from the system's resolver for this very request): the backend
//    passes that, with the request's URL for a server's challenge.
//  - The Windows web view reports a proxy's challenge and a server's by one
//    event whose URI is the proxy's for the former: the backend passes that
//    URI and the proxy the system would use for the application's base URL
//    (none for a direct connection), or that the setting could not be read.
// The answer: the engine's own prompt for the system's proxy; for a server,
// the origin rule (the engine's prompt only where the window's navigation
// handler allows the URL); a cancel for anything else. A challenge whose URI
// does not parse, or that could be the proxy's only by a setting that could
// not be read, is cancelled: no site gets a password prompt by pretending to
// be the proxy.
#pragma once

#include <optional>
#include <variant>

#include "shell/rules/backend.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velmora::shell {

// The engine told the challenger apart; `request` is the URL of the request
// a server challenged (none when the engine's text did not parse).
struct ClassifiedChallenge {
  Challenger challenger;
  std::optional<url::Url> request;
};

// The system's proxy for the application's URL, as the backend read it.
struct DirectConnection {};
struct ProxySettingUnreadable {};
using SystemProxy = std::variant<DirectConnection, url::Url, ProxySettingUnreadable>;

// Only the challenge's URI is known (none when it did not parse).
struct ChallengeAtUri {
  std::optional<url::Url> uri;
  SystemProxy system_proxy;
};

using Challenge = std::variant<ClassifiedChallenge, ChallengeAtUri>;

[[nodiscard]] AuthenticationAnswer answer_challenge(const Challenge& challenge, NavigationHandler& navigation);

// Whether `challenger` is the proxy server `proxy` names: the same scheme,
// host and port (a scheme's default port written or not).
[[nodiscard]] bool is_proxy_server(const url::Url& challenger, const url::Url& proxy);

}  // namespace velmora::shell
