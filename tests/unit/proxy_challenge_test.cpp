#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "policy/request_policies.hpp"
#include "shell/rules/proxy_challenge.hpp"
#include "shell/shell.hpp"

namespace velmora::shell {
namespace {

std::optional<url::Url> url_or_none(const char* text) {
  if (text == nullptr) return std::nullopt;
  auto parsed = url::parse(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The Windows side: only the challenge's URI and the system's proxy for the
// application's URL are known.
TEST(ProxyChallenge, AtUriThePromptGoesToTheSystemsProxyAndTheApplicationsOrigin) {
  using enum AuthenticationAnswer;
  struct Case {
    const char* uri;    // nullptr: the event's text did not parse
    const char* proxy;  // nullptr: a direct connection; "?": the setting could not be read
    AuthenticationAnswer answer;
  };
  const Case cases[] = {
      // The system's proxy asks: the user's own network.
      {"http://proxy.corp.example:3128/", "http://proxy.corp.example:3128", engine_prompt},
      {"http://PROXY.corp.example:3128", "http://proxy.corp.example:3128/", engine_prompt},
      {"http://proxy.corp.example/", "http://proxy.corp.example:80", engine_prompt},
      {"http://10.0.0.8:8080/", "http://10.0.0.8:8080", engine_prompt},
      {"http://[::1]:3128/", "http://[0:0::1]:3128", engine_prompt},
      // Anything else that looks like it is no proxy of the system's.
      {"http://proxy.corp.example:3129/", "http://proxy.corp.example:3128", cancel},   // another port
      {"https://proxy.corp.example:3128/", "http://proxy.corp.example:3128", cancel},  // another scheme
      {"http://proxy2.corp.example:3128/", "http://proxy.corp.example:3128", cancel},  // another host
      {"http://proxy.corp.example:3128/", nullptr, cancel},                            // no proxy in use
      {"http://proxy.corp.example:3128/", "?", cancel},                                // setting unreadable
      {"http://proxy.corp.example:3128/", "proxy.corp.example:3128", cancel},          // no host in it
      {"https://evil.example/", "http://proxy.corp.example:3128", cancel},
      {nullptr, "http://proxy.corp.example:3128", cancel},
      // The application's server keeps the origin rule, whatever the proxy.
      {"https://app.velmora.ru/api/login", "http://proxy.corp.example:3128", engine_prompt},
      {"https://app.velmora.ru/", nullptr, engine_prompt},
      {"https://app.velmora.ru/", "?", engine_prompt},
      {"https://sso.velmora.ru/", "?", cancel},
      {"http://app.velmora.ru/", "http://proxy.corp.example:3128", cancel},
      {"https://app.velmora.ru:8443/", nullptr, cancel},
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  for (const Case& c : cases) {
    SystemProxy proxy = DirectConnection{};
    if (c.proxy != nullptr && std::string(c.proxy) == "?") {
      proxy = ProxySettingUnreadable{};
    } else if (c.proxy != nullptr) {
      auto parsed = url::parse(c.proxy);
      ASSERT_TRUE(parsed) << c.proxy;
      proxy = std::move(*parsed);
    }
    EXPECT_EQ(answer_challenge(ChallengeAtUri{url_or_none(c.uri), proxy}, navigation), c.answer)
        << (c.uri ? c.uri : "(no URI)") << " with proxy " << (c.proxy ? c.proxy : "(direct)");
  }
}

// The GTK side: the engine says whether its proxy asks.
TEST(ProxyChallenge, ClassifiedByTheEngineTheProxyGetsThePromptAndServersTheOriginRule) {
  using enum AuthenticationAnswer;
  using enum Challenger;
  struct Case {
    Challenger challenger;
    const char* request;
    AuthenticationAnswer answer;
  };
  const Case cases[] = {
      {proxy, "https://app.velmora.ru/", engine_prompt},
      {proxy, nullptr, engine_prompt},  // the proxy does not depend on the request's URL
      {server, "https://app.velmora.ru/x", engine_prompt},
      {server, "https://evil.example/", cancel},
      {server, nullptr, cancel},
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  for (const Case& c : cases) {
    EXPECT_EQ(answer_challenge(ClassifiedChallenge{c.challenger, url_or_none(c.request)}, navigation), c.answer)
        << (c.challenger == proxy ? "proxy " : "server ") << (c.request ? c.request : "(no URL)");
  }
  NavigationHandler throwing = [](const url::Url&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(answer_challenge(ChallengeAtUri{url_or_none("http://proxy.corp.example:3128/"),
                                            url_or_none("http://proxy.corp.example:3128").value()},
                             throwing),
            engine_prompt)
      << "the system's proxy does not ask the navigation handler";
}

}  // namespace
}  // namespace velmora::shell
