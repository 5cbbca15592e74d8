// Which frame a navigation is for. The navigation policy speaks about the
// page itself (the main frame); frames inside an application page may load
// other origins. WebKitGTK says which frame a navigation targets only in
// releases newer than 2.50; on 2.50 the shell pieces it together from what
// the engine does tell (see navigation.cpp for how the pieces are used).
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::shell::gtk {

enum class FrameScope : unsigned char { main_frame, subframe, unknown };

// What the engine itself says about the navigation's target frame: unknown
// when the running engine has no way to say it.
[[nodiscard]] FrameScope engine_frame_scope(WebKitNavigationAction* action) noexcept;

// Whether the running engine reports target frames in navigation actions.
[[nodiscard]] bool engine_reports_frame_scope() noexcept;

// What one web view has told the shell about its main frame so far.
class MainFrameTracker {
 public:
  // The page's top frame announced a navigation it is starting (see
  // web_process/); the decision for it follows closely.
  void announced(std::string href);
  // Whether `href` was announced; a match is used up.
  [[nodiscard]] bool take_announcement(std::string_view href);

  // Between the start of a main-frame load and its commit or failure, the
  // redirects the engine asks about belong to that load: the new page has no
  // frames yet.
  void main_frame_started() noexcept { provisional_ = true; }
  // A main-frame load has started, of `uri` as the engine gives it (may be
  // null). Called from a signal handler: nothing escapes.
  void main_frame_load_started(const char* uri) noexcept;
  void main_frame_settled() noexcept { provisional_ = false; }
  // A main-frame load of a let-through URL, which the page guard stops
  // before its request is sent; the engine then commits an empty document
  // in its place, which the shell takes back.
  void stopped_load_started() noexcept { stopped_load_ = true; }
  [[nodiscard]] bool take_stopped_load() noexcept { return std::exchange(stopped_load_, false); }
  [[nodiscard]] bool main_frame_provisional() const noexcept { return provisional_; }

  // A refused target that was let through because it could be a frame's;
  // should it turn out to be the page's own, its response is refused.
  void let_through(std::string href);
  [[nodiscard]] bool was_let_through(std::string_view href) const;

 private:
  static constexpr std::size_t kept = 32;
  static void remember(std::deque<std::string>& list, std::string href);
  std::deque<std::string> announced_;
  std::deque<std::string> let_through_;
  bool provisional_ = false;
  bool stopped_load_ = false;
};

}  // namespace velmora::shell::gtk
