// Page zoom as both backends step it: the levels and limits of the system web
// view on Windows (its browser's preset zoom levels), so that Ctrl+plus,
// Ctrl+minus, Ctrl+0 and Ctrl+wheel zoom alike on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "shell/menu.hpp"
#include "shell/rules/menu_keys.hpp"

namespace velmora::shell {

// 25 % to 500 %; a level outside them is never set.
inline constexpr std::array<double, 17> zoom_levels{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                    1.25, 1.5,       1.75, 2.0,      2.5,  3.0, 4.0, 5.0};
inline constexpr double default_zoom = 1.0;

enum class ZoomStep { in, out, reset };

// The level after one step from `current`. A level between two steps moves
// to the nearer one in the step's direction; at a limit it stays there; a
// level that is no number at all goes back to the default.
[[nodiscard]] double next_zoom(double current, ZoomStep step) noexcept;

// The zoom keys, by what they mean on any keyboard: plus or equals in,
// minus out, 0 back to 100 %, on the main keys or the keypad. A keypad digit
// counts only while the keypad types digits: with NumLock off keypad 0 is
// Insert, and Ctrl+Insert is the page's (it copies).
struct ZoomKey {
  KeyMeaning key;
  ZoomStep step;
};
inline constexpr std::array<ZoomKey, 7> zoom_keys{{
    {{KeyMeaning::Kind::character, '+'}, ZoomStep::in},
    {{KeyMeaning::Kind::character, '='}, ZoomStep::in},
    {{KeyMeaning::Kind::keypad, '+'}, ZoomStep::in},
    {{KeyMeaning::Kind::character, '-'}, ZoomStep::out},
    {{KeyMeaning::Kind::keypad, '-'}, ZoomStep::out},
    {{KeyMeaning::Kind::character, '0'}, ZoomStep::reset},
    {{KeyMeaning::Kind::keypad, '0'}, ZoomStep::reset},
}};

// The step of a key pressed with `modifiers` (Accelerator::Modifier bits):
// a zoom key with Control held and neither Alt nor Super; Shift either way,
// as "+" is Shift+"=" on many layouts.
[[nodiscard]] std::optional<ZoomStep> zoom_key_step(const KeyMeaning& key, std::uint8_t modifiers) noexcept;

// Ctrl+wheel: turns scroll deltas (one unit per wheel notch, positive
// downwards, fractions from smooth scrolling) into whole zoom steps, upwards
// zooming in. Deltas that add up to less than a notch wait for more.
class WheelZoom {
 public:
  [[nodiscard]] std::optional<ZoomStep> scroll(double delta_y) noexcept;

 private:
  double pending_ = 0;
};

}  // namespace velmora::shell
