// The GTK backend's verdict on a navigation, for every combination of what
// the shell knows of it; the main-frame bookkeeping of a starting load and the
// page guard's let-through list when memory runs out inside the engine's
// signal handlers, and the setup hook that the ready event's handler runs.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/navigation_verdict.hpp"
#include "shell/rules/backend.hpp"
#include "shell/gtk/web_process/let_through_list.hpp"
#include "shell/shell.hpp"
#include "tests/support/failing_allocator.hpp"

namespace {

namespace gtk = velmora::shell::gtk;
using gtk::FrameScope;
using gtk::NavigationFacts;
using gtk::NavigationVerdict;
using gtk::PolicyAnswer;
using velmora::test_support::refuse_memory;
using velmora::test_support::refused_allocations;

// ---- The navigation verdict ---------------------------------------------------

// Each verdict's condition on its own, as the rules say it; for any facts
// exactly one holds.
bool reaches_policy(const NavigationFacts& f) {
  // A load known to be a frame's is left out here because the policy does not judge it. Its answer
  // field then has no effect, and the rule for `use` takes it instead.
  return !f.new_window_gesture && f.target_parses && f.has_policy && f.scope != FrameScope::subframe;
}
// Splits the refused loads between `ignore` and `let_through`, the two rules that consult it. A
// refused load counts as the window's own when the engine says so, the page announced it, it
// redirects a main-frame load under way, or its scheme is one no frame can show. For example, an
// unannounced https redirect in an unknown frame with no provisional load meets none of these and
// is let through.
bool known_own(const NavigationFacts& f) {
  return f.scope == FrameScope::main_frame || f.announced || (f.redirect && f.main_frame_provisional) ||
         !f.frame_content_scheme;
}

// Pairs a verdict with the full condition for it. The lambdas in the table capture nothing, so
// they convert to plain function pointers.
struct Rule {
  NavigationVerdict verdict;
  bool (*holds)(const NavigationFacts&);
};
// The table has no precedence: every row spells out what excludes the others, such as the missing
// gesture. A new row must do the same, or two rules hold for one set of facts and the count in the
// test below becomes 2.
const Rule rules[] = {
    {NavigationVerdict::new_window, [](const NavigationFacts& f) { return f.new_window_gesture; }},
    {NavigationVerdict::engine_default,
     [](const NavigationFacts& f) { return !f.new_window_gesture && f.target_parses && !f.has_policy; }},
    {NavigationVerdict::ask_policy,
     [](const NavigationFacts& f) { return reaches_policy(f) && f.answer == PolicyAnswer::not_asked; }},
    {NavigationVerdict::use,
     [](const NavigationFacts& f) {
       // Written without reaches_policy, which rejects subframes. A subframe gets `use` with any
       // answer, even refused or not_asked, while other scopes need an allowed answer.
       return !f.new_window_gesture && f.target_parses && f.has_policy &&
              (f.scope == FrameScope::subframe || f.answer == PolicyAnswer::allowed);
     }},
    {NavigationVerdict::let_through,
     [](const NavigationFacts& f) { return reaches_policy(f) && f.answer == PolicyAnswer::refused && !known_own(f); }},
    {NavigationVerdict::ignore,
     [](const NavigationFacts& f) {
       // Two separate ways to be ignored. Text that does not parse is ignored whether or not there
       // is a policy; that cannot clash with the engine_default row, which requires a target that
       // parses.
       return !f.new_window_gesture &&
              (!f.target_parses || (reaches_policy(f) && f.answer == PolicyAnswer::refused && known_own(f)));
     }},
};

// Spells out one combination for a failure message, since a bare mismatch among more than a
// thousand cases would not tell which facts caused it.
std::string describe(const NavigationFacts& f) {
  // Both name tables are indexed by the enumerator's numeric value, so their order must follow the
  // enum declarations. A value past the third makes at() throw instead of reading beyond the
  // array.
  static constexpr std::array<const char*, 3> scopes{"main_frame", "subframe", "unknown"};
  static constexpr std::array<const char*, 3> answers{"not_asked", "allowed", "refused"};
  return std::string("gesture=") + (f.new_window_gesture ? "1" : "0") + " parses=" + (f.target_parses ? "1" : "0") +
         " policy=" + (f.has_policy ? "1" : "0") + " scope=" + scopes.at(static_cast<std::size_t>(f.scope)) +
         " answer=" + answers.at(static_cast<std::size_t>(f.answer)) + " announced=" + (f.announced ? "1" : "0") +
         " redirect=" + (f.redirect ? "1" : "0") + " provisional=" + (f.main_frame_provisional ? "1" : "0") +
         " frame_scheme=" + (f.frame_content_scheme ? "1" : "0");
}

// Compares the function with the independent rule table over the whole input space. The table is
// checked first, for exactly one matching rule, and only then used as the expected value.
TEST(GtkNavigationVerdict, EveryCombinationOfFactsFollowsTheRules) {
  int combinations = 0;
  // One counter per verdict, indexed by the verdict's numeric value. A verdict numbered 6 or
  // higher would make at() throw and fail the test, so the size has to grow with the enum.
  std::array<int, 6> seen{};
  for (const bool gesture : {false, true})
    for (const bool parses : {false, true})
      for (const bool policy : {false, true})
        for (const FrameScope scope : {FrameScope::main_frame, FrameScope::subframe, FrameScope::unknown})
          for (const PolicyAnswer answer : {PolicyAnswer::not_asked, PolicyAnswer::allowed, PolicyAnswer::refused})
            for (const bool announced : {false, true})
              for (const bool redirect : {false, true})
                for (const bool provisional : {false, true})
                  for (const bool frame_scheme : {false, true}) {
                    // Positional initialisation: the values must stand in the member order of
                    // NavigationFacts. Two swapped bools would still compile and quietly test
                    // other facts than the loops name.
                    const NavigationFacts facts{gesture, parses,   policy,      scope,       answer,
                                                announced, redirect, provisional, frame_scheme};
                    ++combinations;
                    int holding = 0;
                    // The starting value is only a placeholder. The assertion on `holding`
                    // guarantees that a matching rule has overwritten it before it is compared.
                    NavigationVerdict expected{};
                    for (const Rule& rule : rules) {
                      if (rule.holds(facts)) {
                        ++holding;
                        expected = rule.verdict;
                      }
                    }
                    // Stops the test at the first combination matched by no rule or by several,
                    // because `expected` would then mean nothing. This tests the table, not
                    // navigation_verdict.
                    ASSERT_EQ(holding, 1) << describe(facts);
                    const NavigationVerdict verdict = gtk::navigation_verdict(facts);
                    // Unlike the assertion above, a mismatch here does not stop the loops, so one
                    // run lists every combination that differs.
                    EXPECT_EQ(verdict, expected) << describe(facts);
                    ++seen.at(static_cast<std::size_t>(verdict));
                  }
  // Guards the loops themselves: 8 combinations of the first three flags, 9 of scope and answer
  // and 16 of the last four flags make 1152. Dropping a value from a loop shows up here.
  EXPECT_EQ(combinations, 2 * 2 * 2 * 3 * 3 * 2 * 2 * 2 * 2);
  // Each of the six verdicts must have come up at least once, so no counter may stay at zero.
  for (const int count : seen) EXPECT_GT(count, 0);
}

// Once the policy has answered, the verdict never asks again: the engine
// glue asks at most once.
TEST(GtkNavigationVerdict, AnAnsweredPolicyIsNeverAskedAgain) {
  // not_asked is missing from the inner loop on purpose of the rule: it is the one answer for
  // which ask_policy is correct.
  for (const FrameScope scope : {FrameScope::main_frame, FrameScope::subframe, FrameScope::unknown})
    for (const PolicyAnswer answer : {PolicyAnswer::allowed, PolicyAnswer::refused}) {
      const NavigationFacts facts{.target_parses = true, .has_policy = true, .scope = scope, .answer = answer};
      EXPECT_NE(gtk::navigation_verdict(facts), NavigationVerdict::ask_policy) << describe(facts);
    }
}

// One row of the readable table below. The target is kept as text and parsed in the test, so the
// scheme's influence comes from a real URL and not from a hand-set flag.
struct NamedCase {
  const char* name;
  const char* target;
  FrameScope scope;
  PolicyAnswer answer;
  bool announced;
  bool redirect;
  bool provisional;
  NavigationVerdict verdict;
};

// Concrete navigations for the rules that the exhaustive test covers only in the abstract,
// followed by the checks that come before the policy.
TEST(GtkNavigationVerdict, TheCasesThatMatter) {
  using enum NavigationVerdict;
  constexpr FrameScope unknown = FrameScope::unknown;
  constexpr PolicyAnswer refused = PolicyAnswer::refused;
  // The three bools in a row are announced, redirect and provisional, in that order. The two
  // refused redirects differ only in the last one: with a main-frame load under way the redirect
  // belongs to it and is ignored, without one it may be a frame's and is let through.
  const NamedCase cases[] = {
      {"a foreign link the page announced", "https://elsewhere.example/", unknown, refused, true, false, false, ignore},
      {"a refused load the engine says is a frame's", "https://elsewhere.example/frame", FrameScope::subframe,
       refused, false, false, false, use},
      {"a refused https load of an unknown frame, not announced", "https://elsewhere.example/frame", unknown, refused,
       false, false, false, let_through},
      {"a refused data: load of an unknown frame", "data:text/html,hi", unknown, refused, false, false, false,
       let_through},
      {"a refused mailto:", "mailto:someone@example.com", unknown, refused, false, false, false, ignore},
      {"a refused file:", "file:///etc/passwd", unknown, refused, false, false, false, ignore},
      {"a refused redirect while the main frame loads", "https://elsewhere.example/", unknown, refused, false, true,
       true, ignore},
      {"a refused redirect with no main-frame load", "https://elsewhere.example/", unknown, refused, false, true, false,
       let_through},
      {"a refused main-frame load the engine says is one", "https://elsewhere.example/", FrameScope::main_frame,
       refused, false, false, false, ignore},
      {"an allowed load", "https://app.velmora.ru/next", unknown, PolicyAnswer::allowed, false, false, false, use},
      {"an allowed main-frame redirect", "https://app.velmora.ru/next", FrameScope::main_frame, PolicyAnswer::allowed,
       false, true, true, use},
      {"a load not put to the policy yet", "https://app.velmora.ru/next", unknown, PolicyAnswer::not_asked, false,
       false, false, ask_policy},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = velmora::url::parse(c.target);
    // An assertion, not an expectation, because the next statement dereferences the result.
    ASSERT_TRUE(target.has_value());
    // frame_content_scheme is computed from the target, which is what separates the rows with
    // otherwise equal facts: the data: URL yields true and is let through, while mailto: and file:
    // yield false and are ignored.
    const NavigationFacts facts{.target_parses = true,
                                .has_policy = true,
                                .scope = c.scope,
                                .answer = c.answer,
                                .announced = c.announced,
                                .redirect = c.redirect,
                                .main_frame_provisional = c.provisional,
                                .frame_content_scheme = gtk::frame_content_scheme(*target)};
    EXPECT_EQ(gtk::navigation_verdict(facts), c.verdict);
  }
  // Before anything else: a new-window gesture, text that is no URL, a
  // window without a policy.
  EXPECT_EQ(gtk::navigation_verdict({.new_window_gesture = true, .target_parses = true, .has_policy = true}),
            new_window);
  // Text that does not parse gives the same result with and without a policy. The second call
  // matters because a missing policy alone would mean engine_default, as the last line shows.
  EXPECT_EQ(gtk::navigation_verdict({.target_parses = false, .has_policy = true}), ignore);
  EXPECT_EQ(gtk::navigation_verdict({.target_parses = false, .has_policy = false}), ignore);
  EXPECT_EQ(gtk::navigation_verdict({.target_parses = true, .has_policy = false, .scope = unknown}), engine_default);
}

TEST(GtkNavigationVerdict, SchemesAFrameCanShow) {
  // The uppercase HTTP row passes through the parser first, so it checks the scheme in its parsed
  // form. The last row stands for a custom scheme, which must count as not showable in a frame.
  const std::pair<const char*, bool> cases[] = {
      {"https://a.example/", true}, {"HTTP://a.example/", true},     {"about:blank", true},
      {"data:,x", true},            {"blob:https://a.example/1", true}, {"mailto:a@a.example", false},
      {"file:///tmp/x", false},     {"tel:+70000000000", false},     {"javascript:void(0)", false},
      {"ftp://a.example/", false},  {"velmora-other:thing", false},
  };
  for (const auto& [text, shown] : cases) {
    auto target = velmora::url::parse(text);
    ASSERT_TRUE(target.has_value()) << text;
    EXPECT_EQ(gtk::frame_content_scheme(*target), shown) << text;
  }
}

// Every combination: a frame's response is the engine's; a main-frame
// response is shown only from a process that said it runs confined, for a
// URL that parses, was not let through and that the policy allows, whatever
// the lists remember.
TEST(GtkResponseVerdict, AMainFrameResponseIsShownOnlyWhenConfinedAndAllowed) {
  using gtk::PolicyAnswer;
  using gtk::ResponseVerdict;
  // Walks through 48 combinations. The expected value is built by a chain of conditions here, so
  // the order of its branches is the precedence being tested.
  for (const bool main : {false, true})
    for (const bool confirmed : {false, true})
      for (const bool parses : {false, true})
        for (const bool let_through : {false, true})
          for (const PolicyAnswer answer : {PolicyAnswer::not_asked, PolicyAnswer::allowed, PolicyAnswer::refused}) {
            // Stays as it is in two cases: a response that is not the main frame's, and a
            // confirmed, parsed, not let-through response with an allowed answer.
            ResponseVerdict expected = ResponseVerdict::engine_default;
            if (main) {
              // An unconfirmed process outranks everything else about a main-frame response: even
              // an allowed URL ends in ignore_and_end. Asking the policy comes last, so it is not
              // asked about a URL that is going to be ignored anyway.
              if (!confirmed) expected = ResponseVerdict::ignore_and_end;
              else if (!parses || let_through || answer == PolicyAnswer::refused) expected = ResponseVerdict::ignore;
              else if (answer == PolicyAnswer::not_asked) expected = ResponseVerdict::ask_policy;
            }
            const gtk::ResponseFacts facts{.main_frame_main_resource = main,
                                           .target_parses = parses,
                                           .was_let_through = let_through,
                                           .answer = answer,
                                           .process_confirmed = confirmed};
            // On failure the trace is a row of digits: main, confirmed, parses and let_through as
            // 0 or 1, then the number of the answer.
            EXPECT_EQ(gtk::response_verdict(facts), expected)
                << main << confirmed << parses << let_through << static_cast<int>(answer);
          }
}

// The last line does not depend on what the let-through list still holds: a
// refused URL the list forgot (a page flooded it) is refused all the same.
TEST(GtkResponseVerdict, ARefusedUrlTheListsForgotIsStillRefused) {
  gtk::MainFrameTracker tracker;
  tracker.let_through("https://elsewhere.example/top");
  // Forty newer entries are enough to push the first one out of the tracker's bounded list.
  for (int i = 0; i < 40; ++i) tracker.let_through("https://elsewhere.example/frame-" + std::to_string(i));
  // Must hold for the test to prove anything: if the URL were still listed, the ignore verdict
  // below could come from was_let_through and not from the policy's refusal.
  ASSERT_FALSE(tracker.was_let_through("https://elsewhere.example/top"));
  const gtk::ResponseFacts facts{.main_frame_main_resource = true,
                                 .target_parses = true,
                                 .was_let_through = tracker.was_let_through("https://elsewhere.example/top"),
                                 .answer = gtk::PolicyAnswer::refused,
                                 .process_confirmed = true};
  EXPECT_EQ(gtk::response_verdict(facts), gtk::ResponseVerdict::ignore);
}

// ---- A main-frame load starting -------------------------------------------------

TEST(GtkMainFrameLoad, AStartingLoadOfALetThroughUrlIsTheStoppedOne) {
  // Follows one tracker through several loads, so the order of the calls matters: each expectation
  // depends on what the earlier loads left behind.
  gtk::MainFrameTracker tracker;
  tracker.let_through("https://elsewhere.example/frame");
  tracker.main_frame_load_started("https://app.velmora.ru/");
  EXPECT_TRUE(tracker.main_frame_provisional());
  EXPECT_FALSE(tracker.take_stopped_load());
  tracker.main_frame_load_started("https://elsewhere.example/frame");
  // Taking the mark also clears it. The last expectation relies on that: after this call it is
  // false again, and the two loads below must not set it.
  EXPECT_TRUE(tracker.take_stopped_load());
  // A null URL and text that is no URL must both be accepted without marking a stopped load.
  tracker.main_frame_load_started(nullptr);
  tracker.main_frame_load_started("not a url");
  EXPECT_FALSE(tracker.take_stopped_load());
}

// Runs inside the engine's load-changed handler: with no memory left it
// must still return, not end the program.
TEST(GtkMainFrameLoad, NoMemoryInsideTheHandlerEndsNothing) {
  // The statement runs in a child process, so refusing memory cannot disturb other tests, and an
  // escaping exception shows as a wrong exit status. The long path keeps std::string from using
  // its internal buffer and forces an allocation. The refusal count proves that one really failed,
  // and the load must be recorded as provisional all the same.
  EXPECT_EXIT(
      {
        gtk::MainFrameTracker tracker;
        tracker.let_through("https://elsewhere.example/a-long-enough-path-to-need-memory");
        refuse_memory(true);
        tracker.main_frame_load_started("https://elsewhere.example/a-long-enough-path-to-need-memory");
        refuse_memory(false);
        const bool failed_allocation = refused_allocations() > 0;
        const bool provisional = tracker.main_frame_provisional();
        std::exit(failed_allocation && provisional ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A navigation decided inside the engine's decide-policy handler, read as
// navigation.cpp reads it: the URL's text copied, the announcement looked
// up, the policy asked. Whatever fails in there refuses the navigation
// (ignored, so nothing is sent and the page stays); the engine's default
// would have let it load.
struct Asking {
  gtk::MainFrameTracker tracker;
  // Long enough that copying its text needs the heap, which is what makes memory_runs_out take
  // effect in settle().
  velmora::url::Url target = *velmora::url::parse("https://elsewhere.example/a-long-enough-path-to-need-memory");
  bool policy_throws = false;
  // When set, settle() returns with memory still refused. The caller has to call
  // refuse_memory(false) before doing anything that allocates.
  bool memory_runs_out = false;

  // Runs one decision through settle_navigation. The callback fills in what is still open, the
  // announcement and the answer, and may fail at either of two points.
  NavigationVerdict settle() {
    const NavigationFacts facts{.target_parses = true, .has_policy = true, .frame_content_scheme = true};
    return gtk::settle_navigation(facts, [&](NavigationFacts& asked) {
      // Switched on inside the callback and not before it, so the failure arises where
      // settle_navigation has to contain it.
      if (memory_runs_out) refuse_memory(true);
      // The first allocation in the callback. With memory refused it throws here, before the
      // announcement is looked up and before any answer is set.
      const std::string href = target.href();
      asked.announced = tracker.take_announcement(href);
      // Throws after the announcement was taken but before the answer is set, so the verdict has
      // to come from the failure and not from a half-filled set of facts.
      if (policy_throws) throw std::runtime_error("the policy failed");
      asked.answer = target.host == "app.velmora.ru" ? PolicyAnswer::allowed : PolicyAnswer::refused;
    });
  }
};

TEST(GtkNavigationDecision, ForeignNavigationWithNoMemoryLeftIsIgnored) {
  // Announcing the URL needs memory of its own and so happens before memory is refused. The
  // tracker is examined after memory is back, because href() allocates again.
  EXPECT_EXIT(
      {
        Asking asking;
        asking.tracker.announced(asking.target.href());
        asking.memory_runs_out = true;
        const NavigationVerdict verdict = asking.settle();
        refuse_memory(false);
        // Refused, not left to the engine; nothing was let through for the
        // page guard, and no load was started or stopped: the page stays.
        const bool ok = refused_allocations() > 0 && verdict == NavigationVerdict::ignore &&
                        !asking.tracker.was_let_through(asking.target.href()) &&
                        !asking.tracker.main_frame_provisional() && !asking.tracker.take_stopped_load();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GtkNavigationDecision, ThrowingPolicyRefusesOthersKeepTheirVerdict) {
  struct Case {
    const char* target;
    bool announced;
    bool policy_throws;
    NavigationVerdict verdict;
  };
  // The rows come in pairs with and without a throwing policy. The application's own URL, which
  // gives `use` when the policy answers, must give `ignore` when it throws; the unannounced
  // foreign URL likewise changes from let_through to ignore.
  const Case cases[] = {
      {"https://elsewhere.example/", true, true, NavigationVerdict::ignore},
      {"https://elsewhere.example/", false, true, NavigationVerdict::ignore},
      {"https://app.velmora.ru/", true, true, NavigationVerdict::ignore},
      // The same navigations with a policy that answers.
      {"https://elsewhere.example/", true, false, NavigationVerdict::ignore},
      {"https://elsewhere.example/", false, false, NavigationVerdict::let_through},
      {"https://app.velmora.ru/", true, false, NavigationVerdict::use},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + (c.announced ? " announced" : "") + (c.policy_throws ? " throwing" : ""));
    // A fresh object for each row, so an announcement that one row left untaken cannot be found by
    // the next.
    Asking asking;
    asking.target = *velmora::url::parse(c.target);
    // Recorded as the same href() text that settle() looks up, since the announcement is found by
    // that text.
    if (c.announced) asking.tracker.announced(asking.target.href());
    asking.policy_throws = c.policy_throws;
    EXPECT_EQ(asking.settle(), c.verdict);
  }
  // Pins the constant itself, so that changing it to a verdict that lets the load go on fails here
  // as well.
  EXPECT_EQ(gtk::refused_navigation, NavigationVerdict::ignore);
}

// The web process keeps the let-through URLs from its message handler.
TEST(GtkPageGuard, NoMemoryForALetThroughUrlEndsNothing) {
  // In a child process, an entry added before memory ran out must survive, and the one that could
  // not be stored must be absent, not half stored.
  EXPECT_EXIT(
      {
        velmora::shell::gtk::page_guard::LetThroughList list;
        list.add("https://elsewhere.example/kept");
        refuse_memory(true);
        list.add("https://elsewhere.example/a-long-enough-path-to-need-memory");
        refuse_memory(false);
        const bool ok = refused_allocations() > 0 && list.contains("https://elsewhere.example/kept") &&
                        !list.contains("https://elsewhere.example/a-long-enough-path-to-need-memory");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  velmora::shell::gtk::page_guard::LetThroughList list;
  // Forty entries go in and 32 stay: 0 to 7 are dropped, and 8 is the oldest one left. The
  // expectations sit on both sides of that edge.
  for (int i = 0; i < 40; ++i) list.add(("https://elsewhere.example/" + std::to_string(i)).c_str());
  EXPECT_FALSE(list.contains("https://elsewhere.example/7"));  // only the recent ones are kept
  EXPECT_TRUE(list.contains("https://elsewhere.example/8"));
  EXPECT_TRUE(list.contains("https://elsewhere.example/39"));
}

// The setup hook runs inside the ready event's handler (a main-loop callback), where nothing may throw.
class NoWindows final : public velmora::shell::App {
 public:
  // call_setup_hook needs some App to pass on, but the hook under test opens nothing, so both
  // overrides just report that there is no window.
  velmora::shell::WebviewWindow* get_webview_window(std::string_view /*label*/) override { return nullptr; }
  velmora::shell::Result<velmora::shell::WebviewWindow*> build_window(
      velmora::shell::WebviewWindowBuilder&& /*description*/) override {
    return velmora::shell::fail("no windows here");
  }
};

TEST(GtkSetupHook, AThrowingHookWithNoMemoryLeftIsStillAFailure) {
  EXPECT_EXIT(
      {
        NoWindows app;
        const auto failure = velmora::shell::call_setup_hook(
            [](velmora::shell::App&) -> velmora::shell::Result<void> {
              // Memory stays refused when the exception leaves the hook, so call_setup_hook has to
              // build its failure without it. The test restores memory only after the call has
              // returned.
              refuse_memory(true);
              // An int is not a std::exception, so a handler for that type alone would miss it and
              // the exception would escape.
              throw 1;
            },
            app);
        refuse_memory(false);
        std::exit(failure.has_value() && refused_allocations() > 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
