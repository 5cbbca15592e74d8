/*
 * Checks how the shell recovers from lost processes and failed loads, from the single rules up to
 * the controller that joins them. The rules decide what a loss or a failure leads to, how many
 * recoveries a minute may hold and how long a retry waits. The controller takes one event at a
 * time and returns a list of actions, which these tests compare but never carry out. Times are
 * passed in, so no test sleeps. The last tests read the HTML of the pages that are shown in place
 * of the application's own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/rules/own_page.hpp"
#include "shell/rules/recovery.hpp"
#include "shell/rules/recovery_controller.hpp"

namespace velmora::shell::recovery {
namespace {

using namespace std::chrono_literals;
using Then = LossDecision::Then;
using Renewal = LossDecision::Renewal;

// A fixed moment in place of the clock's present time: the tests add their offsets to it, and the
// results do not depend on when they run.
const Clock::time_point t0 = Clock::time_point{} + 1000h;

// The same loss with recoveries left and with none. In the table the renewal is equal in both
// columns: a spent budget changes what is shown afterwards, not whether the web view or the
// environment is replaced.
struct LossCase {
  ProcessLoss loss;
  LossDecision with_budget;
  LossDecision budget_spent;
};

TEST(ProcessLoss, EachKindLeadsToItsAction) {
  const LossCase cases[] = {
      {ProcessLoss::page_crashed, {Renewal::none, Then::load_page}, {Renewal::none, Then::show_stopped_page}},
      {ProcessLoss::page_memory_limit, {Renewal::none, Then::load_page}, {Renewal::none, Then::show_stopped_page}},
      {ProcessLoss::page_terminated, {Renewal::none, Then::load_page}, {Renewal::none, Then::show_stopped_page}},
      // A reload would wait behind the busy process: a new web view ends it.
      {ProcessLoss::page_unresponsive, {Renewal::web_view, Then::load_page},
       {Renewal::web_view, Then::show_stopped_page}},
      {ProcessLoss::browser_exited, {Renewal::environment, Then::load_page},
       {Renewal::environment, Then::show_stopped_page}},
      {ProcessLoss::frame_process_exited, {Renewal::none, Then::nothing}, {Renewal::none, Then::nothing}},
      {ProcessLoss::auxiliary_exited, {Renewal::none, Then::nothing}, {Renewal::none, Then::nothing}},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.loss));
    RecoveryBudget budget;
    EXPECT_EQ(decide_process_loss(c.loss, budget, t0), c.with_budget);
    RecoveryBudget spent;
    // Three takes at one moment use up the budget. The decision is asked for one second later,
    // well inside the sixty seconds in which they still count.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(spent.try_take(t0));
    EXPECT_EQ(decide_process_loss(c.loss, spent, t0 + 1s), c.budget_spent);
  }
}

// Twenty such losses fall within ten seconds. Had even one been charged to the budget, one of the
// three takes that follow at 10 s would be refused.
TEST(ProcessLoss, LossesTheEngineRecoversLeaveTheBudgetAlone) {
  RecoveryBudget budget;
  for (int i = 0; i < 10; ++i) {
    (void)decide_process_loss(ProcessLoss::auxiliary_exited, budget, t0 + std::chrono::seconds(i));
    (void)decide_process_loss(ProcessLoss::frame_process_exited, budget, t0 + std::chrono::seconds(i));
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.try_take(t0 + 10s));
}

// Times are seconds after t0 at which a recovery is asked for, and whether
// the budget allows it.
struct BudgetCase {
  const char* name;
  // The asks run in time order against one budget, so each answer depends on the takes that were
  // granted before it.
  std::vector<std::pair<std::chrono::milliseconds, bool>> asks;
};

// The sixty seconds slide with each ask and do not start on a fixed minute. A take made at 0 ms
// still counts at 59,999 ms and no longer at 60,000 ms. In the case where a refusal takes nothing,
// the takes at 0, 1 and 2 s fill the budget and 30 s is refused. At 60 s the first has left, so
// the ask is granted; had the refused one been counted, 1, 2 and 30 s would still fill the budget.
TEST(RecoveryBudget, AtMostThreeInAnySixtySeconds) {
  const BudgetCase cases[] = {
      {"fourth at once is refused", {{0ms, true}, {0ms, true}, {0ms, true}, {0ms, false}}},
      {"fourth within the minute is refused",
       {{0ms, true}, {10'000ms, true}, {20'000ms, true}, {59'999ms, false}}},
      {"the first leaves the span after sixty seconds",
       {{0ms, true}, {10'000ms, true}, {20'000ms, true}, {60'000ms, true}, {60'001ms, false}}},
      {"a refusal takes nothing",
       {{0ms, true}, {1'000ms, true}, {2'000ms, true}, {30'000ms, false}, {60'000ms, true}, {60'500ms, false},
        {61'000ms, true}}},
      {"spread out, it never runs dry",
       {{0ms, true}, {30'000ms, true}, {60'000ms, true}, {90'000ms, true}, {120'000ms, true}, {150'000ms, true}}},
      {"after a quiet minute all three are back",
       {{0ms, true}, {0ms, true}, {0ms, true}, {120'000ms, true}, {120'000ms, true}, {120'000ms, true},
        {120'000ms, false}}},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBudget budget;
    for (const auto& [at, allowed] : c.asks) {
      EXPECT_EQ(budget.try_take(t0 + at), allowed) << "at " << at.count() << " ms";
    }
  }
}

// The fifth wait would be 32 s by doubling and is cut to 30 s.
TEST(RetrySchedule, DoublesFromTwoSecondsUpToThirtyThenStays) {
  RetrySchedule schedule;
  const std::chrono::seconds expected[] = {2s, 4s, 8s, 16s, 30s, 30s, 30s, 30s};
  for (const auto want : expected) EXPECT_EQ(schedule.next(), want);
  // A long outage must not break the schedule: a wait that went on doubling behind the cap would
  // overflow long before a thousand calls.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(schedule.next(), 30s);
  // A reset clears the count of attempts as well as the wait, so the next failure starts from two
  // seconds again.
  schedule.reset();
  EXPECT_EQ(schedule.attempts(), 0u);
  EXPECT_EQ(schedule.next(), 2s);
  EXPECT_EQ(schedule.next(), 4s);
}

// Both flags must be true to return to the last address; if either is false, the start address is
// used.
TEST(ReloadTarget, TheLastAddressOnlyWhenThePolicyAllowsIt) {
  EXPECT_EQ(reload_target(true, true), ReloadTarget::last_address);
  EXPECT_EQ(reload_target(true, false), ReloadTarget::start_address);
  EXPECT_EQ(reload_target(false, false), ReloadTarget::start_address);
  EXPECT_EQ(reload_target(false, true), ReloadTarget::start_address);
}

// The address is judged before the reason: one that is not allowed stays with the engine even for
// a network or certificate failure. For an allowed address only these two reasons bring a page of
// our own, and a cancelled load does not.
TEST(LoadFailure, OwnPagesOnlyForAllowedAddressesAndTheirReasons) {
  struct Case {
    LoadFailure failure;
    bool allowed;
    FailureAction action;
  };
  const Case cases[] = {
      {LoadFailure::network, true, FailureAction::show_offline_page},
      {LoadFailure::certificate, true, FailureAction::show_insecure_page},
      {LoadFailure::cancelled, true, FailureAction::engine_default},
      {LoadFailure::other, true, FailureAction::engine_default},
      {LoadFailure::network, false, FailureAction::engine_default},
      {LoadFailure::certificate, false, FailureAction::engine_default},
      {LoadFailure::cancelled, false, FailureAction::engine_default},
      {LoadFailure::other, false, FailureAction::engine_default},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_load_failure(c.failure, c.allowed), c.action)
        << static_cast<int>(c.failure) << " allowed=" << c.allowed;
  }
}

// ---- The controller: sequences of events and the actions they bring ------------

const char* name_of(Action::Kind kind) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point to a
  // kind added later. A value outside the list falls through to the "?" below.
  switch (kind) {
    case Action::Kind::show_page: return "show_page";
    case Action::Kind::load_target: return "load_target";
    case Action::Kind::reload: return "reload";
    case Action::Kind::renew_web_view: return "renew_web_view";
    case Action::Kind::renew_environment: return "renew_environment";
    case Action::Kind::arm_timer: return "arm_timer";
    case Action::Kind::stop: return "stop";
  }
  return "?";
}

// Makes a failed comparison readable, for example "{stop, load_target}". A wait is printed only
// for the two kinds that carry one, and a page appears as its enum number.
std::string describe(const std::vector<Action>& actions) {
  std::string text = "{";
  for (const Action& a : actions) {
    // The text starts with the brace, so a length above one means that an action is already there
    // and needs a comma after it.
    if (text.size() > 1) text += ", ";
    text += name_of(a.kind);
    if (a.kind == Action::Kind::show_page) text += "(page " + std::to_string(static_cast<int>(a.page)) + ")";
    if (a.kind == Action::Kind::show_page || a.kind == Action::Kind::arm_timer) {
      text += "(" + std::to_string(a.wait.count()) + " s)";
    }
  }
  return text + "}";
}

// The wait defaults to zero because only the offline page counts down; the stopped and insecure
// pages are expected without one.
constexpr Action show(OwnPage page, std::chrono::seconds wait = 0s) {
  return {.kind = Action::Kind::show_page, .page = page, .wait = wait};
}
constexpr Action arm(std::chrono::seconds wait) { return {.kind = Action::Kind::arm_timer, .wait = wait}; }
constexpr Action load{Action::Kind::load_target};
constexpr Action reload{Action::Kind::reload};
constexpr Action stop{Action::Kind::stop};
constexpr Action renew_view{Action::Kind::renew_web_view};
constexpr Action renew_environment{Action::Kind::renew_environment};

// The second argument says that the policy allows the address. With false the same network failure
// is left to the engine and brings no action.
constexpr Event offline = Event::failed(LoadFailure::network, true);
constexpr Event succeeded = Event::of(Event::Kind::load_succeeded);
constexpr Event timer = Event::of(Event::Kind::timer_fired);
constexpr Event network_back = Event::of(Event::Kind::network_back);
constexpr Event closing = Event::of(Event::Kind::window_closing);
constexpr Event renewal_failed = Event::of(Event::Kind::renewal_failed);
// Asks for the last address, which the controller answers with a reload while the page is still in
// place, and with load_target when a page of ours stands there.
constexpr Event crashed = Event::lost(ProcessLoss::page_crashed, ReloadTarget::last_address);

// A step's actions must match in order and number, so an empty list claims that the event changes
// nothing visible.
struct Step {
  Event event;
  std::vector<Action> actions;
  // Only the budget looks at the time, so sequences with at most one loss to pay for can leave it
  // at zero.
  std::chrono::seconds at = 0s;  // after t0, for the budget
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// The stop action appears only while a timer is armed: a success right after an offline failure
// brings it, a success after the timer has fired does not. Where it appears it comes first, before
// a load or a page, so that an old timer cannot fire into the new state. Event::retry(true)
// differs from Event::retry() in that it brings no load_target, yet both start the waits again
// from 2 s.
TEST(Controller, SequencesOfEventsGiveTheirActions) {
  // The budget sequence in numbers: recoveries at 0, 10 and 20 s use up the three, so the crashes
  // at 30 and 33 s show the stopped page, and the user's retry at 32 s is not charged. At 61 s the
  // first take has expired and the crash is answered with a load, because the stopped page stands
  // there. The success at 62 s removes that page. At 71 s the take made at 10 s has expired too,
  // and the crash brings a plain reload.
  const Sequence sequences[] = {
      {"each failed try waits longer: 2, 4, 8, 16, 30, 30 s",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 4s), arm(4s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 8s), arm(8s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 16s), arm(16s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 30s), arm(30s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 30s), arm(30s)}}}},
      {"a page that came (an HTTP error answer too) ends the retries; the next failure waits 2 s",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 4s), arm(4s)}},
        {timer, {load}},
        {succeeded, {}},
        {timer, {}},
        {network_back, {}},
        {offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {succeeded, {stop}},
        {timer, {}}}},
      {"network back with the timer armed: a try at once, the schedule afresh",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 4s), arm(4s)}},
        {network_back, {stop, load}},
        {offline, {show(OwnPage::offline, 2s), arm(2s)}}}},
      {"network back while a try is under way: a new try at once, not after it",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 4s), arm(4s)}},
        {timer, {load}},
        {network_back, {load}},
        {offline, {show(OwnPage::offline, 2s), arm(2s)}}}},
      {"network back with nothing to retry changes nothing",
       {{network_back, {}},
        {Event::failed(LoadFailure::certificate, true), {show(OwnPage::insecure)}},
        {network_back, {}},
        {timer, {}}}},
      {"a certificate failure ends the retries; only the user tries again",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {Event::failed(LoadFailure::certificate, true), {stop, show(OwnPage::insecure)}},
        {timer, {}},
        {network_back, {}},
        {Event::retry(), {load}},
        {Event::failed(LoadFailure::certificate, true), {show(OwnPage::insecure)}}}},
      {"the user's retry: at once, and a failure then waits 2 s",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {timer, {load}},
        {offline, {show(OwnPage::offline, 4s), arm(4s)}},
        {Event::retry(), {stop, load}},
        {offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {Event::retry(true), {stop}},
        {offline, {show(OwnPage::offline, 2s), arm(2s)}}}},
      {"a reload with no page of ours is the engine's own",
       {{Event::retry(), {}}, {Event::retry(true), {}}}},
      {"a cancelled load leaves the retries; any other failure ends them",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {Event::failed(LoadFailure::cancelled, true), {}},
        {Event::failed(LoadFailure::other, true), {stop}},
        {timer, {}},
        {network_back, {}},
        {Event::retry(), {}}}},
      {"failures of addresses the policy refuses are the engine's",
       {{Event::failed(LoadFailure::network, false), {}},
        {Event::failed(LoadFailure::certificate, false), {}},
        {timer, {}}}},
      {"a lost page is reloaded in its place, or its address loaded when a page of ours stands for it",
       {{crashed, {reload}, 0s},
        {Event::lost(ProcessLoss::page_memory_limit, ReloadTarget::start_address), {load}, 1s},
        {offline, {show(OwnPage::offline, 2s), arm(2s)}, 2s},
        {Event::lost(ProcessLoss::page_terminated, ReloadTarget::last_address), {stop, load}, 3s}}},
      {"three recoveries a minute, then the stopped page; the user's retry does not refill the budget",
       {{crashed, {reload}, 0s},
        {crashed, {reload}, 10s},
        {crashed, {reload}, 20s},
        {crashed, {show(OwnPage::stopped)}, 30s},
        {timer, {}, 31s},
        {network_back, {}, 31s},
        {Event::retry(), {load}, 32s},
        {crashed, {show(OwnPage::stopped)}, 33s},
        {crashed, {load}, 61s},
        {succeeded, {}, 62s},
        {crashed, {reload}, 71s}}},
      {"processes the engine restarts itself take nothing and stop nothing",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {Event::lost(ProcessLoss::frame_process_exited, ReloadTarget::last_address), {}},
        {Event::lost(ProcessLoss::auxiliary_exited, ReloadTarget::last_address), {}},
        {timer, {load}}}},
      {"an unresponsive page gets a new web view, a lost browser a new environment",
       {{Event::lost(ProcessLoss::page_unresponsive, ReloadTarget::last_address), {renew_view, load}, 0s},
        {Event::lost(ProcessLoss::browser_exited, ReloadTarget::last_address), {renew_environment, load}, 1s},
        {Event::lost(ProcessLoss::page_unresponsive, ReloadTarget::last_address), {renew_view, load}, 2s},
        {Event::lost(ProcessLoss::page_unresponsive, ReloadTarget::last_address),
         {renew_view, show(OwnPage::stopped)}, 3s},
        {Event::lost(ProcessLoss::browser_exited, ReloadTarget::start_address),
         {renew_environment, show(OwnPage::stopped)}, 4s}}},
      {"a renewal that failed leaves no page; the user's retry renews the environment and loads",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {Event::lost(ProcessLoss::browser_exited, ReloadTarget::last_address), {stop, renew_environment, load}},
        {renewal_failed, {}},
        {timer, {}},
        {network_back, {}},
        {Event::retry(), {renew_environment, load}},
        {renewal_failed, {}},
        {Event::retry(), {renew_environment, load}},
        {succeeded, {}},
        {Event::retry(), {}}}},
      {"closing: the timer goes and nothing follows",
       {{offline, {show(OwnPage::offline, 2s), arm(2s)}},
        {closing, {stop}},
        {timer, {}},
        {network_back, {}},
        {offline, {}},
        {crashed, {}},
        {Event::retry(), {}},
        {closing, {}}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // One controller lasts for the whole sequence, since its page, timer, schedule and budget
    // carry over from step to step. The next sequence starts with a new one.
    Controller controller;
    int n = 0;
    for (const Step& step : sequence.steps) {
      const Actions got = controller.handle(step.event, t0 + step.at);
      // Copied into a vector so that it can be compared with the expected list and printed by
      // describe.
      const std::vector<Action> actions(got.begin(), got.end());
      EXPECT_EQ(actions, step.actions) << "step " << n << ": got " << describe(actions) << ", want "
                                       << describe(step.actions);
      ++n;
    }
  }
}

// Follows who must answer a reload. It is the engine's until a page of ours stands in the window,
// then the controller's until a load succeeds.
TEST(Controller, WhoseReloadItIs) {
  Controller controller;
  EXPECT_FALSE(controller.owns_reload());
  (void)controller.handle(offline, t0);
  EXPECT_TRUE(controller.owns_reload());
  EXPECT_TRUE(controller.showing(OwnPage::offline));
  EXPECT_TRUE(controller.timer_armed());
  (void)controller.handle(timer, t0);
  EXPECT_TRUE(controller.showing(OwnPage::offline)) << "the page stands until its try ends";
  // Firing uses the timer up: the page still stands, but nothing is armed until the try fails and
  // arms it again.
  EXPECT_FALSE(controller.timer_armed());
  (void)controller.handle(succeeded, t0);
  EXPECT_FALSE(controller.owns_reload());
  (void)controller.handle(Event::lost(ProcessLoss::browser_exited, ReloadTarget::last_address), t0);
  (void)controller.handle(renewal_failed, t0);
  EXPECT_TRUE(controller.lost());
  // A failed renewal leaves neither the application's page nor one of ours. The reload still
  // belongs to the controller, because only its retry, which renews the environment first, can
  // bring a page back.
  EXPECT_TRUE(controller.owns_reload());
  EXPECT_FALSE(controller.showing());
}

}  // namespace
}  // namespace velmora::shell::recovery

namespace velmora::shell {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Eight seconds are passed for each page, so a countdown missing from the stopped and insecure
// pages is due to the kind of page and not to a zero wait.
TEST(OwnPage, EachPageSaysWhatHappenedInRussianWithARetryButton) {
  struct Case {
    OwnPage page;
    std::string_view heading;
    bool countdown;
  };
  const Case cases[] = {
      {OwnPage::offline, "<h1>Нет связи с сервером Velmora</h1>", true},
      {OwnPage::stopped, "<h1>Страница неожиданно остановилась</h1>", false},
      {OwnPage::insecure, "<h1>Соединение не защищено</h1>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const std::string html = own_page_html(c.page, "Velmora", std::chrono::seconds(8));
    EXPECT_TRUE(contains(html, "<html lang=\"ru\">"));
    EXPECT_TRUE(contains(html, c.heading));
    EXPECT_TRUE(contains(html, ">Повторить</button>"));
    // A new load of the address, not location.reload(): the engine reloads
    // a page shown in place of a failed load as that page itself (WebKitGTK
    // 2.50 then shows an empty document and sends nothing).
    EXPECT_TRUE(contains(html, "location.replace(location.href)"));
    EXPECT_TRUE(contains(html, "Velmora"));
    EXPECT_EQ(contains(html, "id=\"velmora-countdown\">8</span>"), c.countdown);
    // Nothing comes from the network: a policy that forbids it, and no
    // address to fetch in the page.
    EXPECT_TRUE(contains(html, "default-src 'none'"));
    // The search is for plain text anywhere in the page, scripts included. A "//" comment in a
    // script would therefore fail it, while location.href passes because no equals sign follows
    // it.
    for (std::string_view fetch : {"src=", "href=", "url(", "@import", "http:", "https:", "//"}) {
      EXPECT_FALSE(contains(html, fetch)) << fetch;
    }
  }
}

// Each special character must be escaped exactly once. Replacing the ampersand after the others
// would turn "&lt;" into "&amp;lt;" and miss the expected text.
TEST(OwnPage, TheProductNameCannotAddMarkup) {
  const std::string html = own_page_html(OwnPage::offline, "<script>x</script>&\"'", std::chrono::seconds(2));
  EXPECT_TRUE(contains(html, "&lt;script&gt;x&lt;/script&gt;&amp;&quot;&#39;"));
  // The escaped form above could stand beside a raw one if the name is used in several places;
  // this line rules out a raw copy.
  EXPECT_FALSE(contains(html, "<script>x"));
}

// One name on both platforms: the title, else the start page's host, never
// an empty gap in "…к серверу ." .
TEST(OwnPage, TheProductIsTheTitleElseTheStartPagesHost) {
  // The port is there on purpose: the name taken from this address is the host alone, without
  // 8443.
  const url::Url start = url::parse("https://app.velmora.ru:8443/inbox").value();
  struct Case {
    // Unset and empty are separate inputs with the same result, the host. Two spaces are not empty
    // and are kept as they are.
    std::optional<std::string> title;
    const char* product;
  };
  const Case cases[] = {
      {"Velmora", "Velmora"},
      {"  ", "  "},  // a title of its own, however plain
      {"", "app.velmora.ru"},
      {std::nullopt, "app.velmora.ru"},
  };
  for (const Case& c : cases) {
    // The quotes in the message tell a title of spaces from one that is not set.
    EXPECT_EQ(own_page_product(c.title, start), c.product) << (c.title ? "\"" + *c.title + "\"" : "unset");
  }
  // Passes the chosen name on to the page, to show that an empty title leaves no gap in the
  // finished sentence.
  const std::string html = own_page_html(OwnPage::offline, own_page_product("", start), std::chrono::seconds(2));
  EXPECT_TRUE(contains(html, "подключиться к серверу app.velmora.ru."));
}

// A wait that has already run out can be negative; -5 s must be shown as 0, not as a minus sign in
// the countdown.
TEST(OwnPage, ANegativeCountdownShowsZero) {
  const std::string html = own_page_html(OwnPage::offline, "Velmora", std::chrono::seconds(-5));
  EXPECT_TRUE(contains(html, "id=\"velmora-countdown\">0</span>"));
}

}  // namespace
}  // namespace velmora::shell
