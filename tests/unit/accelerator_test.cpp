#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "shell/menu.hpp"

namespace velmora::shell {
namespace {

struct Parsed {
  std::string_view text;
  std::uint8_t modifiers;
  std::string_view key;
};

void PrintTo(const Parsed& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class AcceleratorParses : public ::testing::TestWithParam<Parsed> {};

TEST_P(AcceleratorParses, ToModifiersAndCanonicalKey) {
  const auto accelerator = parse_accelerator(GetParam().text);
  ASSERT_TRUE(accelerator) << accelerator.error().description;
  EXPECT_EQ(accelerator->modifiers, GetParam().modifiers);
  EXPECT_EQ(accelerator->key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorParses,
    ::testing::Values(Parsed{"F5", 0, "F5"}, Parsed{"f5", 0, "F5"}, Parsed{"F1", 0, "F1"}, Parsed{"F24", 0, "F24"},
                      Parsed{"Ctrl+Shift+R", Accelerator::control | Accelerator::shift, "R"},
                      Parsed{"control+r", Accelerator::control, "R"},
                      Parsed{"CmdOrCtrl+Q", Accelerator::control, "Q"},
                      Parsed{"Alt+Super+Esc", Accelerator::alt | Accelerator::super, "Escape"},
                      Parsed{"Shift+Return", Accelerator::shift, "Enter"}, Parsed{"Ctrl+9", Accelerator::control, "9"},
                      Parsed{"Ctrl+Plus", Accelerator::control, "Plus"}, Parsed{"Ctrl+-", Accelerator::control, "-"},
                      Parsed{"ArrowUp", 0, "Up"}, Parsed{"PAGEDOWN", 0, "PageDown"}));

class AcceleratorRejects : public ::testing::TestWithParam<std::string_view> {};

TEST_P(AcceleratorRejects, WithADescription) {
  const auto accelerator = parse_accelerator(GetParam());
  ASSERT_FALSE(accelerator);
  EXPECT_FALSE(accelerator.error().description.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, AcceleratorRejects,
                         ::testing::Values("", "+", "Ctrl+", "+F5", "Ctrl++R", "Ctrl", "Ctrl+Shift", "F0", "F25",
                                           "F05", "F5x", "Ctrl+Ctrl+R", "R+Ctrl", "A+B", "Hyper+R", "Ä", " F5",
                                           "F5 "));

// Key events in the order a toolkit without a repeat flag delivers them:
// F5 (code 71) held with its repeats, another key pressed meanwhile, the
// window losing the keyboard while F5 is down.
TEST(HeldKeys, OnlyTheFirstPressOfAHeldKeyFires) {
  enum Kind { down, up, focus_lost };
  struct Event {
    Kind kind;
    std::uint32_t code;
    bool fires;  // for presses
  };
  const Event events[] = {
      {down, 71, true},  {down, 71, false}, {down, 71, false}, {down, 38, true}, {down, 71, false},
      {up, 38, false},   {down, 71, false}, {up, 71, false},   {down, 71, true}, {down, 71, false},
      {focus_lost, 0, false}, {down, 71, true}, {up, 71, false}, {up, 71, false}, {down, 71, true},
  };
  HeldKeys keys;
  int i = 0;
  for (const Event& e : events) {
    if (e.kind == down) {
      EXPECT_EQ(fires_accelerator(keys.press(e.code)), e.fires) << "event " << i;
    }
    if (e.kind == up) keys.release(e.code);
    if (e.kind == focus_lost) keys.clear();
    ++i;
  }
}

}  // namespace
}  // namespace velmora::shell
