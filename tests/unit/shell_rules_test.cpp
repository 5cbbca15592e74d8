// The decisions every backend takes through the shell: the window registry,
// the guarded setup hook, the profile folder's name, the meaning of a window
// description's unset fields and the desktop's light or dark preference.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/rules/desktop_style.hpp"
#include "shell/rules/profile_folder.hpp"
#include "shell/shell.hpp"
#include "shell/testing/recording_shell.hpp"
#include "shell/rules/backend.hpp"
#include "shell/rules/window_registry.hpp"

namespace velmora::shell {
namespace {

// A minimal element type for the registry, which finds windows by label(). The view points into
// name, so it holds only while the object lives and name is unchanged.
struct Labelled {
  std::string name;
  std::string_view label() const noexcept { return name; }
};

TEST(WindowRegistry, FindsByLabelRefusesATakenOneAndForgetsAClosedWindow) {
  WindowRegistry<Labelled> windows;
  EXPECT_TRUE(windows.check_label("main"));
  // The registry takes ownership and hands back a plain pointer, the same one find() returns
  // later.
  Labelled* main = windows.add(std::make_unique<Labelled>(Labelled{"main"}));
  Labelled* other = windows.add(std::make_unique<Labelled>(Labelled{"other"}));
  EXPECT_EQ(windows.find("main"), main);
  EXPECT_EQ(windows.find("other"), other);
  EXPECT_EQ(windows.find("Main"), nullptr) << "labels are compared exactly";
  // "other" has five characters and "main" four, so only one window can match.
  EXPECT_EQ(windows.find_if([](const Labelled& w) { return w.name.size() == 5; }), other);

  const auto taken = windows.check_label("main");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().description, "a window labelled \"main\" exists already");

  EXPECT_TRUE(windows.remove(main));
  // The window behind this pointer has already been released, so remove() may compare the address
  // but must not read through it.
  EXPECT_FALSE(windows.remove(main)) << "a window is released once";
  EXPECT_EQ(windows.find("main"), nullptr);
  EXPECT_TRUE(windows.check_label("main")) << "the label of a closed window is free again";
  EXPECT_FALSE(windows.empty());
  EXPECT_TRUE(windows.remove(other));
  EXPECT_TRUE(windows.empty());
}

// The recording shell keeps its windows as the backends do: a label taken
// is refused, and a closed window's label is free again.
TEST(WindowRegistry, TheRecordingShellRefusesATakenLabelAsTheBackendsDo) {
  testing::RecordingApp app;
  const ExternalUrl start{url::parse("https://app.velmora.ru/").value()};
  ASSERT_TRUE(WebviewWindowBuilder(app, "main", start).build());
  // The same label fails at build(), not when the builder is made. The first window must survive
  // the refusal, which the count of 1 shows.
  const auto again = WebviewWindowBuilder(app, "main", start).build();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().description, "a window labelled \"main\" exists already");
  EXPECT_EQ(app.window_count(), 1u);
  app.remove_window("main");
  EXPECT_TRUE(WebviewWindowBuilder(app, "main", start).build());
}

// The four ways a hook can end: success, a returned error, a standard exception and a thrown value
// that is no exception class.
Result<void> hook_succeeds(App&) { return {}; }
Result<void> hook_fails(App&) { return fail("no window"); }
Result<void> hook_throws(App&) { throw std::runtime_error("thrown"); }
Result<void> hook_throws_other(App&) { throw 7; }

TEST(SetupHook, ItsErrorOrAnEscapingExceptionBecomesTheFailure) {
  struct Case {
    SetupHook hook;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {&hook_succeeds, std::nullopt},
      {&hook_fails, "no window"},
      {&hook_throws, "the setup hook ended with an exception"},
      {&hook_throws_other, "the setup hook ended with an exception"},
  };
  for (const auto& c : cases) {
    testing::RecordingApp app;
    // The result is the failure, so an empty one means success. A returned error keeps its own
    // text, but both throwing hooks give the same fixed text: the "thrown" of the runtime_error is
    // not passed on.
    const auto failure = call_setup_hook(c.hook, app);
    // After this check both values are present or both absent, so *c.failure can be read whenever
    // failure is set.
    ASSERT_EQ(failure.has_value(), c.failure.has_value());
    if (failure) {
      EXPECT_EQ(failure->description, *c.failure);
    }
  }
}

