// The Windows backend's translation between web view events and the request
// policies, run under Wine against fake event objects: what each policy is
// asked, and what the backend then sets on the event. The last group wires
// the program's real policies through the same functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_events.hpp"
#include "policy/request_policies.hpp"
#include "shell/win32/menu_bar.hpp"
#include "shell/win32/text.hpp"
#include "shell/win32/translate.hpp"
#include "velmora/config.hpp"

namespace velmora::shell::win32 {
namespace {

using namespace testing;

// ---- Navigation -----------------------------------------------------------------

struct NavigationCase {
  // The raw wide text put on the fake event before any parsing, so a row may hold text that is no
  // URL at all.
  const wchar_t* uri;
  // What the fake policy returns. Rows that expect no question still say true here, so their
  // cancel can only come from the failed parse and not from the policy.
  bool answer;
  const char* asked;      // the href the policy saw; nullptr: not asked
  // Three outcomes are told apart: nullopt means the backend left the event's cancel flag
  // untouched, which is not the same as setting it to FALSE.
  std::optional<BOOL> cancel;
};

// gtest registers the parameterised tests under the instantiation's prefix, as Win32/Navigation.
// The plain TEST(Navigation, ...) cases below are a separate suite and do not use this fixture.
class Navigation : public ::testing::TestWithParam<NavigationCase> {};

// Each row sends one URI through apply_navigation_policy and checks both sides: which href the
// policy received, and what was left on the event afterwards. The call itself must return S_OK
// even when the navigation is refused.
TEST_P(Navigation, CancelsExactlyWhenThePolicySaysNo) {
  const NavigationCase& c = GetParam();
  auto args = make_fake<FakeNavigationStarting>();
  args->uri = c.uri;
  // A list rather than a flag, so that asking the policy twice about one navigation fails the test
  // as well.
  std::vector<std::string> asked;
  NavigationHandler policy = [&](const url::Url& target) {
    asked.push_back(target.href());
    return c.answer;
  };
  EXPECT_EQ(apply_navigation_policy(*args, policy), S_OK);
  // The branch is needed because building a std::string from a null pointer is undefined.
  if (c.asked != nullptr) {
    EXPECT_EQ(asked, std::vector<std::string>{c.asked});
  } else {
    EXPECT_TRUE(asked.empty());
  }
  EXPECT_EQ(args->cancel, c.cancel);
}

// The Cyrillic row shows the conversion: U+043F is D0 BF in UTF-8 and so reaches the policy as
// %D0%BF. The address with an unclosed bracket and the empty text both fail to parse, so the
// policy is not asked and cancel is TRUE although the row's answer is true.
INSTANTIATE_TEST_SUITE_P(
    Win32, Navigation,
    ::testing::Values(
        NavigationCase{L"https://app.velmora.ru/a?b#c", true, "https://app.velmora.ru/a?b#c", std::nullopt},
        NavigationCase{L"https://elsewhere.example/", false, "https://elsewhere.example/", TRUE},
        // UTF-16 from the engine reaches the policy as the parsed, encoded URL.
        NavigationCase{L"https://app.velmora.ru/\u043f\u0443\u0442\u044c", true,
                       "https://app.velmora.ru/%D0%BF%D1%83%D1%82%D1%8C", std::nullopt},
        // Text that is not a URL never reaches the policy and is refused.
        NavigationCase{L"https://[::1/", true, nullptr, TRUE}, NavigationCase{L"", true, nullptr, TRUE}));

// Text that is no URL is refused before anything else, as on the other
// backend: a window without a policy does not let it through either.
TEST(Navigation, WithoutAPolicyTextThatIsNoUrlIsStillRefused) {
  auto args = make_fake<FakeNavigationStarting>();
  args->uri = L"https://[::1/";
  // A default-constructed handler stands for a window with no policy, so the cancel expected below
  // can only come from the text failing to parse.
  NavigationHandler none;
  EXPECT_EQ(apply_navigation_policy(*args, none), S_OK);
  EXPECT_EQ(args->cancel, TRUE);
}

// The counterpart of the test above: the URL parses and nobody is there to ask, so the event must
// come back with cancel never set, neither TRUE nor FALSE.
TEST(Navigation, WithoutAPolicyTheEngineDecides) {
  auto args = make_fake<FakeNavigationStarting>();
  args->uri = L"https://elsewhere.example/";
  NavigationHandler none;
  EXPECT_EQ(apply_navigation_policy(*args, none), S_OK);
  EXPECT_FALSE(args->cancel.has_value());
}

// ---- New window -----------------------------------------------------------------------

struct Asked {
  // Kept as text so that the comparison is against the serialised URL, the same form the
  // navigation cases check.
  std::string href;
  WindowFeatures features;
};

// Follows one popup request with a size, a position and an opener from the event to the policy.
// Refusing it means marking the event handled while giving the engine no window to use.
TEST(NewWindow, AskedWithTheUrlAndFeaturesThenHandledWithoutAWindow) {
  auto args = make_fake<FakeNewWindowRequested>();
  args->uri = L"https://app.velmora.ru/popup";
  // The has_ flags decide whether the numbers count: with has_size or has_position left unset, the
  // policy sees an empty optional, as the parameterised cases below check.
  args->features->has_size = true;
  args->features->width = 300;
  args->features->height = 200;
  args->features->has_position = true;
  args->features->left = 10;
  args->features->top = 20;
  std::vector<Asked> asked;
  NewWindowHandler policy = [&](url::Url target, WindowFeatures features) {
    asked.push_back({target.href(), features});
    return NewWindowAnswer::deny();
  };
  // These two locals are used only for their addresses, which serve as recognisable identities.
  // The policy must get back the very pointers that were passed in.
  int opener = 0;
  int environment = 0;
  EXPECT_EQ(apply_new_window_policy(*args, policy, WebviewHandle{&opener}, &environment), S_OK);
  // ASSERT rather than EXPECT, here and on the optionals below, because the following lines index
  // the vector and dereference the optionals.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].href, "https://app.velmora.ru/popup");
  ASSERT_TRUE(asked[0].features.size.has_value());
  EXPECT_EQ(asked[0].features.size->width, 300);
  EXPECT_EQ(asked[0].features.size->height, 200);
  ASSERT_TRUE(asked[0].features.position.has_value());
  EXPECT_EQ(asked[0].features.position->left, 10);
  EXPECT_EQ(asked[0].features.position->top, 20);
  EXPECT_EQ(asked[0].features.opener.id, &opener);
  EXPECT_EQ(asked[0].features.environment, &environment);
  EXPECT_EQ(args->handled, TRUE);
  EXPECT_FALSE(args->new_window_set);
}

// A window without a new-window handler opens nothing, as on GTK: the
// engine's own popup would carry none of the program's handlers.
TEST(NewWindow, WithoutAHandlerNothingOpens) {
  // A good URL, an empty one and one that does not parse, because of the space in the host, must
  // all end alike: without a handler the URI makes no difference.
  for (const wchar_t* uri : {L"https://app.velmora.ru/", L"", L"http://exa mple.com/"}) {
    auto args = make_fake<FakeNewWindowRequested>();
    args->uri = uri;
    NewWindowHandler none;
    EXPECT_EQ(apply_new_window_policy(*args, none, WebviewHandle{}, nullptr), S_OK);
    EXPECT_EQ(args->handled, TRUE) << to_utf8(uri);
    EXPECT_FALSE(args->new_window_set);
  }
}

struct NewWindowCase {
  const wchar_t* uri;
  // Has no effect in a row whose URI does not parse, since the policy is then not called.
  NewWindowAnswer::Kind answer;
  const char* asked;  // nullptr: not asked
  BOOL handled;
};

class NewWindow : public ::testing::TestWithParam<NewWindowCase> {};

// Of the three answers, only allow is expected to leave handled FALSE. The policy also checks that
// a request without a size or position arrives with both optionals empty, not with zeros.
TEST_P(NewWindow, OnlyAllowLeavesTheRequestToTheEngine) {
  const NewWindowCase& c = GetParam();
  auto args = make_fake<FakeNewWindowRequested>();
  args->uri = c.uri;
  std::vector<std::string> asked;
  NewWindowHandler policy = [&](url::Url target, WindowFeatures features) {
    asked.push_back(target.href());
    EXPECT_FALSE(features.size.has_value());
    EXPECT_FALSE(features.position.has_value());
    // The deny case leaves the switch and falls to the return after it, which also gives the
    // lambda a value on a path that matches no case.
    switch (c.answer) {
      case NewWindowAnswer::Kind::allow: return NewWindowAnswer::allow();
      // A create answer that carries no window has to end like a refusal: handled is TRUE and no
      // new window is set on the event.
      case NewWindowAnswer::Kind::create: return NewWindowAnswer::create(nullptr);
      case NewWindowAnswer::Kind::deny: break;
    }
    return NewWindowAnswer::deny();
  };
  EXPECT_EQ(apply_new_window_policy(*args, policy, WebviewHandle{}, nullptr), S_OK);
  EXPECT_EQ(asked, c.asked != nullptr ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
  EXPECT_EQ(args->handled, c.handled);
  EXPECT_FALSE(args->new_window_set);
}

// Empty text is not an error here, unlike for navigation: the policy is asked about about:blank.
// The last row answers allow but has a space in its host, so it must be handled without the policy
// being asked.
INSTANTIATE_TEST_SUITE_P(
    Win32, NewWindow,
    ::testing::Values(NewWindowCase{L"", NewWindowAnswer::Kind::deny, "about:blank", TRUE},
                      NewWindowCase{L"https://elsewhere.example/", NewWindowAnswer::Kind::deny,
                                    "https://elsewhere.example/", TRUE},
                      NewWindowCase{L"https://app.velmora.ru/", NewWindowAnswer::Kind::allow,
                                    "https://app.velmora.ru/", FALSE},
                      NewWindowCase{L"https://app.velmora.ru/", NewWindowAnswer::Kind::create,
                                    "https://app.velmora.ru/", TRUE},
                      NewWindowCase{L"http://exa mple.com/", NewWindowAnswer::Kind::allow, nullptr, TRUE}));

// ---- Permissions -------------------------------------------------------------------------

TEST(Permission, EngineKindsAsTheShellNamesThem) {
  // Kinds without a name of their own in the shell must arrive as other. The cast value 999
  // matches no enumerator in this table and shows that an unlisted number takes the same path
  // instead of failing.
  const std::pair<COREWEBVIEW2_PERMISSION_KIND, PermissionKind> table[] = {
      {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, PermissionKind::microphone},
      {COREWEBVIEW2_PERMISSION_KIND_CAMERA, PermissionKind::camera},
      {COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, PermissionKind::location},
      {COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, PermissionKind::notifications},
      {COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, PermissionKind::clipboard_read},
      {COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION, PermissionKind::other},
      {COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS, PermissionKind::other},
      {COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS, PermissionKind::other},
      {static_cast<COREWEBVIEW2_PERMISSION_KIND>(999), PermissionKind::other},
  };
  for (const auto& [engine, shell] : table) {
    auto args = make_fake<FakePermissionRequested>();
    args->kind = engine;
    std::vector<PermissionKind> asked;
    // Only its address matters: it proves that the handle given to apply_permission_policy is the
    // one the policy receives.
    int view = 0;
    PermissionHandler policy = [&](WebviewHandle handle, PermissionKind kind) {
      EXPECT_EQ(handle.id, &view);
      asked.push_back(kind);
      return PermissionAnswer::deny;
    };
    EXPECT_EQ(apply_permission_policy(*args, policy, WebviewHandle{&view}), S_OK);
    // Comparing the whole list checks both the translated kind and that the policy was asked
    // exactly once.
    EXPECT_EQ(asked, std::vector<PermissionKind>{shell}) << "engine kind " << engine;
    EXPECT_EQ(args->state, COREWEBVIEW2_PERMISSION_STATE_DENY) << "engine kind " << engine;
  }
}

TEST(Permission, StateIsThePolicysAnswer) {
  // engine_default is a real answer that must be written as the DEFAULT state, leaving the
  // decision to the engine. It is not folded into deny.
  const std::pair<PermissionAnswer, COREWEBVIEW2_PERMISSION_STATE> table[] = {
      {PermissionAnswer::allow, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {PermissionAnswer::deny, COREWEBVIEW2_PERMISSION_STATE_DENY},
      {PermissionAnswer::engine_default, COREWEBVIEW2_PERMISSION_STATE_DEFAULT},
  };
  for (const auto& [answer, state] : table) {
    auto args = make_fake<FakePermissionRequested>();
    // The kind is held fixed, so the answer is the only thing that varies between the rows.
    args->kind = COREWEBVIEW2_PERMISSION_KIND_CAMERA;
    PermissionHandler policy = [answer](WebviewHandle, PermissionKind) { return answer; };
    apply_permission_policy(*args, policy, WebviewHandle{});
    EXPECT_EQ(args->state, state);
  }
}

// ---- Downloads ----------------------------------------------------------------------------

struct Notice {
  // A flat copy of a notice that can be examined after the handler has returned. The notice itself
  // only points to its destination, so the path is copied out.
  DownloadNotice::Kind kind;
  std::string href;
  std::optional<std::filesystem::path> destination;  // requested
  std::optional<std::filesystem::path> path;         // finished
  bool success;
};

// Builds a handler that records each notice, returns a fixed answer and, when move_to is given,
// redirects the download. It holds notices by reference, so the vector must outlive the handler;
// answer and move_to are copied into it.
DownloadHandler recording(std::vector<Notice>& notices, bool answer,
                          std::optional<std::filesystem::path> move_to = std::nullopt) {
  // A DownloadHandler is a shared pointer to a std::function, so it can be missing in two ways: a
  // null pointer, or a pointer to an empty function. WithoutAPolicyIsRefused covers both.
  return std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
      [&notices, answer, move_to](WebviewHandle, DownloadNotice notice) {
        Notice seen{notice.kind, notice.url.href(), std::nullopt, notice.path, notice.success};
        // A finished notice has no destination to change, so the pointer may be null and must be
        // tested before it is read or written.
        if (notice.destination != nullptr) {
          // Recorded before the overwrite on the next line. In the other order the test would see
          // its own move_to and not the path that was offered to the policy.
          seen.destination = *notice.destination;
          if (move_to) *notice.destination = *move_to;
        }
        notices.push_back(seen);
        return answer;
      });
}

// When the policy accepts and leaves the destination alone, the backend must not write a result
// path. The empty result_path_set is how the test sees that the engine's proposal was kept.
TEST(DownloadStart, AllowedIsHandledAndSavedWhereTheEngineProposes) {
  auto args = make_fake<FakeDownloadStarting>();
  args->download->uri = L"https://app.velmora.ru/report.pdf";
  args->proposed_path = L"C:\\Users\\u\\Downloads\\report.pdf";
  std::vector<Notice> notices;
  DownloadHandler policy = recording(notices, true);
  EXPECT_EQ(apply_download_start(*args, policy, WebviewHandle{}), DownloadStart::saving);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, DownloadNotice::Kind::requested);
  EXPECT_EQ(notices[0].href, "https://app.velmora.ru/report.pdf");
  EXPECT_EQ(notices[0].destination, std::filesystem::path(L"C:\\Users\\u\\Downloads\\report.pdf"));
  EXPECT_EQ(args->handled, TRUE);  // no engine download panel
  EXPECT_FALSE(args->cancel.has_value());
  EXPECT_FALSE(args->result_path_set.has_value());
}

// A refusal needs both flags: cancel stops the download, and handled keeps the engine from showing
// its own download interface for it.
TEST(DownloadStart, RefusedIsCancelledAndStillHandled) {
  auto args = make_fake<FakeDownloadStarting>();
  args->download->uri = L"blob:https://app.velmora.ru/0b1c";
  args->proposed_path = L"C:\\d\\x.bin";
  std::vector<Notice> notices;
  DownloadHandler policy = recording(notices, false);
  EXPECT_EQ(apply_download_start(*args, policy, WebviewHandle{}), DownloadStart::refused);
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(args->cancel, TRUE);
  EXPECT_EQ(args->handled, TRUE);
}

TEST(DownloadStart, SavedWhereThePolicyLeavesTheDestination) {
  auto args = make_fake<FakeDownloadStarting>();
  args->download->uri = L"https://app.velmora.ru/a";
  args->proposed_path = L"C:\\d\\a";
  std::vector<Notice> notices;
  // The policy is offered C:\d\a and writes C:\elsewhere\b through the destination pointer. The
  // backend has to read the value back after the call and set that path on the event.
  DownloadHandler policy = recording(notices, true, std::filesystem::path(L"C:\\elsewhere\\b"));
  EXPECT_EQ(apply_download_start(*args, policy, WebviewHandle{}), DownloadStart::saving);
  EXPECT_EQ(args->result_path_set, std::wstring(L"C:\\elsewhere\\b"));
}

// The runtime's folder stays; a name the shell or the desktop would read by
// itself, or one with a folder in it, is saved under its harmless form.
TEST(DownloadStart, AHiddenOrFolderNameIsSavedUnderItsHarmlessForm) {
  // Leading dots and spaces go from the file name only: "..hidden.txt" becomes "hidden.txt" and "
  // .profile" becomes "profile", both in the same folder. A Cyrillic name needs no change, so no
  // result path is set for it.
  const struct {
    const wchar_t* proposed;
    std::optional<std::wstring> saved;  // none: the runtime's path is kept
  } cases[] = {
      {L"C:\\Users\\u\\Downloads\\.bash_login", L"C:\\Users\\u\\Downloads\\bash_login"},
      {L"C:\\Users\\u\\Downloads\\..hidden.txt", L"C:\\Users\\u\\Downloads\\hidden.txt"},
      {L"C:\\Users\\u\\Downloads\\ .profile", L"C:\\Users\\u\\Downloads\\profile"},
      {L"C:\\Users\\u\\Downloads\\Отчёт.pdf", std::nullopt},
      {L"C:\\Users\\u\\Downloads\\report.pdf", std::nullopt},
  };
  for (const auto& c : cases) {
    auto args = make_fake<FakeDownloadStarting>();
    args->download->uri = L"https://app.velmora.ru/file";
    args->proposed_path = c.proposed;
    std::vector<Notice> notices;
    DownloadHandler policy = recording(notices, true);
    EXPECT_EQ(apply_download_start(*args, policy, WebviewHandle{}), DownloadStart::saving);
    EXPECT_EQ(args->result_path_set, c.saved);
    ASSERT_EQ(notices.size(), 1u);
    // The policy must already see the cleaned path, so cleaning comes before asking. Where the row
    // has no saved name, value_or falls back to the proposed path, which is then expected
    // unchanged.
    EXPECT_EQ(notices[0].destination, std::filesystem::path(c.saved.value_or(c.proposed)));
  }
}

// The recorder would answer true, so the refusal and the empty list together show that the URL is
// parsed before the policy is consulted.
TEST(DownloadStart, UnparsableUrlIsRefusedWithoutAsking) {
  auto args = make_fake<FakeDownloadStarting>();
  args->download->uri = L"not a url";
  args->proposed_path = L"C:\\d\\a";
  std::vector<Notice> notices;
  DownloadHandler policy = recording(notices, true);
  EXPECT_EQ(apply_download_start(*args, policy, WebviewHandle{}), DownloadStart::refused);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(args->cancel, TRUE);
}

// A download no policy can decide about is refused, not left to the engine
// (which would save it where it likes).
TEST(DownloadStart, WithoutAPolicyIsRefused) {
  DownloadHandler none;
  // The pointer is set but the function inside is empty. Calling it would throw
  // std::bad_function_call, so a check of the pointer alone is not enough.
  DownloadHandler empty = std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>();
  for (DownloadHandler* policy : {&none, &empty}) {
    auto args = make_fake<FakeDownloadStarting>();
    args->download->uri = L"https://app.velmora.ru/report.pdf";
    args->proposed_path = L"C:\\d\\report.pdf";
    EXPECT_EQ(apply_download_start(*args, *policy, WebviewHandle{}), DownloadStart::refused);
    EXPECT_EQ(args->handled, TRUE);
    EXPECT_EQ(args->cancel, TRUE);
  }
}

struct EndCase {
  COREWEBVIEW2_DOWNLOAD_STATE state;
  const wchar_t* uri;
  // The value report_download_end should return: whether the download is over, even if there was
  // nothing to report about it.
  bool ended;
  // Whether a notice reaches the policy. It differs from ended in the row whose URL does not
  // parse.
  bool reported;
  // The path expected in the notice. It also stands for success: the test expects success to be
  // true exactly when a path is present.
  std::optional<std::filesystem::path> path;
};

class DownloadEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DownloadEnd, FinishedNoticeOnceItHasEnded) {
  const EndCase& c = GetParam();
  auto download = make_fake<FakeDownload>();
  download->uri = c.uri;
  download->state = c.state;
  // Set for every row, including the interrupted one. The empty path expected there therefore
  // shows that the backend withholds the path of a failed download, not that there was none.
  download->result_path = L"C:\\d\\report.pdf";
  std::vector<Notice> notices;
  DownloadHandler policy = recording(notices, false);  // the answer to `finished` is not used
  EXPECT_EQ(report_download_end(*download, policy, WebviewHandle{}), c.ended);
  ASSERT_EQ(notices.size(), c.reported ? 1u : 0u);
  if (c.reported) {
    EXPECT_EQ(notices[0].kind, DownloadNotice::Kind::finished);
    EXPECT_EQ(notices[0].href, "https://app.velmora.ru/report.pdf");
    EXPECT_EQ(notices[0].path, c.path);
    EXPECT_EQ(notices[0].success, c.path.has_value());
    EXPECT_FALSE(notices[0].destination.has_value());
  }
}

// In progress gives no end and no notice. Completed gives the path, and interrupted gives a notice
// without one. Completed with the text "::" counts as ended, but there is no URL to put in a
// notice, so the policy hears nothing.
INSTANTIATE_TEST_SUITE_P(
    Win32, DownloadEnd,
    ::testing::Values(
        EndCase{COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS, L"https://app.velmora.ru/report.pdf", false, false, {}},
        EndCase{COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, L"https://app.velmora.ru/report.pdf", true, true,
                std::filesystem::path(L"C:\\d\\report.pdf")},
        EndCase{COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, L"https://app.velmora.ru/report.pdf", true, true, {}},
        EndCase{COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, L"::", true, false, {}}));

// ---- HTTP authentication -------------------------------------------------------------

TEST(Authentication, EnginePromptForTheApplicationOnlyOthersCancelled) {
  struct Case {
    const wchar_t* uri;
    bool cancelled;
  };
  const Case cases[] = {
      {L"https://app.velmora.ru/api/login", false},
      {L"https://app.velmora.ru/", false},
      {L"https://elsewhere.example/secret", true},
      {L"http://app.velmora.ru/", true},
      {L"https://sso.velmora.ru/", true},
      {L"::", true},  // text that is no URL
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  // With a direct connection no challenger can pass as the system's proxy, so these rows test the
  // origin rule alone. The http row and the sso row show that scheme and host must both match the
  // application's.
  const SystemProxyReader direct = [] { return SystemProxy{DirectConnection{}}; };
  for (const Case& c : cases) {
    auto args = make_fake<FakeBasicAuthentication>();
    args->uri = c.uri;
    EXPECT_EQ(apply_authentication(*args, navigation, direct), S_OK);
    // For a challenger that is let through, cancel must stay unset, which leaves the prompt to the
    // engine. The explicit optional gives both arms of the conditional one type.
    EXPECT_EQ(args->cancel, c.cancelled ? std::optional<BOOL>(TRUE) : std::nullopt) << to_utf8(c.uri);
  }
}

// The runtime raises the same event for a proxy's challenge, with the
// proxy's URI: the system's proxy for the application gets the runtime's
// prompt; any other challenger is cancelled as before, and so is a would-be
// proxy when there is none or its setting cannot be read.
TEST(Authentication, TheSystemsProxyGetsThePromptOthersAreCancelled) {
  const url::Url proxy = *url::parse("http://proxy.corp.example:3128");
  const struct {
    const wchar_t* uri;
    // What the reader reports: a proxy URL, a direct connection, or a setting that could not be
    // read. The last two both mean that no proxy is accepted, but they do not affect the
    // application's own origin.
    SystemProxy system;
    bool cancelled;
  } cases[] = {
      {L"http://proxy.corp.example:3128/", proxy, false},
      {L"http://PROXY.corp.example:3128", proxy, false},
      {L"http://proxy.corp.example:8080/", proxy, true},     // another port
      {L"https://proxy.corp.example:3128/", proxy, true},    // another scheme
      {L"http://evil.example:3128/", proxy, true},
      {L"http://proxy.corp.example:3128/", DirectConnection{}, true},
      {L"http://proxy.corp.example:3128/", ProxySettingUnreadable{}, true},
      {L"https://app.velmora.ru/login", ProxySettingUnreadable{}, false},  // the application's own
      {L"::", proxy, true},
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  // The match is on scheme, host and port of the parsed URLs. PROXY.corp.example matches because
  // parsing lowercases the host, while port 8080 or the https scheme on the same host is
  // cancelled.
  for (const auto& c : cases) {
    auto args = make_fake<FakeBasicAuthentication>();
    args->uri = c.uri;
    const SystemProxyReader reader = [&] { return c.system; };
    EXPECT_EQ(apply_authentication(*args, navigation, reader), S_OK);
    EXPECT_EQ(args->cancel, c.cancelled ? std::optional<BOOL>(TRUE) : std::nullopt) << to_utf8(c.uri);
  }
}

// Fixes the order of the two rules: the origin rule comes first, and the reader is called once and
// only if that rule did not accept the challenger. The application's own challenge leaves the
// counter at 0; the other raises it to 1.
TEST(Authentication, TheSystemsProxyIsReadOnlyForAChallengerTheOriginRuleWouldCancel) {
  int reads = 0;
  const SystemProxyReader reader = [&] {
    ++reads;
    return SystemProxy{ProxySettingUnreadable{}};
  };
  NavigationHandler navigation = [](const url::Url& target) { return policy::navigation_policy(target); };
  auto own = make_fake<FakeBasicAuthentication>();
  own->uri = L"https://app.velmora.ru/";
  EXPECT_EQ(apply_authentication(*own, navigation, reader), S_OK);
  EXPECT_EQ(reads, 0);
  auto other = make_fake<FakeBasicAuthentication>();
  other->uri = L"http://proxy.corp.example:3128/";
  EXPECT_EQ(apply_authentication(*other, navigation, reader), S_OK);
  EXPECT_EQ(reads, 1);
}

// Entries are separated by semicolons or spaces. One written as scheme=address serves that scheme
// only, and one without a scheme serves as the fallback. "ftp=f:21;fallback:3128" asked for https
// therefore gives the fallback, while "http=web:80" alone gives none.
TEST(SystemProxy, TheListsEntryForTheScheme) {
  const struct {
    const wchar_t* list;
    const char* scheme;
    const char* proxy;  // null: none
  } cases[] = {
      {L"proxy.corp.example:3128", "https", "http://proxy.corp.example:3128/"},
      {L"proxy.corp.example", "https", "http://proxy.corp.example/"},
      {L"http=web:80;https=secure:8443", "https", "http://secure:8443/"},
      {L"http=web:80 https=secure:8443", "http", "http://web/"},
      {L"http=web:80", "https", nullptr},
      {L"ftp=f:21;fallback:3128", "https", "http://fallback:3128/"},
      {L"https=http://secure.example:8443/", "https", "http://secure.example:8443/"},
      {L"[2001:db8::1]:3128", "https", "http://[2001:db8::1]:3128/"},
      {L"", "https", nullptr},
      {L";;", "https", nullptr},
  };
  for (const auto& c : cases) {
    const auto proxy = proxy_from_list(c.list, c.scheme);
    if (c.proxy == nullptr) {
      EXPECT_FALSE(proxy.has_value()) << to_utf8(c.list);
    } else {
      ASSERT_TRUE(proxy.has_value()) << to_utf8(c.list);
      EXPECT_EQ(proxy->href(), c.proxy) << to_utf8(c.list);
    }
  }
}

TEST(SystemProxy, TheBypassList) {
  const struct {
    const wchar_t* list;
    const char* host;
    bool bypassed;
  } cases[] = {
      {L"<local>", "intranet", true},
      {L"<local>", "app.velmora.ru", false},
      {L"*.velmora.ru", "app.velmora.ru", true},
      {L"*.velmora.ru", "velmora.ru.evil.example", false},
      {L"APP.velmora.ru;other", "app.velmora.ru", true},
      {L"10.*", "app.velmora.ru", false},
      {L"", "app.velmora.ru", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bypassed(c.list, c.host), c.bypassed) << to_utf8(c.list) << ' ' << c.host;
}

// ---- The menu's keys while the web view has the focus ------------------------------

TEST(AcceleratorKey, F5BecomesTheMenuCommand) {
  // Built by hand in the form NativeMenu produces, with one plain key and one with two modifiers,
  // so the key handling is tested without a menu.
  const std::vector<ACCEL> table{ACCEL{FVIRTKEY, VK_F5, 1000}, ACCEL{FVIRTKEY | FCONTROL | FSHIFT, 'R', 1001}};
  struct Case {
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT key;
    // The modifiers held down, in the same FCONTROL and FSHIFT bits as an ACCEL entry. They are
    // passed in as an argument, so the test does not depend on the real keyboard state.
    BYTE modifiers;
    BOOL repeat;
    // The command to run, kept apart from handled because a repeat of a menu key is handled but
    // runs no command.
    std::optional<WORD> command;
    bool handled;
  };
  const Case cases[] = {
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5, 0, FALSE, 1000, true},
      {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 'R', FCONTROL | FSHIFT, FALSE, 1001, true},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5, FCONTROL, FALSE, std::nullopt, false},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'R', FCONTROL, FALSE, std::nullopt, false},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, VK_F5, 0, FALSE, std::nullopt, false},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F6, 0, FALSE, std::nullopt, false},
      // F5 held down: its repeats are kept from the page but run nothing.
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5, 0, TRUE, std::nullopt, true},
      {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 'R', FCONTROL | FSHIFT, TRUE, std::nullopt, true},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F6, 0, TRUE, std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto args = make_fake<FakeAcceleratorKey>();
    args->kind = c.kind;
    args->key = c.key;
    args->was_down = c.repeat;
    // Modifiers must match exactly: F5 with Ctrl is not the F5 entry, and Ctrl+R without Shift is
    // not Ctrl+Shift+R. System key-downs count as well as ordinary ones, but a key-up does
    // nothing.
    EXPECT_EQ(apply_accelerator_key(*args, table, c.modifiers), c.command) << "key " << c.key << " repeat " << c.repeat;
    // Handled only when it is ours, so the page keeps every other key.
    EXPECT_EQ(args->handled, c.handled ? std::optional<BOOL>(TRUE) : std::nullopt) << "key " << c.key;
  }
}

