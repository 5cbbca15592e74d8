// What a window gives up while its page shows an element fullscreen, and
// gets back afterwards. Both backends keep to it:
// - while fullscreen, the window has no menu bar and no frame and covers its
//   whole monitor, so the page measures the whole screen; the menu's keys
//   (F5) keep working;
// - when the page, the user (Escape) or the window manager ends it, the menu
//   bar comes back and the window returns to the placement it had before:
//   position, size, maximized or not (and on Windows its style).
#pragma once

#include <optional>
#include <utility>

namespace velmora::shell {

// Holds the placement from before fullscreen. Engines and window managers
// report the end of fullscreen more than once (the page's exit, then the
// window's state change): only the first report gets the placement back.
template <class Placement>
class FullscreenKeeper {
 public:
  // True when the window is to enter fullscreen now; false when it already is
  // (the first placement is the one to return to).
  bool enter(Placement before) {
    if (saved_) return false;
    saved_.emplace(std::move(before));
    return true;
  }
  // The placement to restore, once; nothing when the window was not fullscreen.
  std::optional<Placement> leave() { return std::exchange(saved_, std::nullopt); }
  [[nodiscard]] bool active() const noexcept { return saved_.has_value(); }

 private:
  std::optional<Placement> saved_;
};

}  // namespace velmora::shell
