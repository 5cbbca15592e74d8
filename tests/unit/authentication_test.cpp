#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "policy/request_policies.hpp"
#include "shell/rules/backend.hpp"
#include "shell/shell.hpp"

namespace velmora::shell {
namespace {

// The shared rule with the program's own navigation policy: the engine's
// prompt for the application's origin only.
TEST(AnswerAuthentication, EnginePromptOnlyWhereTheWindowMayNavigate) {
  using enum AuthenticationAnswer;
  struct Case {
    const char* url;  // nullptr: engine text that does not parse
    AuthenticationAnswer answer;
  };
  const Case cases[] = {
      {"https://app.velmora.ru/", engine_prompt},
      {"https://app.velmora.ru/api/login?next=/", engine_prompt},
      {"https://APP.velmora.ru:443/x", engine_prompt},
      {"http://app.velmora.ru/", cancel},            // another scheme, another origin
      {"https://app.velmora.ru:8443/", cancel},      // another port
      {"https://sso.velmora.ru/", cancel},           // a sibling host
      {"https://app.velmora.ru.evil.example/", cancel},
      {"https://user:pw@elsewhere.example/", cancel},
      {"ftp://app.velmora.ru/", cancel},
      {nullptr, cancel},
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  for (const Case& c : cases) {
    std::optional<url::Url> request;
    if (c.url != nullptr) {
      auto parsed = url::parse(c.url);
      ASSERT_TRUE(parsed) << c.url;
      request = std::move(*parsed);
    }
    EXPECT_EQ(answer_authentication(request, navigation), c.answer) << (c.url ? c.url : "(no URL)");
  }
  NavigationHandler none;
  EXPECT_EQ(answer_authentication(url::parse("https://elsewhere.example/").value(), none), engine_prompt)
      << "a window that holds no origin";
}

}  // namespace
}  // namespace velmora::shell