TEST(NativeMenu, ItemsCarryTheirKeysAndMapBackToTheirIds) {
  auto f5 = parse_accelerator("F5");
  auto ctrl_shift_r = parse_accelerator("Ctrl+Shift+R");
  // Both optionals are dereferenced while the menu is built, so the test has to stop here if
  // either text did not parse.
  ASSERT_TRUE(f5 && ctrl_shift_r);
  MenuBar bar{"bar", {Submenu{"sub", "Velmora", true,
                              {MenuItem{"reload", "Перезагрузить", true, *f5},
                               MenuItem{"other", "Other", false, *ctrl_shift_r}}}}};
  auto menu = NativeMenu::make(bar);
  ASSERT_TRUE(menu) << menu.error().description;
  // The disabled item has an entry too: being greyed does not remove its key from the table.
  ASSERT_EQ(menu->accelerator_entries().size(), 2u);
  const ACCEL reload = menu->accelerator_entries()[0];
  EXPECT_EQ(reload.key, VK_F5);
  EXPECT_EQ(reload.fVirt, FVIRTKEY);
  EXPECT_EQ(menu->item_id(reload.cmd), "reload");
  const ACCEL other = menu->accelerator_entries()[1];
  EXPECT_EQ(other.key, 'R');
  EXPECT_EQ(other.fVirt, FVIRTKEY | FCONTROL | FSHIFT);
  EXPECT_EQ(menu->item_id(other.cmd), "other");
  // Command 0 belongs to no item, so looking it up has to give nothing rather than the first
  // entry.
  EXPECT_FALSE(menu->item_id(0).has_value());
  EXPECT_NE(menu->accelerators(), nullptr);

  // The menu handle now belongs to the caller, which is why the test destroys it at the end. The
  // NativeMenu can still map commands to ids after this, as the next test relies on.
  HMENU handle = menu->release_menu();
  wchar_t text[64];
  ASSERT_GT(GetMenuStringW(handle, 0, text, 64, MF_BYPOSITION), 0);
  EXPECT_STREQ(text, L"Velmora");
  HMENU popup = GetSubMenu(handle, 0);
  ASSERT_GT(GetMenuStringW(popup, reload.cmd, text, 64, MF_BYCOMMAND), 0);
  // The label and the key's name are joined by a tab, which Windows uses to set the shortcut in
  // its own column of the menu.
  EXPECT_STREQ(text, L"\u041f\u0435\u0440\u0435\u0437\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c\tF5");
  EXPECT_EQ(GetMenuState(popup, other.cmd, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  DestroyMenu(handle);
}

// Every key of the shell's table, as Windows takes it: a virtual key, or
// none for a key that has no virtual key of its own on every layout, or
// that comes with the Windows key.
TEST(NativeMenu, EachKeyOfTheShellsTableHasItsVirtualKeyOrNone) {
  // "Plus" has a virtual key but "=" has none, and neither do the other punctuation keys listed
  // with nullopt. An unknown name gives the same empty result, not an error.
  const std::pair<std::string_view, std::optional<WORD>> cases[] = {
      {"A", 'A'},          {"Z", 'Z'},           {"0", '0'},           {"9", '9'},
      {"F1", VK_F1},       {"F24", VK_F24},      {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE},
      {"Space", VK_SPACE}, {"Tab", VK_TAB},      {"Backspace", VK_BACK}, {"Delete", VK_DELETE},
      {"Insert", VK_INSERT}, {"Home", VK_HOME},  {"End", VK_END},      {"PageUp", VK_PRIOR},
      {"PageDown", VK_NEXT}, {"Up", VK_UP},      {"Down", VK_DOWN},    {"Left", VK_LEFT},
      {"Right", VK_RIGHT}, {"Plus", VK_OEM_PLUS}, {"-", VK_OEM_MINUS}, {",", VK_OEM_COMMA},
      {".", VK_OEM_PERIOD}, {"=", std::nullopt}, {";", std::nullopt},  {"/", std::nullopt},
      {"'", std::nullopt}, {"[", std::nullopt},  {"]", std::nullopt},  {"\\", std::nullopt},
      {"`", std::nullopt}, {"NoSuchKey", std::nullopt},
  };
  for (const auto& [key, virtual_key] : cases) {
    const auto accel = to_accel(Accelerator{Accelerator::control, std::string(key)}, 1000);
    // Once both sides agree on whether there is a key, the check below skips the rows with none,
    // and both optionals can be dereferenced.
    ASSERT_EQ(accel.has_value(), virtual_key.has_value()) << key;
    if (!accel) continue;
    EXPECT_EQ(accel->key, *virtual_key) << key;
    EXPECT_EQ(accel->fVirt, FVIRTKEY | FCONTROL) << key;
  }
  // R has a virtual key of its own, as the previous test shows with Ctrl+Shift+R, so the empty
  // result here comes from the modifier alone.
  EXPECT_FALSE(to_accel(Accelerator{Accelerator::super, "R"}, 1000)) << "the system keeps the Windows key";
}

// The shell's rule for such a key: the item stays, without its shortcut.
TEST(NativeMenu, ItemWhoseKeyWindowsCannotTakeStaysWithoutItsShortcut) {
  MenuBar bar{"bar", {Submenu{"sub", "Velmora", true,
                              {MenuItem{"x", "X", true, Accelerator{0, "NoSuchKey"}},
                               MenuItem{"y", "Y", true, Accelerator{Accelerator::super, "R"}},
                               MenuItem{"z", "Z", true, Accelerator{0, "F5"}}}}}};
  auto menu = NativeMenu::make(bar);
  ASSERT_TRUE(menu) << menu.error().description;
  // Of the three items only the F5 one gets an entry. The unknown key and the Windows-key
  // combination are left out of the table without making the whole menu fail.
  ASSERT_EQ(menu->accelerator_entries().size(), 1u);
  EXPECT_EQ(menu->item_id(menu->accelerator_entries()[0].cmd), "z");
  HMENU handle = menu->release_menu();
  HMENU popup = GetSubMenu(handle, 0);
  ASSERT_EQ(GetMenuItemCount(popup), 3);
  wchar_t text[64];
  // Each pair decays its text to const wchar_t*, so the three have one type although the strings
  // differ in length. Only Z shows a tab and a key name.
  for (const auto& [position, shown] : {std::pair{0, L"X"}, std::pair{1, L"Y"}, std::pair{2, L"Z\tF5"}}) {
    ASSERT_GT(GetMenuStringW(popup, position, text, 64, MF_BYPOSITION), 0);
    EXPECT_STREQ(text, shown);
    // Items without a shortcut still have command ids that lead back to them, so choosing them
    // with the mouse works. 'x' + position gives "x", "y" and "z" for positions 0, 1 and 2.
    EXPECT_EQ(menu->item_id(static_cast<WORD>(GetMenuItemID(popup, position))),
              std::string(1, static_cast<char>('x' + position)));
  }
  DestroyMenu(handle);
}

// ---- Pointer lock ------------------------------------------------------------------

TEST(PointerLock, RefusalScriptDefinesOnlyAFailingRequestPointerLock) {
  // The script is checked as text and not run, so these checks depend on its exact spelling and
  // must change along with it.
  const std::wstring script = pointer_lock_refusal_script;
  // One function run at once: nothing of it stays in the page's global scope.
  EXPECT_TRUE(script.starts_with(L"(() => {")) << to_utf8(script);
  EXPECT_TRUE(script.ends_with(L"})();\n")) << to_utf8(script);
  // It changes one thing, Element's requestPointerLock ...
  EXPECT_EQ(script.find(L"defineProperty"), script.rfind(L"defineProperty"));
  // The comparison above would also hold if the word were missing altogether. Together with this
  // check it proves that there is exactly one defineProperty, and that it is on Element.prototype.
  EXPECT_NE(script.find(L"defineProperty(Element.prototype, \"requestPointerLock\""), std::wstring::npos);
  // ... into a refusal as the engine gives one: a rejected promise with
  // NotSupportedError and a pointerlockerror event on the element's document.
  EXPECT_NE(script.find(L"return Promise.reject(new DOMException("), std::wstring::npos);
  EXPECT_NE(script.find(L"\"NotSupportedError\""), std::wstring::npos);
  EXPECT_NE(script.find(L"this.ownerDocument"), std::wstring::npos);
  EXPECT_NE(script.find(L"dispatchEvent(new Event(\"pointerlockerror\"))"), std::wstring::npos);
  // Nothing of the program is reachable from it.
  for (const wchar_t* absent : {L"chrome", L"webview", L"postMessage", L"hostObjects", L"window", L"globalThis"}) {
    EXPECT_EQ(script.find(absent), std::wstring::npos) << to_utf8(absent);
  }
}

// ---- The program's own policies through the same translation ------------------------

// The configured application host, as the engine would report URLs on it.
std::wstring on_app(std::string_view scheme_and_user, std::string_view rest) {
  return to_wide(std::string(scheme_and_user) + std::string(APP_HOST) + std::string(rest));
}

TEST(RealPolicies, HoldTheWebViewToTheApplicationOrigin) {
  NavigationHandler navigation = &policy::navigation_policy;
  // The row with :443 passes because that is the default port of https, so the origin is the same.
  // Plain http and a URL with a user name and password are both refused, even though the host is
  // the application's.
  const std::pair<std::wstring, std::optional<BOOL>> navigations[] = {
      {on_app("https://", "/"), std::nullopt},
      {on_app("https://", ":443/x?y#z"), std::nullopt},
      {on_app("http://", "/"), TRUE},
      {on_app("https://user:pw@", "/"), TRUE},
      {L"https://id.elsewhere.example/login", TRUE},
  };
  for (const auto& [uri, cancel] : navigations) {
    auto args = make_fake<FakeNavigationStarting>();
    args->uri = uri;
    apply_navigation_policy(*args, navigation);
    EXPECT_EQ(args->cancel, cancel);
  }

  NewWindowHandler new_window = &policy::new_window_policy;
  auto window_args = make_fake<FakeNewWindowRequested>();
  // Even a popup to the application's own address is refused, so the outcome does not depend on
  // where the popup would lead.
  window_args->uri = on_app("https://", "/");
  apply_new_window_policy(*window_args, new_window, WebviewHandle{}, nullptr);
  EXPECT_EQ(window_args->handled, TRUE);
  EXPECT_FALSE(window_args->new_window_set);

  PermissionHandler permission = &policy::permission_policy;
  auto permission_args = make_fake<FakePermissionRequested>();
  permission_args->kind = COREWEBVIEW2_PERMISSION_KIND_MICROPHONE;
  apply_permission_policy(*permission_args, permission, WebviewHandle{});
  EXPECT_EQ(permission_args->state, COREWEBVIEW2_PERMISSION_STATE_DENY);

  // The plain function has to be wrapped in a shared std::function, since a DownloadHandler is a
  // pointer to one and cannot be made from a function's address like the other handlers.
  DownloadHandler download = std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
      &policy::download_policy);
  // Only an https file on the application's host is saved. A blob URL is refused even when the
  // origin inside it is the application's, and so is a data URL, which has no host.
  const std::pair<std::wstring, bool> downloads[] = {
      {on_app("https://", "/file.csv"), true},
      {L"https://cdn.elsewhere.example/file.csv", false},
      {on_app("blob:https://", "/9f1e"), false},
      {L"data:text/plain,hello", false},
  };
  for (const auto& [uri, saved] : downloads) {
    auto args = make_fake<FakeDownloadStarting>();
    args->download->uri = uri;
    args->proposed_path = L"C:\\d\\file";
    EXPECT_EQ(apply_download_start(*args, download, WebviewHandle{}), saved ? DownloadStart::saving : DownloadStart::refused);
    EXPECT_EQ(args->handled, TRUE);
    EXPECT_EQ(args->cancel, saved ? std::nullopt : std::optional<BOOL>(TRUE));
  }
}

}  // namespace
}  // namespace velmora::shell::win32
