#include "shell/gtk/navigation_verdict.hpp"

#include "shell/rules/engine_url.hpp"

namespace velmora::shell::gtk {

bool frame_content_scheme(const url::Url& target) noexcept {
  return target.scheme == "https" || target.scheme == "http" || target.scheme == "about" ||
         target.scheme == "data" || target.scheme == "blob";
}

// The navigation policy speaks about the page itself. Where the engine says
// which frame a navigation targets, frames load freely and the page's own
// refused navigations are ignored: the current page stays, nothing is sent.
//
// WebKitGTK 2.50 does not say it. There a refused navigation is ignored
// when it is known to be the page's own:
//  - the page's top frame announced it (links, forms, script, anything the
//    page starts itself: see web_process/);
//  - it is a redirect while the main frame is loading (the new page has no
//    frames yet, so the redirect is the main frame's);
//  - its scheme is one no frame could show.
// Anything else refused is most likely a frame's and is let through. The
// page guard is told first: should the request turn out to be the main
// frame's, the guard stops it in the web process before it is sent, and
// the current page stays. Without the guard the main frame's response is
// refused (response_verdict), so the page still never shows it, although by
// then the request has gone out.
NavigationVerdict navigation_verdict(const NavigationFacts& facts) noexcept {
  if (facts.new_window_gesture) return NavigationVerdict::new_window;
  switch (navigation_step(facts.target_parses, facts.has_policy)) {
    case NavigationStep::cancel: return NavigationVerdict::ignore;
    case NavigationStep::engine_default: return NavigationVerdict::engine_default;
    case NavigationStep::ask_handler: break;
  }
  if (facts.scope == FrameScope::subframe) return NavigationVerdict::use;
  switch (facts.answer) {
    case PolicyAnswer::not_asked: return NavigationVerdict::ask_policy;
    case PolicyAnswer::allowed: return NavigationVerdict::use;
    case PolicyAnswer::refused: break;
  }
  const bool own_redirect = facts.redirect && facts.main_frame_provisional;
  if (facts.scope == FrameScope::main_frame || facts.announced || own_redirect || !facts.frame_content_scheme) {
    return NavigationVerdict::ignore;
  }
  return NavigationVerdict::let_through;
}

ResponseVerdict response_verdict(const ResponseFacts& facts) noexcept {
  if (!facts.main_frame_main_resource) return ResponseVerdict::engine_default;
  if (!facts.process_confirmed) return ResponseVerdict::ignore_and_end;
  // Text that is no URL is not shown, as its navigation would not have been.
  if (!facts.target_parses || facts.was_let_through) return ResponseVerdict::ignore;
  switch (facts.answer) {
    case PolicyAnswer::not_asked: return ResponseVerdict::ask_policy;
    case PolicyAnswer::refused: return ResponseVerdict::ignore;
    case PolicyAnswer::allowed: break;
  }
  return ResponseVerdict::engine_default;  // show it, or download it
}

}  // namespace velmora::shell::gtk
