/*
 * Asks the engine which frame a navigation targets, through a call found at run time, and keeps
 * bounded URL lists that decide_navigation, the response check and the load signals consult
 * through MainFrameTracker.
 */
#include "shell/gtk/frame_scope.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <utility>

#include "shell/rules/engine_url.hpp"
#include "shell/gtk/callback_guard.hpp"

namespace velmora::shell::gtk {

namespace {

using IsForMainFrame = gboolean (*)(WebKitNavigationAction*);

// Looked up in the running engine rather than taken from the headers, so that
// one build uses the call wherever the installed WebKitGTK offers it.
IsForMainFrame is_for_main_frame_call() noexcept {
  // Looked up once; a null result is kept too, and engine_frame_scope then answers unknown.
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

void MainFrameTracker::main_frame_load_started(const char* uri) noexcept {
  // Set outside the guard, so the load counts as provisional even when parsing its URL fails.
  main_frame_started();
  // Parsing allocates: inside the guard with the rest.
  const bool stopped = guarded<bool>(false, [&] {
    const auto target = shell::parse_engine_url(uri);
    return target && was_let_through(target->href());
  });
  if (stopped) stopped_load_started();
}

// Holds at most 32 URLs: a 33rd drops the oldest. Duplicates take a place each.
void MainFrameTracker::remember(std::deque<std::string>& list, std::string href) {
  if (list.size() == kept) list.pop_front();
  list.push_back(std::move(href));
}

void MainFrameTracker::announced(std::string href) { remember(announced_, std::move(href)); }

// Erases one match only, so a URL announced twice answers two decisions.
bool MainFrameTracker::take_announcement(std::string_view href) {
  const auto found = std::find(announced_.begin(), announced_.end(), href);
  if (found == announced_.end()) return false;
  announced_.erase(found);
  return true;
}

void MainFrameTracker::let_through(std::string href) { remember(let_through_, std::move(href)); }

// Leaves the entry in place, because both the load's start and its response ask about the same
// URL.
bool MainFrameTracker::was_let_through(std::string_view href) const {
  return std::find(let_through_.begin(), let_through_.end(), href) != let_through_.end();
}

}  // namespace velmora::shell::gtk
