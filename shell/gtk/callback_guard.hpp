// Signal handlers run inside the engine's C frames, where an exception must
// never arrive: each handler body runs through `guarded`, which turns any
// escaping exception into the handler's safe answer.
#pragma once

#include <utility>

namespace velmora::shell::gtk {

template <class Result, class Body>
Result guarded(Result on_exception, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return on_exception;
  }
}

}  // namespace velmora::shell::gtk
