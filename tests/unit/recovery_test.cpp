#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/rules/own_page.hpp"
#include "shell/rules/recovery.hpp"

namespace velmora::shell::recovery {
namespace {

using namespace std::chrono_literals;
using Then = LossDecision::Then;

const Clock::time_point t0 = Clock::time_point{} + 1000h;

struct LossCase {
  ProcessLoss loss;
  LossDecision with_budget;
  LossDecision budget_spent;
};

TEST(ProcessLoss, EachKindLeadsToItsAction) {
  const LossCase cases[] = {
      {ProcessLoss::page_crashed, {false, Then::load_page}, {false, Then::show_stopped_page}},
      {ProcessLoss::page_memory_limit, {false, Then::load_page}, {false, Then::show_stopped_page}},
      {ProcessLoss::page_terminated, {false, Then::load_page}, {false, Then::show_stopped_page}},
      {ProcessLoss::page_unresponsive, {false, Then::load_page}, {false, Then::show_stopped_page}},
      {ProcessLoss::browser_exited, {true, Then::load_page}, {true, Then::show_stopped_page}},
      {ProcessLoss::frame_process_exited, {false, Then::nothing}, {false, Then::nothing}},
      {ProcessLoss::auxiliary_exited, {false, Then::nothing}, {false, Then::nothing}},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.loss));
    RecoveryBudget budget;
    EXPECT_EQ(decide_process_loss(c.loss, budget, t0), c.with_budget);
    RecoveryBudget spent;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(spent.try_take(t0));
    EXPECT_EQ(decide_process_loss(c.loss, spent, t0 + 1s), c.budget_spent);
  }
}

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
  std::vector<std::pair<std::chrono::milliseconds, bool>> asks;
};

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

TEST(RetrySchedule, DoublesFromTwoSecondsUpToThirtyThenStays) {
  RetrySchedule schedule;
  const std::chrono::seconds expected[] = {2s, 4s, 8s, 16s, 30s, 30s, 30s, 30s};
  for (const auto want : expected) EXPECT_EQ(schedule.next(), want);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(schedule.next(), 30s);
  schedule.reset();
  EXPECT_EQ(schedule.attempts(), 0u);
  EXPECT_EQ(schedule.next(), 2s);
  EXPECT_EQ(schedule.next(), 4s);
}

TEST(ReloadTarget, TheLastAddressOnlyWhenThePolicyAllowsIt) {
  EXPECT_EQ(reload_target(true, true), ReloadTarget::last_address);
  EXPECT_EQ(reload_target(true, false), ReloadTarget::start_address);
  EXPECT_EQ(reload_target(false, false), ReloadTarget::start_address);
  EXPECT_EQ(reload_target(false, true), ReloadTarget::start_address);
}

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

}  // namespace
}  // namespace velmora::shell::recovery

namespace velmora::shell {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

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
    for (std::string_view fetch : {"src=", "href=", "url(", "@import", "http:", "https:", "//"}) {
      EXPECT_FALSE(contains(html, fetch)) << fetch;
    }
  }
}

TEST(OwnPage, TheProductNameCannotAddMarkup) {
  const std::string html = own_page_html(OwnPage::offline, "<script>x</script>&\"'", std::chrono::seconds(2));
  EXPECT_TRUE(contains(html, "&lt;script&gt;x&lt;/script&gt;&amp;&quot;&#39;"));
  EXPECT_FALSE(contains(html, "<script>x"));
}

// One name on both platforms: the title, else the start page's host, never
// an empty gap in "…к серверу ." .
TEST(OwnPage, TheProductIsTheTitleElseTheStartPagesHost) {
  const url::Url start = url::parse("https://app.velmora.ru:8443/inbox").value();
  struct Case {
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
    EXPECT_EQ(own_page_product(c.title, start), c.product) << (c.title ? "\"" + *c.title + "\"" : "unset");
  }
  const std::string html = own_page_html(OwnPage::offline, own_page_product("", start), std::chrono::seconds(2));
  EXPECT_TRUE(contains(html, "подключиться к серверу app.velmora.ru."));
}

TEST(OwnPage, ANegativeCountdownShowsZero) {
  const std::string html = own_page_html(OwnPage::offline, "Velmora", std::chrono::seconds(-5));
  EXPECT_TRUE(contains(html, "id=\"velmora-countdown\">0</span>"));
}

}  // namespace
}  // namespace velmora::shell
