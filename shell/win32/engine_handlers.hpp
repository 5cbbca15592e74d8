// What the registrations of the web view's handlers share, in attach() and
// the files by concern it calls (navigation, new_window, permissions,
// downloads, authentication): the first failed step, and handlers that
// answer their event with its refusal should their body throw or fail.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>
#include <utility>

#include "shell/result.hpp"
#include "shell/win32/com.hpp"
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

// The refusal of an event (translate.hpp's refuse), and the last resort of
// the kinds that have one when the event does not take it: the web view
// stops the navigation, or the request, under way.
template <class Args>
HRESULT refuse_event(ICoreWebView2*, Args& args) {
  return refuse(args);
}

inline HRESULT refuse_event(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs& args) {
  const HRESULT refused = refuse(args);
  if (FAILED(refused) && sender != nullptr) sender->Stop();
  return refused;
}

// A document request's refusal is a response made in the web view's own
// environment.
inline HRESULT refuse_event(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs& args) {
  ComPtr<ICoreWebView2Environment> environment;
  if (auto view = ComPtr<ICoreWebView2>::share(sender).query<ICoreWebView2_2>(IID_ICoreWebView2_2)) {
    view->get_Environment(environment.put());
  }
  const HRESULT refused = refuse(args, environment.get());
  if (FAILED(refused) && sender != nullptr) sender->Stop();
  return refused;
}

// A handler whose body, should it throw or return a failed HRESULT (a call
// on the event failed), answers its event with the refusal of its kind
// instead of leaving it to the engine. It returns success only for an event
// answered: the body's answer, or the refusal once it is set.
template <class Handler, class Body>
auto refusing(Body body) {
  return Handler::make(
      [body = std::move(body)](ICoreWebView2* sender, auto* args) -> HRESULT {
        const HRESULT answered = body(sender, args);
        if (SUCCEEDED(answered) || args == nullptr) return answered;
        return refuse_event(sender, *args);
      },
      [](ICoreWebView2* sender, auto* args) -> HRESULT {
        return args != nullptr ? refuse_event(sender, *args) : E_INVALIDARG;
      });
}

// A handler that refuses every event of its kind.
template <class Handler, class Args>
auto refusing_all() {
  return refusing<Handler>([](ICoreWebView2* sender, Args* args) { return refuse_event(sender, *args); });
}

}  // namespace velmora::shell::win32
