/*
 * Checks the path of a keyboard shortcut from text to modifiers and canonical key, and from that
 * key to its meaning, then the rule that a held key fires once. Accepted and rejected texts are
 * parameterized tables, so each row runs as its own test. The other two tests loop over local
 * tables, and the last one is a single sequence whose rows depend on those before them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "shell/menu.hpp"
#include "shell/rules/menu_keys.hpp"

namespace velmora::shell {
namespace {

// One accepted text with its expected result. The views point at string literals, so rows can be
// copied freely; modifiers is a bit mask, 0 when there are none.
struct Parsed {
  std::string_view text;
  std::uint8_t modifiers;
  std::string_view key;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Parsed; without it a failing row would be printed as raw bytes.
void PrintTo(const Parsed& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class AcceleratorParses : public ::testing::TestWithParam<Parsed> {};

TEST_P(AcceleratorParses, ToModifiersAndCanonicalKey) {
  const auto accelerator = parse_accelerator(GetParam().text);
  // Stops the test here on a parse error, because the lines below dereference the result.
  ASSERT_TRUE(accelerator) << accelerator.error().description;
  EXPECT_EQ(accelerator->modifiers, GetParam().modifiers);
  EXPECT_EQ(accelerator->key, GetParam().key);
}

// The rows pin the normalization: "control+r" gives the control bit and "R", so case does not
// matter and letters come out in upper case. Aliases collapse to one name, as Return does to
// Enter. The plus key is written "Plus", since "+" separates the parts, while "-" stands for
// itself.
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

// Grouped by reason: empty parts ("Ctrl+", "Ctrl++R"), modifiers with no key, function numbers
// outside 1 to 24 or with a leading zero, a repeated modifier, a modifier after the key, two keys,
// an unknown modifier, a non-ASCII letter, and spaces that are not trimmed.
INSTANTIATE_TEST_SUITE_P(Table, AcceleratorRejects,
                         ::testing::Values("", "+", "Ctrl+", "+F5", "Ctrl++R", "Ctrl", "Ctrl+Shift", "F0", "F25",
                                           "F05", "F5x", "Ctrl+Ctrl+R", "R+Ctrl", "A+B", "Hyper+R", "Ä", " F5",
                                           "F5 "));

// The one key table the backends map from: every key the notation accepts
// has a meaning, and names that are not canonical have none.
TEST(KeyMeaning, EveryCanonicalKeyHasOne) {
  using Kind = KeyMeaning::Kind;
  struct Case {
    std::string_view text;
    std::optional<KeyMeaning> meaning;
  };
  // The initializers give the kind, the character, the function number and the named key in that
  // order, with 0 for the slots a kind does not use. "f24" parses to "F24" and so means function
  // 24.
  const Case cases[] = {
      {"A", KeyMeaning{Kind::character, 'A'}},
      {"z", KeyMeaning{Kind::character, 'Z'}},
      {"7", KeyMeaning{Kind::character, '7'}},
      {"Plus", KeyMeaning{Kind::character, '+'}},
      {"Minus", KeyMeaning{Kind::character, '-'}},
      {"Backslash", KeyMeaning{Kind::character, '\\'}},
      {"`", KeyMeaning{Kind::character, '`'}},
      {"F1", KeyMeaning{Kind::function, 0, 1}},
      {"f24", KeyMeaning{Kind::function, 0, 24}},
      {"Return", KeyMeaning{Kind::named, 0, 0, NamedKey::enter}},
      {"Esc", KeyMeaning{Kind::named, 0, 0, NamedKey::escape}},
      {"Space", KeyMeaning{Kind::named, 0, 0, NamedKey::space}},
      {"Tab", KeyMeaning{Kind::named, 0, 0, NamedKey::tab}},
      {"Backspace", KeyMeaning{Kind::named, 0, 0, NamedKey::backspace}},
      {"Del", KeyMeaning{Kind::named, 0, 0, NamedKey::delete_key}},
      {"Insert", KeyMeaning{Kind::named, 0, 0, NamedKey::insert}},
      {"Home", KeyMeaning{Kind::named, 0, 0, NamedKey::home}},
      {"End", KeyMeaning{Kind::named, 0, 0, NamedKey::end}},
      {"PageUp", KeyMeaning{Kind::named, 0, 0, NamedKey::page_up}},
      {"PageDown", KeyMeaning{Kind::named, 0, 0, NamedKey::page_down}},
      {"ArrowUp", KeyMeaning{Kind::named, 0, 0, NamedKey::up}},
      {"Down", KeyMeaning{Kind::named, 0, 0, NamedKey::down}},
      {"Left", KeyMeaning{Kind::named, 0, 0, NamedKey::left}},
      {"ArrowRight", KeyMeaning{Kind::named, 0, 0, NamedKey::right}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, since all rows share the same assertions.
    SCOPED_TRACE(std::string(c.text));
    const auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << parsed.error().description;
    // Looks up the parsed key and not the row's text: "Return" has a meaning only after the parser
    // has turned it into "Enter".
    EXPECT_EQ(key_meaning(parsed->key), c.meaning);
  }
  // Some of these, such as "a", "f5" and "Return", are good input for the parser, but the lookup
  // does no normalizing of its own and must give nothing for them.
  for (const std::string_view not_canonical : {"", "a", "f5", "F0", "F25", "Return", "NoSuchKey", "+", "AB"}) {
    EXPECT_FALSE(key_meaning(not_canonical)) << not_canonical;
  }
}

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
  // Releasing 38 leaves 71 held, so the next 71 is still a repeat. After the focus loss 71 fires
  // again though no release arrived, and a second release of 71 in a row changes nothing: the
  // press after it fires.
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
    // Forgets every held key; otherwise a key released while the window had no focus would count
    // as held and its next press would not fire.
    if (e.kind == focus_lost) keys.clear();
    ++i;
  }
}

}  // namespace
}  // namespace velmora::shell
