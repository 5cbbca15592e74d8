#include "shell/rules/backend.hpp"

#include "shell/rules/proxy_challenge.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velmora::shell {

bool navigation_allowed(NavigationHandler& navigation, const url::Url& target) {
  return !navigation || navigation(target);
}

AuthenticationAnswer answer_authentication(Challenger challenger, const std::optional<url::Url>& request,
                                           NavigationHandler& navigation) {
  return answer_challenge(ClassifiedChallenge{challenger, request}, navigation);
}

std::optional<Error> call_setup_hook(SetupHook hook, App& app) noexcept {
  try {
    Result<void> result = hook(app);
    if (!result) return std::move(result.error());
    return std::nullopt;
  } catch (...) {
    // Out of memory, even the report's text cannot be made: the failure is
    // still reported, with an empty reason, and ends with its status.
    try {
      return Error{"the setup hook ended with an exception"};
    } catch (...) {
      return Error{};
    }
  }
}

void fail_setup(const Error& error) {
  std::fputs("Failed to setup app: error encountered during setup hook: ", stderr);
  std::fputs(error.description.c_str(), stderr);
  std::fputc('\n', stderr);
  end_process(101);
}

void end_process(int status) noexcept {
  std::fflush(nullptr);  // every open C stream: standard output and error too
  std::_Exit(status);
}

}  // namespace velmora::shell
