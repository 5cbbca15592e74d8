#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string_view>

#include "shell/rules/window_fit.hpp"

namespace velmora::shell {
namespace {

struct FitCase {
  std::string_view name;
  double scale;
  int extra_width;
  int extra_height;
  ScreenRect work;
  WindowFit fit;
};

void PrintTo(const FitCase& row, std::ostream* out) { *out << row.name; }

class FitWindow : public ::testing::TestWithParam<FitCase> {};

// The main window's 1200 × 800 on the screens it meets; the extras are a
// Windows frame with its menu bar at that scale, or GTK's menu bar.
TEST_P(FitWindow, KeepsTheSizeWhereItFitsAndCutsWhatDoesNot) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fit_window(1200, 800, c.scale, c.extra_width, c.extra_height, c.work), c.fit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitWindow,
    ::testing::Values(
        FitCase{"1080p at 100 %", 1.0, 16, 59, {0, 0, 1920, 1040}, {1200, 800, false}},
        FitCase{"exactly fits", 1.0, 16, 59, {0, 0, 1216, 859}, {1200, 800, false}},
        FitCase{"one pixel short in height", 1.0, 16, 59, {0, 0, 1216, 858}, {1200, 799, true}},
        FitCase{"1080p at 125 %", 1.25, 20, 74, {0, 0, 1920, 1030}, {1500, 956, true}},
        FitCase{"1080p at 150 %", 1.5, 24, 88, {0, 0, 1920, 1020}, {1800, 932, true}},
        FitCase{"laptop 1366 x 768 at 100 %", 1.0, 16, 59, {0, 0, 1366, 728}, {1200, 669, true}},
        FitCase{"1024 x 600 panel on the left", 1.0, 16, 59, {64, 0, 960, 600}, {944, 541, true}},
        FitCase{"GTK at scale 2 (toolkit pixels)", 1.0, 0, 27, {0, 0, 1300, 1000}, {1200, 800, false}},
        FitCase{"work area smaller than the frame", 1.0, 16, 59, {0, 0, 10, 40}, {1, 1, true}},
        FitCase{"no work area known", 1.5, 24, 88, {0, 0, 0, 0}, {1800, 1200, false}},
        FitCase{"scale not a number", std::numeric_limits<double>::quiet_NaN(), 16, 59, {0, 0, 1920, 1040},
                {1200, 800, false}}));

TEST(KeepInside, MovesTheWindowTheLeastIntoTheWorkArea) {
  const ScreenRect work{64, 0, 960, 600};
  struct Case {
    ScreenRect window;
    ScreenRect placed;
  };
  const Case cases[] = {
      {{100, 10, 800, 500}, {100, 10, 800, 500}},    // inside: stays
      {{0, 0, 800, 500}, {64, 0, 800, 500}},         // under the left panel
      {{400, 300, 800, 500}, {224, 100, 800, 500}},  // off the bottom right
      {{500, 50, 960, 600}, {64, 0, 960, 600}},      // as large as the work area
      {{500, 50, 2000, 900}, {64, 0, 2000, 900}},    // larger: its top left corner shows
  };
  for (const Case& c : cases) EXPECT_EQ(keep_inside(c.window, work), c.placed) << c.window.x << "," << c.window.y;
  EXPECT_EQ(keep_inside({5, 5, 100, 100}, {}), (ScreenRect{5, 5, 100, 100})) << "no work area known";
}

}  // namespace
}  // namespace velmora::shell
