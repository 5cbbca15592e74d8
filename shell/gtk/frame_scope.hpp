// Which frame a navigation is for. The navigation policy speaks only about the
// page itself (the main frame); frames inside an application page may load
// other origins. WebKitGTK tells the two apart in its navigation actions only
// in releases newer than 2.50; on 2.50 the shell combines what it can learn
// (see navigation.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velmora::shell::gtk {

enum class FrameScope : unsigned char { main_frame, subframe, unknown };

// What the engine itself says about the navigation's target frame: unknown
// when the running engine has no way to say it.
[[nodiscard]] FrameScope engine_frame_scope(WebKitNavigationAction* action) noexcept;

// Whether the running engine reports target frames in navigation actions.
[[nodiscard]] bool engine_reports_frame_scope() noexcept;

// Navigations that the page's own top frame announced before asking for them,
// kept for the navigation decisions that follow. Only a short history is
// kept: a decision follows its announcement closely.
class MainFrameHints {
 public:
  void note(std::string href);
  // Whether `href` was announced; a match is used up.
  [[nodiscard]] bool take(std::string_view href);

 private:
  static constexpr std::size_t kKept = 16;
  std::deque<std::string> announced_;
};

}  // namespace velmora::shell::gtk
