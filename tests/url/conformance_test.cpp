// The URL parser against the URL test data of web-platform-tests, applied the
// way its JavaScript tests apply it: urltestdata.json through `new URL(input,
// base)` and every URL API attribute; toascii.json and IdnaTestV2.json
// through the host of "https://" + input + "/x". Also the JavaScript-only
// entry and the IDNA cases removed upstream.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "url/js_api.hpp"
#include "url/url.hpp"
#include "url/url_internal.hpp"
#include "wpt_data.hpp"

namespace {

namespace url = velmora::url;
using nlohmann::json;

// Empty when the entry passes, otherwise what differed.
using Mismatch = std::optional<std::string>;

std::optional<url::Url> parse_with_base(const std::string& input, const json& base) {
  std::optional<url::Url> base_url;
  if (base.is_string()) {
    auto parsed = url::parse(base.get<std::string>());
    if (!parsed) return std::nullopt;  // `new URL` throws on a bad base
    base_url = std::move(*parsed);
  }
  auto parsed = url::parse(input, base_url ? &*base_url : nullptr);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

Mismatch compare(const char* field, const std::string& got, const json& expected) {
  if (got == expected.get<std::string>()) return std::nullopt;
  return std::string(field) + ": got \"" + got + "\", expected \"" +
         expected.get<std::string>() + "\"";
}

Mismatch check_url_entry(const json& entry) {
  const auto url = parse_with_base(entry.at("input").get<std::string>(), entry.at("base"));
  if (entry.value("failure", false)) {
    if (url) return "expected failure, got " + url->href();
    return std::nullopt;
  }
  if (!url) return "expected " + entry.at("href").get<std::string>() + ", got failure";
  const std::pair<const char*, std::string> fields[] = {
      {"href", url->href()},
      {"protocol", url::js::protocol(*url)},
      {"username", url::js::username(*url)},
      {"password", url::js::password(*url)},
      {"host", url::js::host(*url)},
      {"hostname", url::js::hostname(*url)},
      {"port", url::js::port(*url)},
      {"pathname", url::js::pathname(*url)},
      {"search", url::js::search(*url)},
      {"hash", url::js::hash(*url)},
  };
  for (const auto& [name, got] : fields) {
    if (auto m = compare(name, got, entry.at(name))) return m;
  }
  if (entry.contains("origin")) {
    if (auto m = compare("origin", url::js::origin(*url), entry.at("origin"))) return m;
  }
  return std::nullopt;
}

Mismatch check_host_entry(const json& entry) {
  const std::string input = entry.at("input").get<std::string>();
  const auto parsed = url::parse("https://" + input + "/x");
  if (entry.at("output").is_null()) {
    if (parsed) return "expected failure, got " + parsed->href();
    return std::nullopt;
  }
  const std::string output = entry.at("output").get<std::string>();
  if (!parsed) return "expected " + output + ", got failure";
  if (auto m = compare("host", url::js::host(*parsed), output)) return m;
  if (auto m = compare("hostname", url::js::hostname(*parsed), output)) return m;
  if (auto m = compare("pathname", url::js::pathname(*parsed), "/x")) return m;
  return compare("href", parsed->href(), "https://" + output + "/x");
}

// Runs every entry of one file, skipping only those on the skip list; a
// skipped entry that passes is reported too, so the list cannot go stale.
template <typename Check>
void run_file(const std::string& file, Check check, bool skip_empty_input = false) {
  const json data = velmora::test::load_wpt_json(file);
  const auto skips = velmora::test::load_skip_list();
  int read = 0;
  int passed = 0;
  int skipped = 0;
  int failed = 0;
  int not_run = 0;
  for (const json& entry : data) {
    if (entry.is_string()) continue;  // a comment
    ++read;
    const std::string input = entry.at("input").get<std::string>();
    if (skip_empty_input && input.empty()) {
      ++not_run;
      continue;
    }
    const Mismatch mismatch = check(entry);
    if (skips.contains({file, input})) {
      ++skipped;
      EXPECT_TRUE(mismatch.has_value()) << file << ": skip-listed entry passes now: " << input;
      continue;
    }
    if (mismatch) {
      ++failed;
      ADD_FAILURE() << file << ": input \"" << input << "\""
                    << (entry.contains("base") && entry["base"].is_string()
                            ? " base \"" + entry["base"].get<std::string>() + "\""
                            : std::string{})
                    << ": " << *mismatch;
    } else {
      ++passed;
    }
  }
  std::cout << file << ": " << passed << " passed, " << skipped << " skipped, " << failed
            << " failed of " << read << " entries"
            << (not_run > 0 ? " (" + std::to_string(not_run) + " with an empty input not run)" : "")
            << "\n";
  // A short or misread file must not pass as a smaller success.
  const int in_file = velmora::test::count_wpt_entries(file);
  EXPECT_GT(in_file, 0) << file << " holds no entries";
  EXPECT_EQ(read, in_file) << file << ": read " << read << " entries, the file holds " << in_file;
}

TEST(UrlConformance, UrlTestData) { run_file("urltestdata.json", check_url_entry); }

// Lone surrogates reach the parser as U+FFFD, as they do through the URL API.
TEST(UrlConformance, UrlTestDataJavaScriptOnly) {
  run_file("urltestdata-javascript-only.json", check_url_entry);
}

// The Standard's serialisation is a fixed point of parsing: the href of every
// URL the data parses reads back as the same href.
TEST(UrlConformance, HrefParsesBackToItself) {
  for (const json& entry : velmora::test::load_wpt_json("urltestdata.json")) {
    if (entry.is_string() || entry.value("failure", false)) continue;
    const auto url = parse_with_base(entry.at("input").get<std::string>(), entry.at("base"));
    if (!url) continue;
    const auto again = url::parse(url->href());
    ASSERT_TRUE(again.has_value()) << url->href();
    EXPECT_EQ(again->href(), url->href());
    EXPECT_EQ(*again, *url) << url->href();
  }
}

// The parser's shortcut for common URLs gives the same record as the state
// machine, on every input of the data and on variations of common URLs.
TEST(UrlConformance, ShortcutAgreesWithStateMachine) {
  auto same = [](const std::string& input, const url::Url* base) {
    const auto fast = url::parse(input, base);
    const auto full = url::parse_by_state_machine(input, base);
    ASSERT_EQ(fast.has_value(), full.has_value()) << input;
    if (fast) {
      EXPECT_EQ(*fast, *full) << input << " -> " << fast->href() << " / " << full->href();
    }
  };
  for (const json& entry : velmora::test::load_wpt_json("urltestdata.json")) {
    if (entry.is_string()) continue;
    std::optional<url::Url> base;
    if (entry.at("base").is_string()) {
      auto parsed = url::parse_by_state_machine(entry.at("base").get<std::string>());
      if (parsed) base = std::move(*parsed);
    }
    same(entry.at("input").get<std::string>(), base ? &*base : nullptr);
  }
  for (const char* file : {"toascii.json", "IdnaTestV2.json"}) {
    for (const json& entry : velmora::test::load_wpt_json(file)) {
      if (!entry.is_string()) same("https://" + entry.at("input").get<std::string>() + "/x", nullptr);
    }
  }
  const auto base = url::parse_by_state_machine("https://app.velmora.ru/a/b?c#d");
  ASSERT_TRUE(base.has_value());
  for (const char* scheme : {"http", "HTTPS", "ws", "wss", "ftp", "file", "foo", "httpsx"}) {
    for (const char* host : {"app.velmora.ru", "App.Velmora.RU", "a..b", "a.", ".", "1.2.3.4",
                             "0x7f.1", "a.0x", "a.1b", "b1", "x-", "", "ex%41mple", "u@h", "[::1]"}) {
      for (const char* port : {"", ":", ":443", ":0443", ":80", ":65535", ":65536", ":1x"}) {
        for (const char* rest : {"", "/", "/p/q", "/./x", "/../x", "/a/%2e/b", "/a/%2E%2e",
                                 "/a/.x", "/a\\b", "//x", "/a b", "/\xC3\xA9", "?", "?q=1&r='s'",
                                 "?q r", "#", "#f g", "#f`", "/p?q#f", "?a#b#c"}) {
          same(std::string(scheme) + "://" + host + port + rest, nullptr);
          same(std::string(scheme) + "://" + host + port + rest, &*base);
        }
      }
    }
    same(std::string(scheme) + ":///app.velmora.ru/", nullptr);
    same(std::string(scheme) + ":/\\app.velmora.ru/", nullptr);
    same(std::string(scheme) + ":app.velmora.ru/", &*base);
  }
}

TEST(UrlConformance, ToAscii) { run_file("toascii.json", check_host_entry); }

// Cases that left IdnaTestV2 upstream, kept as regressions.
TEST(UrlConformance, IdnaTestV2Removed) { run_file("IdnaTestV2-removed.json", check_host_entry); }

// An empty input cannot be told apart from a missing host in a URL.
TEST(UrlConformance, IdnaTestV2) {
  run_file("IdnaTestV2.json", check_host_entry, /*skip_empty_input=*/true);
}

}  // namespace
