#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/rules/fullscreen.hpp"
#include "shell/rules/zoom.hpp"

namespace velmora::shell {
namespace {

struct Step {
  double from;
  ZoomStep step;
  double to;
};

void PrintTo(const Step& row, std::ostream* out) {
  *out << std::setprecision(10) << row.from << (row.step == ZoomStep::in ? " in" : row.step == ZoomStep::out ? " out" : " reset");
}

class NextZoom : public ::testing::TestWithParam<Step> {};

TEST_P(NextZoom, GoesToTheNextLevel) { EXPECT_DOUBLE_EQ(next_zoom(GetParam().from, GetParam().step), GetParam().to); }

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, NextZoom,
    ::testing::Values(Step{1.0, ZoomStep::in, 1.1}, Step{1.0, ZoomStep::out, 0.9}, Step{0.9, ZoomStep::out, 0.8},
                      Step{0.5, ZoomStep::out, 1.0 / 3.0}, Step{1.0 / 3.0, ZoomStep::in, 0.5},
                      // as a float hands 1/3 back
                      Step{0.33333334, ZoomStep::in, 0.5}, Step{0.33333334, ZoomStep::out, 0.25},
                      // the limits hold
                      Step{5.0, ZoomStep::in, 5.0}, Step{0.25, ZoomStep::out, 0.25},
                      Step{7.0, ZoomStep::in, 5.0}, Step{7.0, ZoomStep::out, 5.0}, Step{0.1, ZoomStep::out, 0.25},
                      Step{0.1, ZoomStep::in, 0.25},
                      // between two levels: the nearer one in the step's direction
                      Step{1.2, ZoomStep::in, 1.25}, Step{1.2, ZoomStep::out, 1.1},
                      Step{3.0, ZoomStep::reset, 1.0}, Step{not_a_number, ZoomStep::in, 1.0}, Step{-2, ZoomStep::out, 1.0},
                      Step{0, ZoomStep::in, 1.0}, Step{infinity, ZoomStep::out, 1.0}));

TEST(ZoomLevels, ClimbFromTheLowestToTheHighestThroughEveryLevel) {
  std::vector<double> seen{zoom_levels.front()};
  for (double level = zoom_levels.front(); level < zoom_levels.back();) seen.push_back(level = next_zoom(level, ZoomStep::in));
  EXPECT_EQ(seen, std::vector<double>(zoom_levels.begin(), zoom_levels.end()));
  std::vector<double> down{zoom_levels.back()};
  for (double level = zoom_levels.back(); level > zoom_levels.front();) down.push_back(level = next_zoom(level, ZoomStep::out));
  EXPECT_EQ(down, std::vector<double>(zoom_levels.rbegin(), zoom_levels.rend()));
}

// The one table both backends read their zoom keys from, with the
// modifiers each press needs.
TEST(ZoomKeys, ControlWithPlusMinusOrZeroOnTheMainKeysOrTheTypingKeypad) {
  using K = KeyMeaning::Kind;
  constexpr std::uint8_t ctrl = Accelerator::control;
  struct Case {
    KeyMeaning key;
    std::uint8_t modifiers;
    std::optional<ZoomStep> step;
  };
  const Case cases[] = {
      {{K::character, '+'}, ctrl, ZoomStep::in},
      {{K::character, '='}, ctrl, ZoomStep::in},
      {{K::character, '='}, ctrl | Accelerator::shift, ZoomStep::in},  // "+" typed with Shift
      {{K::keypad, '+'}, ctrl, ZoomStep::in},
      {{K::character, '-'}, ctrl, ZoomStep::out},
      {{K::character, '-'}, ctrl | Accelerator::shift, ZoomStep::out},
      {{K::keypad, '-'}, ctrl, ZoomStep::out},
      {{K::character, '0'}, ctrl, ZoomStep::reset},
      {{K::keypad, '0'}, ctrl, ZoomStep::reset},
      // Keypad 0 with NumLock off is Insert: Ctrl+Insert copies in the page.
      {{K::named, 0, 0, NamedKey::insert}, ctrl, std::nullopt},
      {{K::keypad, '1'}, ctrl, std::nullopt},
      {{K::character, '+'}, 0, std::nullopt},
      {{K::character, '+'}, Accelerator::shift, std::nullopt},
      {{K::character, '+'}, ctrl | Accelerator::alt, std::nullopt},  // AltGr is Ctrl+Alt
      {{K::character, '0'}, ctrl | Accelerator::super, std::nullopt},
      {{K::character, 'R'}, ctrl, std::nullopt},
      {{K::function, 0, 5}, ctrl, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zoom_key_step(c.key, c.modifiers), c.step)
        << static_cast<int>(c.key.kind) << " '" << c.key.character << "' modifiers " << int{c.modifiers};
  }
  // The accelerator notation names none of the keypad keys.
  EXPECT_EQ(key_meaning("0"), (KeyMeaning{K::character, '0'}));
}

TEST(WheelZoom, OneStepPerNotchUpZoomsIn) {
  WheelZoom wheel;
  EXPECT_EQ(wheel.scroll(-1), ZoomStep::in);
  EXPECT_EQ(wheel.scroll(1), ZoomStep::out);
  EXPECT_EQ(wheel.scroll(0), std::nullopt);
  EXPECT_EQ(wheel.scroll(not_a_number), std::nullopt);
}

TEST(WheelZoom, SmoothDeltasAddUpToNotchesAndATurnStartsAfresh) {
  WheelZoom wheel;
  std::string steps;
  for (const double delta : {-0.4, -0.4, -0.4, -0.4, -0.4, 0.6, 0.6, -0.2}) {
    if (const auto step = wheel.scroll(delta)) steps += *step == ZoomStep::in ? '+' : '-';
    else steps += '.';
  }
  // -0.4 -0.8 -1.2(+) -0.6 -1.0(+); turn: 0.6 1.2(-); turn: -0.2
  EXPECT_EQ(steps, "..+.+.-.");
}

TEST(FullscreenKeeper, RestoresTheFirstPlacementOnce) {
  FullscreenKeeper<std::string> keeper;
  EXPECT_FALSE(keeper.leave().has_value()) << "nothing to restore before fullscreen";
  EXPECT_TRUE(keeper.enter("maximized"));
  EXPECT_TRUE(keeper.active());
  EXPECT_FALSE(keeper.enter("fullscreen")) << "a second request keeps the first placement";
  EXPECT_EQ(keeper.leave(), "maximized");
  EXPECT_FALSE(keeper.active());
  EXPECT_FALSE(keeper.leave().has_value()) << "a second report of the end restores nothing";
  EXPECT_TRUE(keeper.enter("normal"));
  EXPECT_EQ(keeper.leave(), "normal");
}

}  // namespace
}  // namespace velmora::shell
