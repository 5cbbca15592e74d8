// The verdict on one navigation the engine asks about, from what the shell
// knows of it. navigation.cpp reads the facts from the engine and carries
// the verdict out; nothing here calls the engine, so every combination of
// facts is tested without one.
#pragma once

#include <cstdint>

#include "shell/gtk/frame_scope.hpp"
#include "shell/rules/refusal.hpp"
#include "url/url.hpp"

namespace velmora::shell::gtk {

// Schemes a frame inside an application page may show: web content and the
// page's own local content. A frame has no use for others (mailto:, file:,
// other programs' schemes), and the engine cannot load them as a page either:
// it would replace the current page with an empty one.
[[nodiscard]] bool frame_content_scheme(const url::Url& target) noexcept;

enum class PolicyAnswer : std::uint8_t { not_asked, allowed, refused };

struct NavigationFacts {
  bool new_window_gesture = false;  // is_new_window_gesture (new_window.hpp)
  bool target_parses = false;       // the request's URL text parses
  bool has_policy = false;          // the window has a navigation policy
  FrameScope scope = FrameScope::unknown;
  PolicyAnswer answer = PolicyAnswer::not_asked;
  // Looked up when the policy is asked, and only where the engine does not
  // say which frame: the page's top frame announced this navigation.
  bool announced = false;
  bool redirect = false;
  bool main_frame_provisional = false;  // a main-frame load is in progress
  bool frame_content_scheme = false;    // the target's scheme is one a frame could show
};

enum class NavigationVerdict : std::uint8_t {
  new_window,      // put to the new-window policy; neither a window nor this page: ignored
  ignore,          // the current page stays, nothing is sent
  engine_default,  // a window without a navigation policy keeps no origin
  use,
  let_through,     // refused, but most likely a frame's: the page guard hears of it, then used
  ask_policy,      // the verdict needs the policy's answer (and the announcement): ask, then decide again
};

[[nodiscard]] NavigationVerdict navigation_verdict(const NavigationFacts& facts) noexcept;

// How a navigation's refusal (refusal.hpp) is carried out: ignored, nothing
// sent, the page kept.
inline constexpr NavigationVerdict refused_navigation =
    refusing_answer<RequestKind::navigation> == NavigationAnswer::cancel ? NavigationVerdict::ignore
                                                                          : NavigationVerdict::use;

// The verdict a navigation is carried out with: navigation_verdict's, with
// `ask(facts)` filling in the policy's answer (and the announcement) when
// the verdict needs it. Whatever escapes the asking (no memory for the
// URL's text, a policy that throws) gives the refusal, never the engine's
// default, which would let the request out.
template <class Ask>
[[nodiscard]] NavigationVerdict settle_navigation(NavigationFacts facts, Ask&& ask) noexcept {
  try {
    const NavigationVerdict first = navigation_verdict(facts);
    if (first != NavigationVerdict::ask_policy) return first;
    ask(facts);
    const NavigationVerdict second = navigation_verdict(facts);
    // Asked already: ask_policy again would mean the answer was left unset.
    return second == NavigationVerdict::ask_policy ? refused_navigation : second;
  } catch (...) {
    return refused_navigation;
  }
}

// The response to a main-frame request: the last line. Whatever the lists
// of let-through and announced navigations still remember (a page can make
// them forget), a main-frame response whose URL the navigation policy
// refuses is never shown, and no page is shown by a web process that has
// not said it runs confined (page_confinement.hpp).
struct ResponseFacts {
  bool main_frame_main_resource = false;
  bool target_parses = false;
  bool was_let_through = false;
  PolicyAnswer answer = PolicyAnswer::not_asked;  // the navigation policy on the response's URL
  bool process_confirmed = false;                 // the page's process reported itself confined
};
enum class ResponseVerdict : std::uint8_t {
  ignore,
  engine_default,
  ask_policy,        // a main-frame response: ask the policy, then decide again
  ignore_and_end,    // the page's process never said it runs confined: refused, and the client ends
};
[[nodiscard]] ResponseVerdict response_verdict(const ResponseFacts& facts) noexcept;

}  // namespace velmora::shell::gtk
