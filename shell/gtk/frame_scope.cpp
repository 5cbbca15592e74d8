#include "shell/gtk/frame_scope.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <utility>

namespace velmora::shell::gtk {

namespace {

using IsForMainFrame = gboolean (*)(WebKitNavigationAction*);

// Looked up in the running engine rather than taken from the headers, so that
// one build uses the call wherever the installed WebKitGTK offers it.
IsForMainFrame is_for_main_frame_call() noexcept {
  static const IsForMainFrame call = [] {
    void* symbol = dlsym(RTLD_DEFAULT, "webkit_navigation_action_is_for_main_frame");
    return reinterpret_cast<IsForMainFrame>(symbol);
  }();
  return call;
}

}  // namespace

bool engine_reports_frame_scope() noexcept { return is_for_main_frame_call() != nullptr; }

FrameScope engine_frame_scope(WebKitNavigationAction* action) noexcept {
  const IsForMainFrame call = is_for_main_frame_call();
  if (call == nullptr) return FrameScope::unknown;
  return call(action) != FALSE ? FrameScope::main_frame : FrameScope::subframe;
}

void MainFrameHints::note(std::string href) {
  if (announced_.size() == kKept) announced_.pop_front();
  announced_.push_back(std::move(href));
}

bool MainFrameHints::take(std::string_view href) {
  const auto found = std::find(announced_.begin(), announced_.end(), href);
  if (found == announced_.end()) return false;
  announced_.erase(found);
  return true;
}

}  // namespace velmora::shell::gtk
