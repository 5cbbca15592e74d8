// What the registrations of the web view's handlers share, in attach() and
// the files by concern it calls (navigation, new_window, permissions,
// downloads, authentication): the first failed step, and handlers that
// answer their event with its refusal should their body throw.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>
#include <utility>

#include "shell/result.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/translate.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

// The first failed step of setting up a web view. Every setting and handler
// carries one of the window's promises (the origin held, no new window, no
// permission, no download or save elsewhere, no script bridge): a window
// without one is not made.
class FirstFailure {
 public:
  void operator()(HRESULT hr, std::string_view what, std::string_view user_reason) {
    if (FAILED(hr) && !error_) error_ = error_from(what, hr, user_reason);
  }
  [[nodiscard]] Result<void> result() && {
    if (error_) return std::unexpected(std::move(*error_));
    return {};
  }

 private:
  std::optional<Error> error_;
};

// A handler whose body, should it throw, answers its event with the refusal
// of its kind (translate.hpp) instead of leaving it to the engine.
template <class Handler, class Body>
auto refusing(Body body) {
  return Handler::make(std::move(body), [](auto*, auto* args) {
    if (args != nullptr) refuse(*args);
    return S_OK;
  });
}

// A handler that refuses every event of its kind.
template <class Handler, class Args>
auto refusing_all() {
  return refusing<Handler>([](ICoreWebView2*, Args* args) {
    refuse(*args);
    return S_OK;
  });
}

}  // namespace velmora::shell::win32
