#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "policy/request_policies.hpp"
#include "shell/rules/backend.hpp"
#include "shell/shell.hpp"

namespace velmora::shell {
namespace {

// The shared rule with the program's own navigation policy: a server's
// challenge gets the engine's prompt for the application's origin only, a
// proxy's always (it asks for the user's network, not for a site).
TEST(AnswerAuthentication, ServersOnTheApplicationsOriginAndEveryProxyGetThePrompt) {
  using enum AuthenticationAnswer;
  using enum Challenger;
  struct Case {
    Challenger challenger;
    const char* url;  // nullptr: engine text that does not parse
    AuthenticationAnswer answer;
  };
  const Case cases[] = {
      {server, "https://app.velmora.ru/", engine_prompt},
      {server, "https://app.velmora.ru/api/login?next=/", engine_prompt},
      {server, "https://APP.velmora.ru:443/x", engine_prompt},
      {server, "http://app.velmora.ru/", cancel},            // another scheme, another origin
      {server, "https://app.velmora.ru:8443/", cancel},      // another port
      {server, "https://sso.velmora.ru/", cancel},           // a sibling host
      {server, "https://app.velmora.ru.evil.example/", cancel},
      {server, "https://user:pw@elsewhere.example/", cancel},
      {server, "ftp://app.velmora.ru/", cancel},
      {server, nullptr, cancel},
      // The proxy stands between the program and every server.
      {proxy, "https://app.velmora.ru/", engine_prompt},
      {proxy, "https://cdn.elsewhere.example/lib.js", engine_prompt},
      {proxy, "http://proxy.corp.example:3128/", engine_prompt},
      {proxy, nullptr, engine_prompt},
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  for (const Case& c : cases) {
    std::optional<url::Url> request;
    if (c.url != nullptr) {
      auto parsed = url::parse(c.url);
      ASSERT_TRUE(parsed) << c.url;
      request = std::move(*parsed);
    }
    EXPECT_EQ(answer_authentication(c.challenger, request, navigation), c.answer)
        << (c.challenger == proxy ? "proxy " : "server ") << (c.url ? c.url : "(no URL)");
  }
  NavigationHandler none;
  EXPECT_EQ(answer_authentication(server, url::parse("https://elsewhere.example/").value(), none), engine_prompt)
      << "a window that holds no origin";
  NavigationHandler throwing = [](const url::Url&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(answer_authentication(proxy, url::parse("https://elsewhere.example/").value(), throwing), engine_prompt)
      << "a proxy's challenge does not ask the navigation handler";
}

}  // namespace
}  // namespace velmora::shell