TEST(ProfileFolder, OnlyAPlainFolderNameOnEverySystem) {
  // The Windows rules hold on every system. A device name is refused in any case and also before a
  // dot, as in "nul.client" and "lpt9.x", but "CONSOLE" and "COM10" are merely longer names and
  // pass. Dots inside a name are fine, as in "a..b"; one at the end is not. The row with an
  // explicit length needs it: a view made from the literal alone would stop at the zero byte and
  // hold just "a".
  const std::pair<std::string_view, bool> cases[] = {
      {"ru.velmora.client", true},
      {"Velmora Client", true},
      {"клиент", true},
      {"a..b", true},
      {"CONSOLE", true},
      {"COM10", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../evil", false},
      {"a/b", false},
      {"a\\b", false},
      {"..\\evil", false},
      {"C:", false},
      {"a<b", false},
      {"a>b", false},
      {"a\"b", false},
      {"a|b", false},
      {"a?b", false},
      {"a*b", false},
      {std::string_view("a\0b", 3), false},
      {"a\tb", false},
      {"trailing.", false},
      {"trailing ", false},
      {"CON", false},
      {"con", false},
      {"nul.client", false},
      {"COM1", false},
      {"COM0", false},
      {"lpt9.x", false},
      {"AUX", false},
      {"PRN", false},
  };
  for (const auto& [name, plain] : cases) {
    // Puts the name into each failure message of this turn, since the expectations below would not
    // show which row failed.
    SCOPED_TRACE(std::string(name));
    const auto checked = check_profile_folder_name(name);
    EXPECT_EQ(checked.has_value(), plain);
    if (!checked) {
      // The error quotes the name in full, and the std::string copies it by length, so a zero byte
      // inside it is kept in the expected text too.
      EXPECT_EQ(checked.error().description,
                "the application identifier \"" + std::string(name) + "\" cannot name a profile folder");
    }
  }
}

TEST(WindowDescription, UnsetFieldsHaveTheirMeaning) {
  testing::RecordingApp app;
  const auto start = url::parse("https://app.velmora.ru/");
  ASSERT_TRUE(start);
  // Neither builder in this test is built; they only carry a description, so both can use the
  // label "main" without a clash.
  WebviewWindowBuilder unset(app, "main", ExternalUrl{*start});
  EXPECT_FALSE(unset.devtools_enabled());
  EXPECT_EQ(unset.inner_size_or_default().width, 800.0);
  EXPECT_EQ(unset.inner_size_or_default().height, 600.0);

  WebviewWindowBuilder set(app, "main", ExternalUrl{*start});
  // Each value differs from what an unset field gives: true against false, 1200 against 800 and
  // 800 against 600. A setter that lost its value would therefore show.
  set.devtools(true).inner_size(1200, 800);
  EXPECT_TRUE(set.devtools_enabled());
  EXPECT_EQ(set.inner_size_or_default().width, 1200.0);
  EXPECT_EQ(set.inner_size_or_default().height, 800.0);
}

// The portal's and GNOME's numbers, and what wins: the inverse high-contrast
// theme over everything, then the desktop's preference, then the toolkit's
// own setting when the desktop has none.
TEST(DesktopStyle, DarkFollowsTheDesktopTheInverseThemeAndOtherwiseTheToolkit) {
  EXPECT_EQ(desktop_color_scheme(0), DesktopColorScheme::no_preference);
  EXPECT_EQ(desktop_color_scheme(1), DesktopColorScheme::dark);
  EXPECT_EQ(desktop_color_scheme(2), DesktopColorScheme::light);
  EXPECT_EQ(desktop_color_scheme(3), DesktopColorScheme::no_preference) << "a value a later desktop adds";
  // The largest 32-bit value is treated like any other unknown number, so the number must not be
  // used as an unchecked index.
  EXPECT_EQ(desktop_color_scheme(0xffffffffu), DesktopColorScheme::no_preference);

  struct Case {
    DesktopColorScheme desktop;
    std::string_view theme;
    bool toolkit;
    bool dark;
  };
  constexpr DesktopColorScheme none = DesktopColorScheme::no_preference;
  constexpr DesktopColorScheme dark = DesktopColorScheme::dark;
  constexpr DesktopColorScheme light = DesktopColorScheme::light;
  // Each rule has a row that only it explains. Light with "Adwaita" and a dark toolkit gives
  // false, so the desktop beats the toolkit; light with "HighContrastInverse" gives true, so that
  // theme beats the desktop. Plain "HighContrast" has no say and leaves the desktop's choice
  // standing. The theme name is matched exactly: in lower case it counts for nothing, and the
  // toolkit's false decides.
  for (const Case& c : {Case{none, "Adwaita", false, false}, Case{none, "Adwaita", true, true},
                        Case{dark, "Adwaita", false, true}, Case{light, "Adwaita", true, false},
                        Case{light, "HighContrastInverse", false, true}, Case{none, "HighContrastInverse", false, true},
                        Case{dark, "HighContrast", false, true}, Case{light, "HighContrast", false, false},
                        Case{none, "highcontrastinverse", false, false}, Case{none, "", false, false}}) {
    EXPECT_EQ(prefers_dark(c.desktop, c.theme, c.toolkit), c.dark)
        << static_cast<int>(c.desktop) << " " << c.theme << " " << c.toolkit;
  }
}

}  // namespace
}  // namespace velmora::shell
