// What the web view is answered when the program's handler for one of its
// requests cannot answer: the handler throws, there is no memory left, or
// the engine's object cannot be read. The answer is always the refusing one,
// never the engine's default, which would let the request through:
//  - a navigation is cancelled, and the page stays as it was;
//  - a new window is denied: nothing opens;
//  - a permission is denied, without a prompt;
//  - a download is cancelled, nothing is saved;
//  - an HTTP authentication challenge is cancelled, without a prompt;
//  - the page's own save ("Save as") is refused.
// Both backends carry these out in their engine's terms; this table is the
// one place that says what they are.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "shell/rules/backend.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/shell.hpp"

namespace velmora::shell {

enum class RequestKind : std::uint8_t { navigation, new_window, permission, download, authentication, page_save };

// A navigation of the page: let through, or cancelled with the page kept.
enum class NavigationAnswer : std::uint8_t { proceed, cancel };
// The page's own "Save as": left to the engine, or refused.
enum class PageSaveAnswer : std::uint8_t { engine_default, refuse };

// The refusing answer of each kind, in that kind's own answer type.
template <RequestKind kind>
struct Refusal;
template <>
struct Refusal<RequestKind::navigation> {
  static constexpr NavigationAnswer answer = NavigationAnswer::cancel;
};
template <>
struct Refusal<RequestKind::new_window> {
  static constexpr NewWindowAnswer::Kind answer = NewWindowAnswer::Kind::deny;
};
template <>
struct Refusal<RequestKind::permission> {
  static constexpr PermissionAnswer answer = PermissionAnswer::deny;
};
template <>
struct Refusal<RequestKind::download> {
  static constexpr DownloadVerdict answer = DownloadVerdict::refuse;
};
template <>
struct Refusal<RequestKind::authentication> {
  static constexpr AuthenticationAnswer answer = AuthenticationAnswer::cancel;
};
template <>
struct Refusal<RequestKind::page_save> {
  static constexpr PageSaveAnswer answer = PageSaveAnswer::refuse;
};

template <RequestKind kind>
using AnswerOf = std::remove_const_t<decltype(Refusal<kind>::answer)>;

template <RequestKind kind>
inline constexpr AnswerOf<kind> refusing_answer = Refusal<kind>::answer;

// Runs a handler's body for a request of `kind`: its answer, or the refusing
// answer when anything escapes it. For engine callbacks, which must never
// let an exception through.
template <RequestKind kind, class Body>
[[nodiscard]] AnswerOf<kind> answer_or_refuse(Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return refusing_answer<kind>;
  }
}

}  // namespace velmora::shell
