// is_app_url on URLs as a page or the web view would give them. The expected
// answers are what the URL Standard's parsing makes of each text: several
// disguised forms of the application host normalise to it and are true.
#include <gtest/gtest.h>

#include <string>

#include "policy/origin.hpp"
#include "url/url.hpp"

namespace {

using velmora::policy::APP_HOST;
using velmora::policy::is_app_url;

enum class Expect { app, not_app, unparsable };

struct Case {
  std::string url;  // "{H}" stands for APP_HOST, "{H:...}" for a form of it
  Expect expect;
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

std::string percent_encoded(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    out += {'%', hex[c >> 4], hex[c & 0xF]};
  }
  return out;
}

// Letters, digits and hyphens as their full-width forms (U+FF01..U+FF5E),
// dots as the ideographic full stop; UTS #46 maps all of them back.
std::string full_width(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (ch == '.') {
      out += "\xE3\x80\x82";  // U+3002
      continue;
    }
    const unsigned cp = 0xFF00U + static_cast<unsigned char>(ch) - 0x20U;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// A soft hyphen after the first letter: UTS #46 removes it.
std::string with_soft_hyphen(std::string_view s) {
  return std::string(s.substr(0, 1)) + "\xC2\xAD" + std::string(s.substr(1));
}

// The first letter replaced by a Cyrillic look-alike (U+0430 for "a", else
// U+043E): a different name, which converts to an "xn--" label.
std::string look_alike(std::string_view s) {
  return (s.front() == 'a' ? "\xD0\xB0" : "\xD0\xBE") + std::string(s.substr(1));
}

std::string expand(std::string text) {
  const std::pair<std::string, std::string> forms[] = {
      {"{H:upper}", upper(APP_HOST)},
      {"{H:percent}", percent_encoded(APP_HOST)},
      {"{H:fullwidth}", full_width(APP_HOST)},
      {"{H:softhyphen}", with_soft_hyphen(APP_HOST)},
      {"{H:lookalike}", look_alike(APP_HOST)},
      {"{H}", std::string(APP_HOST)},
  };
  for (const auto& [name, value] : forms) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  }
  return text;
}

const Case cases[] = {
    // The application origin itself, with or without path, query, fragment.
    {"https://{H}/", Expect::app},
    {"https://{H}", Expect::app},
    {"https://{H}/projects/42/tasks?filter=open#top", Expect::app},
    {"https://{H}?q", Expect::app},
    {"https://{H}#f", Expect::app},
    // Scheme and host in capitals.
    {"HTTPS://{H:upper}/", Expect::app},
    {"hTtPs://{H:upper}/x", Expect::app},
    // The default port written out, also with leading zeros; an empty port.
    {"https://{H}:443/", Expect::app},
    {"https://{H}:00443/", Expect::app},
    {"https://{H}:0000000000443/", Expect::app},
    {"https://{H}:/", Expect::app},
    // Any other port.
    {"https://{H}:8443/", Expect::not_app},
    {"https://{H}:80/", Expect::not_app},
    {"https://{H}:0/", Expect::not_app},
    {"https://{H}:65536/", Expect::unparsable},
    {"https://{H}:443x/", Expect::unparsable},
    // Other schemes on the application host.
    {"http://{H}/", Expect::not_app},
    {"http://{H}:443/", Expect::not_app},
    {"wss://{H}/", Expect::not_app},
    {"ws://{H}/", Expect::not_app},
    {"ftp://{H}/", Expect::not_app},
    {"file://{H}/", Expect::not_app},
    {"httpss://{H}/", Expect::not_app},
    // Other hosts: subdomains, longer names, the host as a prefix.
    {"https://sub.{H}/", Expect::not_app},
    {"https://x{H}/", Expect::not_app},
    {"https://x-{H}/", Expect::not_app},
    {"https://{H}.evil.example/", Expect::not_app},
    {"https://{H}./", Expect::not_app},
    {"https://{H}../", Expect::not_app},
    // Addresses in place of the name.
    {"https://93.184.216.34/", Expect::not_app},
    {"https://1572395042/", Expect::not_app},
    {"https://0x5d.0xb8.0xd8.0x22/", Expect::not_app},
    {"https://[::ffff:5db8:d822]/", Expect::not_app},
    // Disguised forms of the host that the parser normalises to it.
    {"https://{H:percent}/", Expect::app},
    {"https://{H:fullwidth}/", Expect::app},
    {"https://{H:softhyphen}/", Expect::app},
    {"https://{H}\t/", Expect::app},
    {"  https://{H}/\n", Expect::app},
    {"https:{H}/", Expect::app},
    {"https:\\\\{H}\\x", Expect::app},
    {"https:///{H}/", Expect::app},
    // Forms that stay different names.
    {"https://{H:lookalike}/", Expect::not_app},
    {"https://xn--{H}/", Expect::not_app},  // an ASCII label is kept as it is
    {"https://{H}%00/", Expect::unparsable},
    {"https://{H}%2f/", Expect::unparsable},
    {"https://{H}\xE2\x80\x8D/", Expect::unparsable},  // zero-width joiner: CheckJoiners
    // Credentials.
    {"https://user@{H}/", Expect::not_app},
    {"https://user:pass@{H}/", Expect::not_app},
    {"https://user:@{H}/", Expect::not_app},
    {"https://:pass@{H}/", Expect::not_app},
    {"https://{H}:443@{H}/", Expect::not_app},
    {"https://%40@{H}/", Expect::not_app},
    {"https://@{H}/", Expect::app},
    {"https://:@{H}/", Expect::app},
    {"https://@@{H}/", Expect::not_app},  // the first "@" becomes the user name "%40"
    // The application host elsewhere in the text.
    {"https://{H}@evil.example/", Expect::not_app},
    {"https://evil.example\\@{H}/", Expect::not_app},
    {"https://evil.example#@{H}/", Expect::not_app},
    {"https://evil.example?@{H}/", Expect::not_app},
    {"https://evil.example/https://{H}/", Expect::not_app},
    // URLs without a network host, and URLs that carry the host inside.
    {"about:blank", Expect::not_app},
    {"data:text/html,https://{H}/", Expect::not_app},
    {"data:https://{H}/", Expect::not_app},
    {"file:///home/user/x.html", Expect::not_app},
    {"blob:https://{H}/0b0f9f2e-4e0c-4d7a-9a6e-8f0f2a1b3c4d", Expect::not_app},
    {"javascript:location='https://{H}/'", Expect::not_app},
    {"view-source:https://{H}/", Expect::not_app},
    // Not URLs at all.
    {"//{H}/", Expect::unparsable},
    {"https://", Expect::unparsable},
    {"", Expect::unparsable},
};

TEST(IsAppUrl, EdgeCases) {
  for (const Case& c : cases) {
    const std::string text = expand(c.url);
    SCOPED_TRACE(c.url + " -> " + text);
    const auto url = velmora::url::parse(text);
    if (c.expect == Expect::unparsable) {
      EXPECT_FALSE(url.has_value()) << url->href();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(is_app_url(*url), c.expect == Expect::app) << url->href();
  }
}

// The predicate reads the record as it is: it does no normalising of its own.
TEST(IsAppUrl, ReadsTheRecordVerbatim) {
  auto url = velmora::url::parse(std::string("https://") + std::string(APP_HOST) + "/");
  ASSERT_TRUE(url.has_value());
  ASSERT_TRUE(is_app_url(*url));

  auto with = [&](auto change) {
    velmora::url::Url copy = *url;
    change(copy);
    return is_app_url(copy);
  };
  EXPECT_TRUE(with([](auto& u) { u.port = 443; }));
  EXPECT_FALSE(with([](auto& u) { u.port = 444; }));
  EXPECT_FALSE(with([](auto& u) { u.scheme = "HTTPS"; }));
  EXPECT_FALSE(with([](auto& u) { u.host = upper(APP_HOST); }));
  EXPECT_FALSE(with([](auto& u) { u.host += "."; }));
  EXPECT_FALSE(with([](auto& u) { u.host.pop_back(); }));
  EXPECT_FALSE(with([](auto& u) { u.host_kind = velmora::url::HostKind::none; }));
  EXPECT_FALSE(with([](auto& u) { u.username = "u"; }));
  EXPECT_FALSE(with([](auto& u) { u.password = "p"; }));
}

}  // namespace
