#include "shell/rules/zoom.hpp"

#include <cmath>

namespace velmora::shell {
namespace {

// Levels are compared with a margin: an engine may hand back 1/3 as
// 0.33333334 after a round trip through a float.
constexpr double same_level_margin = 1e-3;

}  // namespace

double next_zoom(double current, ZoomStep step) noexcept {
  if (step == ZoomStep::reset || !std::isfinite(current) || current <= 0) return default_zoom;
  if (step == ZoomStep::in) {
    for (const double level : zoom_levels) {
      if (level > current + same_level_margin) return level;
    }
    return zoom_levels.back();
  }
  for (auto level = zoom_levels.rbegin(); level != zoom_levels.rend(); ++level) {
    if (*level < current - same_level_margin) return *level;
  }
  return zoom_levels.front();
}

std::optional<ZoomStep> zoom_key_step(const KeyMeaning& key, std::uint8_t modifiers) noexcept {
  if ((modifiers & (Accelerator::control | Accelerator::alt | Accelerator::super)) != Accelerator::control) {
    return std::nullopt;
  }
  for (const ZoomKey& zoom : zoom_keys) {
    if (zoom.key == key) return zoom.step;
  }
  return std::nullopt;
}

std::optional<ZoomStep> WheelZoom::scroll(double delta_y) noexcept {
  if (!std::isfinite(delta_y) || delta_y == 0) return std::nullopt;
  // A turn back in the other direction starts counting afresh.
  if ((delta_y > 0) != (pending_ > 0) && pending_ != 0) pending_ = 0;
  pending_ += delta_y;
  if (std::abs(pending_) < 1) return std::nullopt;
  const ZoomStep step = pending_ < 0 ? ZoomStep::in : ZoomStep::out;
  pending_ -= pending_ < 0 ? -1 : 1;
  return step;
}

}  // namespace velmora::shell
