#include "shell/rules/window_fit.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::shell {
namespace {

constexpr double largest_side = 32767;  // the largest window side both toolkits take

int device_pixels(double logical, double scale) noexcept {
  const double value = logical * scale;
  if (!std::isfinite(value) || value < 1) return 1;
  return static_cast<int>(std::lround(std::min(value, largest_side)));
}

int place(int at, int length, int start, int room) noexcept {
  if (length >= room) return start;
  return std::clamp(at, start, start + room - length);
}

}  // namespace

WindowFit fit_window(double width, double height, double scale, int extra_width, int extra_height,
                     const ScreenRect& work) noexcept {
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  WindowFit fit{device_pixels(width, scale), device_pixels(height, scale), false};
  const int room_width = std::max(1, work.width - extra_width);
  const int room_height = std::max(1, work.height - extra_height);
  // A monitor that reports no work area leaves the size as asked.
  if (work.width > 0 && fit.inner_width > room_width) {
    fit.inner_width = room_width;
    fit.cut = true;
  }
  if (work.height > 0 && fit.inner_height > room_height) {
    fit.inner_height = room_height;
    fit.cut = true;
  }
  return fit;
}

ScreenRect keep_inside(const ScreenRect& window, const ScreenRect& work) noexcept {
  if (work.width <= 0 || work.height <= 0) return window;
  return ScreenRect{place(window.x, window.width, work.x, work.width), place(window.y, window.height, work.y, work.height),
                    window.width, window.height};
}

}  // namespace velmora::shell
