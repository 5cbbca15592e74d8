// The rules of the shell interface that only backends keep: the origin
// check of loads the shell starts itself, the answer to authentication, and
// the way the setup hook is run and the process ends. The program's logic
// never calls them.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/result.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velmora::shell {

// Whether a window may show `target`: its navigation handler's answer (the
// application's origin); a window without one keeps no origin. Asked for
// loads the shell starts itself (recoveries, retries) and for authentication.
[[nodiscard]] bool navigation_allowed(NavigationHandler& navigation, const url::Url& target);

// Authentication the engine asks for, decided the same way by every backend
// and not a policy of the program's own:
//  - a server's HTTP authentication (401: Basic, Digest, NTLM, Negotiate) is
//    left to the engine's own prompt only for a request the window's
//    navigation handler allows (the application's origin); for any other
//    request, and for one whose URL does not parse, it is cancelled without
//    a prompt, so no other site can ask for the user's password in the
//    program's window;
//  - a proxy's (407) is always left to the engine's prompt: it asks for the
//    password of the user's own network, set up by the user or an
//    administrator, not for anything of the page's origin, and without it the
//    program reaches no server at all. For a backend whose engine does not
//    tell a proxy's challenge from a server's, see proxy_challenge.hpp;
//  - client certificates are left to the engine and the system: whatever
//    certificate store and selection the platform offers, unchanged.
enum class AuthenticationAnswer : std::uint8_t { engine_prompt, cancel };
enum class Challenger : std::uint8_t { server, proxy };
[[nodiscard]] AuthenticationAnswer answer_authentication(Challenger challenger,
                                                         const std::optional<url::Url>& request,
                                                         NavigationHandler& navigation);

// Ends the process after a failed setup hook, with the shell's report.
[[noreturn]] void fail_setup(const Error& error);

// The one way the shell ends the process: standard output and standard error
// are flushed, then the process ends with `status` at once. The event loop
// has run and the engine's own threads may still be alive: static
// destructors and exit handlers running under them could crash or hang, so
// none run.
[[noreturn]] void end_process(int status) noexcept;

// Runs the setup hook as every backend does: its error, or an error for an
// exception that escapes it, so that a hook that throws gets the same report
// and status as one that fails.
[[nodiscard]] std::optional<Error> call_setup_hook(SetupHook hook, App& app) noexcept;

}  // namespace velmora::shell
