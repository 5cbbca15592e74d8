// Bytes that are not UTF-8: parsing works on Unicode scalar values, so each
// invalid sequence reads as U+FFFD (EF BF BD), which is percent-encoded like
// any other code point, and which no host accepts.
#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"

namespace {

struct Case {
  std::string input;
  std::string href;  // empty: parsing fails
};

const Case cases[] = {
    {"https://h/\xFF", "https://h/%EF%BF%BD"},
    {"https://h/a\xC3", "https://h/a%EF%BF%BD"},                    // truncated sequence
    {"https://h/\xC0\xAF", "https://h/%EF%BF%BD%EF%BF%BD"},        // overlong "/"
    {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
    {"https://h/\xF4\x90\x80\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
    {"https://h/\xE2\x82", "https://h/%EF%BF%BD"},                 // one error for the prefix
    {"https://h/\xE2\x82x", "https://h/%EF%BF%BDx"},
    {"https://h/?\x80#\x80", "https://h/?%EF%BF%BD#%EF%BF%BD"},
    {"sc:\x80", "sc:%EF%BF%BD"},
    {"sc://\x80/", "sc://%EF%BF%BD/"},
    {"https://\x80/", ""},
    {"https://h%80/", ""},                                           // decodes to a lone byte
    {"https://h\xC3\xA9\xFF/", ""},
    {"\xFF", ""},
    {"https://h/\xC3\xA9", "https://h/%C3%A9"},                      // valid UTF-8 stays as it is
};

TEST(Utf8Input, InvalidSequencesReadAsReplacementCharacters) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto url = velmora::url::parse(c.input);
    if (c.href.empty()) {
      EXPECT_FALSE(url.has_value()) << url->href();
    } else {
      ASSERT_TRUE(url.has_value());
      EXPECT_EQ(url->href(), c.href);
    }
  }
}

}  // namespace
