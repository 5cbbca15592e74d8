// What every backend does with the engine's URL text before and around its
// handlers: text that does not parse never reaches one and is settled on the
// refusing side.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/rules/engine_url.hpp"

namespace velmora::shell {
namespace {

// Runs the same text through both parsers, because they part ways on one point: empty text is
// absent for parse_engine_url and about:blank for parse_new_window_url. Text that is present but
// malformed is absent for both.
TEST(EngineUrl, ParsesOrIsAbsent) {
  struct Case {
    const char* text;     // nullptr: the engine gave no text
    const char* href;     // nullptr: does not parse
    const char* new_window_href;
  };
  const Case cases[] = {
      {"https://app.velmora.ru/a?b#c", "https://app.velmora.ru/a?b#c", "https://app.velmora.ru/a?b#c"},
      {"HTTPS://APP.velmora.ru:443/", "https://app.velmora.ru/", "https://app.velmora.ru/"},
      {"https://app.velmora.ru/\xd0\xbf", "https://app.velmora.ru/%D0%BF", "https://app.velmora.ru/%D0%BF"},
      {"mailto:someone@example.com", "mailto:someone@example.com", "mailto:someone@example.com"},
      {"about:blank", "about:blank", "about:blank"},
      {"https://[::1/", nullptr, nullptr},
      {"/relative/path", nullptr, nullptr},
      {"   ", nullptr, nullptr},
      // No URL at all: a navigation to it is refused, a new window for it
      // is a window with nothing in it yet.
      {"", nullptr, "about:blank"},
      {nullptr, nullptr, "about:blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    const auto parsed = parse_engine_url(c.text);
    // Once this holds, a parsed URL means that c.href is not null, so the comparison below never
    // gets a null expectation.
    ASSERT_EQ(parsed.has_value(), c.href != nullptr);
    if (parsed) {
      EXPECT_EQ(parsed->href(), c.href);
    }
    // Null is handed over as empty text here, so the last two rows give this parser the same
    // input; only parse_engine_url above receives the null itself.
    const auto new_window = parse_new_window_url(c.text != nullptr ? c.text : "");
    ASSERT_EQ(new_window.has_value(), c.new_window_href != nullptr);
    if (new_window) {
      EXPECT_EQ(new_window->href(), c.new_window_href);
    }
  }
}

// What WebviewWindow::url() gives on every backend: the page's address, or
// one error for no page and one for text that is no URL.
TEST(EngineUrl, ShownUrlOrTheSameErrorOnEveryBackend) {
  struct Case {
    const char* text;
    // The parse errors end in the URL parser's own reason, so a change to its wording breaks these
    // rows too.
    const char* result;  // the href, or the error's description
  };
  const Case cases[] = {
      {"https://app.velmora.ru/inbox#top", "https://app.velmora.ru/inbox#top"},
      {"about:blank", "about:blank"},
      {nullptr, "the web view shows no page"},
      {"", "the web view shows no page"},
      {"https://[::1/", "the web view's URL does not parse: invalid host"},
      {"/relative", "the web view's URL does not parse: missing scheme, and no usable base URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    const Result<url::Url> shown = shown_url(c.text);
    // One column serves both outcomes: a URL that comes where an error was due fails the
    // comparison, and so does the reverse.
    EXPECT_EQ(shown ? shown->href() : shown.error().description, c.result);
  }
}

// The first argument says whether the text parsed, the second whether a handler is set. Parsing is
// decided first: with (false, false) the answer is cancel, not the engine's default that a missing
// handler would otherwise bring.
TEST(EngineUrl, NavigationStepRefusesTextThatDoesNotParseEvenWithoutAHandler) {
  EXPECT_EQ(navigation_step(false, true), NavigationStep::cancel);
  EXPECT_EQ(navigation_step(false, false), NavigationStep::cancel);
  EXPECT_EQ(navigation_step(true, false), NavigationStep::engine_default);
  EXPECT_EQ(navigation_step(true, true), NavigationStep::ask_handler);
}

TEST(EngineUrl, NewWindowAskedOnlyWithAUrl) {
  using enum NewWindowAnswer::Kind;
  struct Case {
    const char* text;
    const char* asked;  // the href the handler saw; nullptr: not asked
    NewWindowAnswer::Kind kind;
  };
  const Case cases[] = {
      {"https://app.velmora.ru/popup", "https://app.velmora.ru/popup", allow},
      {"", "about:blank", allow},
      {"https://[::1/", nullptr, deny},
      {"not a url", nullptr, deny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Collects one entry for each call, so comparing the whole vector below also proves that the
    // handler ran exactly once.
    std::vector<std::string> asked;
    WindowFeatures seen;
    NewWindowHandler handler = [&](url::Url target, WindowFeatures features) {
      asked.push_back(target.href());
      seen = features;
      return NewWindowAnswer::allow();
    };
    WindowFeatures features;
    features.size = WindowFeatures::Size{300, 200};
    // Only the address of this variable matters: it serves as an opener id that must come through
    // to the handler unchanged.
    int opener = 0;
    features.opener = WebviewHandle{&opener};
    EXPECT_EQ(answer_new_window(c.text, handler, features), c.kind);
    if (c.asked == nullptr) {
      EXPECT_TRUE(asked.empty());
    } else {
      EXPECT_EQ(asked, std::vector<std::string>{c.asked});
      EXPECT_EQ(seen.opener.id, &opener);
      // Stops the test here if the size was lost on the way, before the next line reads through
      // the optional.
      ASSERT_TRUE(seen.size.has_value());
      EXPECT_EQ(seen.size->width, 300);
    }
  }
  // With no handler a new window is denied even for a good URL, unlike a navigation, which is then
  // left to the engine.
  NewWindowHandler none;
  EXPECT_EQ(answer_new_window("https://app.velmora.ru/", none, {}), deny);
  NewWindowHandler denying = [](url::Url, WindowFeatures) { return NewWindowAnswer::deny(); };
  EXPECT_EQ(answer_new_window("https://app.velmora.ru/", denying, {}), deny);
}

// The two vectors grow with each notice, while path and success are overwritten and so describe
// the last notice only.
struct Recorded {
  std::vector<DownloadNotice::Kind> kinds;
  std::vector<std::string> hrefs;
  std::optional<std::filesystem::path> path;
  bool success = false;
};

// The handler keeps a reference to record, which must therefore outlive it; save and moved_to are
// copied into it. An empty moved_to means that the handler leaves the destination as it was given.
DownloadHandler recording(Recorded& record, bool save, std::filesystem::path moved_to = {}) {
  return std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>(
      [&record, save, moved_to](WebviewHandle, DownloadNotice notice) {
        record.kinds.push_back(notice.kind);
        record.hrefs.push_back(notice.url.href());
        // The kind is tested first, so the destination pointer is followed only for a request and
        // never for the notice of an end.
        if (notice.kind == DownloadNotice::Kind::requested && !moved_to.empty()) *notice.destination = moved_to;
        record.path = notice.path;
        record.success = notice.success;
        return save;
      });
}

// In the two rows without a usable URL the handler would have said save, so the refusal can come
// only from the missing URL. The untouched destination confirms that the handler did not run.
TEST(EngineUrl, DownloadStartIsTheHandlersAnswerAndRefusedWithoutAUrl) {
  struct Case {
    const char* text;
    bool handler_saves;
    DownloadVerdict verdict;
    bool asked;
  };
  const Case cases[] = {
      {"https://app.velmora.ru/report.pdf", true, DownloadVerdict::save, true},
      {"https://app.velmora.ru/report.pdf", false, DownloadVerdict::refuse, true},
      {"https://[::1/", true, DownloadVerdict::refuse, false},
      {"", true, DownloadVerdict::refuse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Recorded record;
    DownloadHandler handler = recording(record, c.handler_saves, "/moved/report.pdf");
    std::filesystem::path destination = "/downloads/report.pdf";
    EXPECT_EQ(ask_download_start(parse_engine_url(c.text), handler, {}, destination), c.verdict);
    EXPECT_EQ(record.kinds.size(), c.asked ? 1U : 0U);
    // Where the handler leaves it, whatever its answer: the backend saves
    // there only on `save`.
    EXPECT_EQ(destination, c.asked ? "/moved/report.pdf" : "/downloads/report.pdf");
  }
  std::filesystem::path destination = "/downloads/x";
  DownloadHandler none;
  EXPECT_EQ(ask_download_start(parse_engine_url("https://app.velmora.ru/x"), none, {}, destination),
            DownloadVerdict::refuse);
  // A second way to have no handler: the pointer is set but the function inside is empty. Testing
  // the pointer alone would not do, since calling an empty std::function throws
  // std::bad_function_call.
  DownloadHandler empty = std::make_shared<std::function<bool(WebviewHandle, DownloadNotice)>>();
  EXPECT_EQ(ask_download_start(parse_engine_url("https://app.velmora.ru/x"), empty, {}, destination),
            DownloadVerdict::refuse);
}

// Success is told by the path: a.pdf ends with one, b.pdf with std::nullopt, and both arrive as a
// finished notice. The return value says whether the end was reported, so it is true for the
// failed b.pdf as well.
TEST(EngineUrl, DownloadEndReportedOnlyWithAUrl) {
  Recorded record;
  DownloadHandler handler = recording(record, true);
  EXPECT_TRUE(notify_download_end(parse_engine_url("https://app.velmora.ru/a.pdf"), handler, {},
                                  std::filesystem::path("/downloads/a.pdf")));
  EXPECT_TRUE(notify_download_end(parse_engine_url("https://app.velmora.ru/b.pdf"), handler, {}, std::nullopt));
  EXPECT_FALSE(notify_download_end(parse_engine_url("https://[::1/"), handler, {}, std::nullopt));
  // Three ends were passed in and two recorded: the one whose URL does not parse left no trace.
  EXPECT_EQ(record.hrefs, (std::vector<std::string>{"https://app.velmora.ru/a.pdf", "https://app.velmora.ru/b.pdf"}));
  EXPECT_EQ(record.kinds, (std::vector<DownloadNotice::Kind>{DownloadNotice::Kind::finished,
                                                              DownloadNotice::Kind::finished}));
  EXPECT_FALSE(record.success);  // the last one failed: no path
  EXPECT_FALSE(record.path.has_value());
  DownloadHandler none;
  EXPECT_FALSE(notify_download_end(parse_engine_url("https://app.velmora.ru/a.pdf"), none, {}, std::nullopt));
}

}  // namespace
}  // namespace velmora::shell
