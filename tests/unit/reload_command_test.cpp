/*
 * Sends menu events to the main window of a recording shell and checks which shell calls follow
 * and which URL the window ends on. The fixture runs the setup hook itself, so the handler under
 * test is the one the hook installed, and then empties the call log so that expectations list only
 * what the event caused. The table covers the choice between reloading and going home; the single
 * tests cover other ids, a missing window and refused calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "shell/testing/recording_shell.hpp"
#include "velmora/config.hpp"
#include "window/main_window.hpp"

namespace velmora::window {
namespace {

using shell::testing::Op;
using shell::testing::RecordingApp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string app_origin = "https://" + std::string(APP_HOST);
// Built from the parsed URL's href, since the log holds the serialized URL, which may be spelled
// differently from APP_BASE_URL.
const std::string navigate_home = "navigate main " + url::parse(APP_BASE_URL)->href();

// The main window as the setup hook builds it, with its menu-event handler.
class ReloadCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(setup_hook(app));
    main = app.window("main");
    // A fatal failure in SetUp skips the test body, so the tests can use main without a check of
    // their own.
    ASSERT_NE(main, nullptr);
    app.calls.clear();
  }
  // Moves the window without leaving an entry in the call log, which the test with refused calls
  // relies on between its two events.
  void show(const std::string& text) {
    auto shown = url::parse(text);
    ASSERT_TRUE(shown) << text;
    main->set_url(*shown);
  }
  std::optional<url::Url> shown() {
    auto current = main->url();
    return current ? std::optional(*current) : std::nullopt;
  }

  RecordingApp app;
  shell::testing::RecordingWebview* main = nullptr;
};

struct Row {
  std::optional<std::string> shown;  // none: the web view cannot tell its URL
  bool reloads;                      // otherwise it is sent to APP_BASE_URL
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.shown.value_or("unreadable URL") << (row.reloads ? " reloads" : " goes home");
}

class ReloadDecision : public ReloadCommand, public ::testing::WithParamInterface<Row> {};

TEST_P(ReloadDecision, ReloadsAnApplicationPageAndSendsAnythingElseHome) {
  if (GetParam().shown) {
    show(*GetParam().shown);
  } else {
    main->fail_url("the engine reports no URL");
  }
  const std::optional<url::Url> before = shown();
  // shown() reads the URL through the same url() call the handler makes, so the log is emptied
  // after it. For the same reason the log is compared below before shown() is called again.
  app.calls.clear();

  app.deliver_menu_event("main", "reload");

  if (GetParam().reloads) {
    EXPECT_THAT(app.calls, ElementsAre("get_webview_window main", "url main", "reload main"));
    EXPECT_EQ(shown(), before);
  } else {
    EXPECT_THAT(app.calls, ElementsAre("get_webview_window main", "url main", navigate_home));
    EXPECT_EQ(shown(), url::parse(APP_BASE_URL).value());
  }
}

// The whole origin decides, not the path: ":443" is the default port of https and still reloads,
// while ":8443", plain http or a user name in front of the host goes home. The last row has no URL
// and takes the fail_url branch.
INSTANTIATE_TEST_SUITE_P(
    Table, ReloadDecision,
    ::testing::Values(Row{std::string(APP_BASE_URL), true}, Row{app_origin + "/deep/page?x=1#section", true},
                      Row{app_origin + ":443/a", true}, Row{"about:blank", false},
                      Row{"https://elsewhere.example/", false}, Row{"http://" + std::string(APP_HOST) + "/", false},
                      Row{"https://user@" + std::string(APP_HOST) + "/", false},
                      Row{app_origin + ":8443/", false}, Row{std::nullopt, false}));

TEST_F(ReloadCommand, AnyOtherIdChangesNothing) {
  // Ids must match exactly, in case, spaces and length. The log is not cleared between turns and
  // must stay empty, so the id is turned down before the window is even looked up.
  for (const char* id : {"Reload", "RELOAD", "reload ", " reload", "reloadx", "reloa", "", "velmora-menu-1"}) {
    app.deliver_menu_event("main", id);
    EXPECT_THAT(app.calls, IsEmpty()) << '"' << id << '"';
  }
}

// The handler looks the window up by label at each event, so a window that has gone is simply not
// found and nothing follows the lookup.
TEST_F(ReloadCommand, DoesNothingWhenTheMainWindowIsGone) {
  app.remove_window("main");
  app.deliver_menu_event("main", "reload");
  EXPECT_THAT(app.calls, ElementsAre("get_webview_window main"));
}

// The window still shows its start page at the first event, so a reload is tried; the second event
// finds a foreign page and tries to go home. Both calls are logged although they fail, and the URL
// stays where show() put it.
TEST_F(ReloadCommand, DropsARefusedReloadOrNavigationAndDecidesAfreshNextTime) {
  app.fail(Op::reload);
  app.fail(Op::navigate);
  app.deliver_menu_event("main", "reload");
  show("https://elsewhere.example/");
  app.deliver_menu_event("main", "reload");
  EXPECT_THAT(app.calls, ElementsAre("get_webview_window main", "url main", "reload main",
                                     "get_webview_window main", "url main", navigate_home));
  EXPECT_EQ(shown(), url::parse("https://elsewhere.example/").value());
}

}  // namespace
}  // namespace velmora::window
