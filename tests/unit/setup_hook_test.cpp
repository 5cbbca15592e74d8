/*
 * Runs the setup hook against a recording shell and checks the order of its calls, the window
 * description it builds and what is left when a step fails. The successful run and the failing
 * ones share one list of expected calls: a failure at some step must leave exactly the beginning
 * of that list. Two further tests call setup_main_window with texts of their own, to reach a bad
 * base URL and a bad accelerator.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "shell/testing/recording_shell.hpp"
#include "velmora/config.hpp"
#include "window/main_window.hpp"

namespace velmora::shell::testing {
// Stands in Op's own namespace because GoogleTest finds PrintTo by argument-dependent lookup; in
// the anonymous namespace below it would not be found for an Op parameter.
void PrintTo(Op op, std::ostream* out) { *out << refusal(op); }
}  // namespace velmora::shell::testing

namespace velmora::window {
namespace {

using shell::testing::Op;
using shell::testing::RecordingApp;
using ::testing::ElementsAreArray;

// The shell calls of a complete hook, in order.
const std::vector<std::string> hook_calls = {
    "create_menu_item reload Перезагрузить enabled F5",
    "create_submenu Velmora enabled",
    "append_to_submenu Velmora reload",
    "create_menu_bar",
    "append_to_menu_bar Velmora",
    "build_window main",
};

TEST(SetupHook, MakesTheMenuAndThenBuildsTheOneWindowFromACompleteDescription) {
  RecordingApp app;
  ASSERT_TRUE(setup_hook(app));
  EXPECT_THAT(app.calls, ElementsAreArray(hook_calls));
  ASSERT_EQ(app.window_count(), 1u);
  auto* main = app.window("main");
  ASSERT_NE(main, nullptr);
  auto& description = main->description();

  EXPECT_EQ(description.start().url, *url::parse(APP_BASE_URL));
  EXPECT_EQ(description.title(), "Velmora");
  EXPECT_EQ(description.devtools(), false);
  ASSERT_TRUE(description.inner_size());
  EXPECT_EQ(description.inner_size()->width, 1200.0);
  EXPECT_EQ(description.inner_size()->height, 800.0);
  EXPECT_FALSE(description.drag_drop_handler());

  // The menu is optional, so it must be there before the next line dereferences it; the size
  // checks guard the [0] accesses in the same way.
  ASSERT_TRUE(description.menu());
  const shell::MenuBar& bar = *description.menu();
  ASSERT_EQ(bar.entries.size(), 1u);
  EXPECT_EQ(bar.entries[0].text, "Velmora");
  EXPECT_TRUE(bar.entries[0].enabled);
  ASSERT_EQ(bar.entries[0].items.size(), 1u);
  const shell::MenuItem& item = bar.entries[0].items[0];
  EXPECT_EQ(item.id, "reload");
  EXPECT_EQ(item.text, "Перезагрузить");
  EXPECT_TRUE(item.enabled);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(item.accelerator, (shell::Accelerator{0, "F5"}));
  EXPECT_TRUE(description.menu_event_handler());
}

// Each slot holds its own policy: a swapped or missing one shows here.
TEST(SetupHook, InstallsEachRequestPolicyInItsSlot) {
  RecordingApp app;
  ASSERT_TRUE(setup_hook(app));
  auto& description = app.window("main")->description();
  const url::Url home = *url::parse(APP_BASE_URL);
  const url::Url foreign = *url::parse("https://elsewhere.example/");

  // Two URLs are needed to recognise the policy: a handler that accepts everything fails on
  // foreign, and one that refuses everything fails on home. The new-window slot is asked about
  // home, which navigation accepts, so a swap of the two shows.
  ASSERT_TRUE(description.navigation_handler());
  EXPECT_TRUE(description.navigation_handler()(home));
  EXPECT_FALSE(description.navigation_handler()(foreign));
  ASSERT_TRUE(description.new_window_handler());
  EXPECT_EQ(description.new_window_handler()(home, {}).kind(), shell::NewWindowAnswer::Kind::deny);
  ASSERT_TRUE(description.permission_handler());
  EXPECT_EQ(description.permission_handler()({}, shell::PermissionKind::camera), shell::PermissionAnswer::deny);
  // Both the outer value and the handler inside it must be set, since the calls below go through
  // both.
  ASSERT_TRUE(description.download_handler() && *description.download_handler());
  std::filesystem::path destination = "/tmp/file";
  EXPECT_TRUE((*description.download_handler())({}, shell::DownloadNotice::requested(home, destination)));
  EXPECT_FALSE((*description.download_handler())({}, shell::DownloadNotice::requested(foreign, destination)));
}

// The first failing shell call ends the hook with its error; the calls after
// it are never made, and no window exists.
class SetupHookFailure : public ::testing::TestWithParam<Op> {};

TEST_P(SetupHookFailure, StopsAtTheFailingStepWithItsErrorAndLeavesNoWindow) {
  RecordingApp app;
  app.fail(GetParam());
  const auto result = setup_hook(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description, shell::testing::refusal(GetParam()));

  // The failing call is recorded as well, hence the one added: for append_to_submenu, the third
  // step with value 2, the log must hold the first three entries.
  const std::size_t made = static_cast<std::size_t>(GetParam()) + 1;  // Op follows the hook's order
  EXPECT_THAT(app.calls, ElementsAreArray(hook_calls.begin(), hook_calls.begin() + made));
  EXPECT_EQ(app.window_count(), 0u);
}

// Only the steps the hook takes belong here. Op has other values, such as reload and navigate, but
// the hook does not make those calls, so it would succeed and the test would fail.
INSTANTIATE_TEST_SUITE_P(EveryShellStep, SetupHookFailure,
                         ::testing::Values(Op::create_menu_item, Op::create_submenu, Op::append_to_submenu,
                                           Op::create_menu_bar, Op::append_to_menu_bar, Op::build_window));

TEST(SetupHook, ABaseUrlThatDoesNotParseFailsBeforeAnyMenuObjectWithTheParsersError) {
  constexpr std::string_view not_a_url = "no scheme here";
  RecordingApp app;
  // Only the base URL is replaced; the other texts keep their defaults, so the failure can come
  // from nothing else.
  const auto result = setup_main_window(app, SetupTexts{.base_url = not_a_url});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description, url::parse(not_a_url).error().reason);
  // The URL has to be parsed before the first shell call, so that a bad one leaves no half-built
  // menu behind.
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(app.window_count(), 0u);
}

// Unlike a bad base URL, a bad accelerator does not stop the start: the item is created with its
// text and enabled, and only the shortcut is absent, both in the shell call and in the window's
// menu.
TEST(SetupHook, AnAcceleratorThatDoesNotParseLeavesTheItemWithoutOneAndTheStartSucceeds) {
  RecordingApp app;
  ASSERT_TRUE(setup_main_window(app, SetupTexts{.reload_accelerator = "Hyper+F5"}));
  // Calling front() on an empty vector is undefined, so an empty log has to end the test here.
  ASSERT_FALSE(app.calls.empty());
  EXPECT_EQ(app.calls.front(), "create_menu_item reload Перезагрузить enabled no-accelerator");
  ASSERT_EQ(app.window_count(), 1u);
  EXPECT_FALSE(app.window("main")->description().menu()->entries.at(0).items.at(0).accelerator);
}

}  // namespace
}  // namespace velmora::window
