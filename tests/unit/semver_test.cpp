/*
 * Checks that version texts are split into their parts or refused with an error that quotes them,
 * and that parsed versions compare in SemVer order. Both parsing tests run over tables, one of
 * accepted and one of refused texts. The precedence test parses its own list and compares each
 * entry with each entry, itself included.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "shell/semver.hpp"

namespace velmora::shell {
namespace {

struct Parsed {
  std::string_view text;
  SemVer version;
};

void PrintTo(const Parsed& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class SemVerParses : public ::testing::TestWithParam<Parsed> {};

TEST_P(SemVerParses, IntoItsParts) {
  const auto version = parse_semver(GetParam().text);
  ASSERT_TRUE(version) << version.error().description;
  EXPECT_EQ(*version, GetParam().version);
}

// Leading zeros are allowed where an identifier is not a plain pre-release number: "0A" has a
// letter and "001" is build metadata. Only the first hyphen starts the pre-release, so "x-y-z.--"
// stays whole. The last row is 2^64 - 1, the largest number a 64-bit field holds.
INSTANTIATE_TEST_SUITE_P(
    Table, SemVerParses,
    ::testing::Values(Parsed{"0.1.0", {0, 1, 0, "", ""}}, Parsed{"1.2.3", {1, 2, 3, "", ""}},
                      Parsed{"10.20.30", {10, 20, 30, "", ""}},
                      Parsed{"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
                      Parsed{"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
                      Parsed{"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
                      Parsed{"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
                      Parsed{"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
                      Parsed{"1.0.0-alpha+001", {1, 0, 0, "alpha", "001"}},
                      Parsed{"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
                      Parsed{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
                      Parsed{"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, "", "21AF26D3----117B344092BD"}},
                      Parsed{"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
                      Parsed{"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}}));

class SemVerRejects : public ::testing::TestWithParam<std::string_view> {};

TEST_P(SemVerRejects, WithTheTextInTheDescription) {
  const auto version = parse_semver(GetParam());
  ASSERT_FALSE(version);
  EXPECT_NE(version.error().description.find(GetParam()), std::string::npos) << version.error().description;
}

// The number 18446744073709551616 is one above the largest accepted one and must be refused, not
// wrapped round to 0. "0123" fails as a pre-release because it is all digits with a leading zero.
INSTANTIATE_TEST_SUITE_P(Table, SemVerRejects,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "01.1.1", "1.01.1", "1.1.01", "1.2.3-0123",
                                           "1.2.3-0123.0123", "1.2.3-", "1.2.3+", "1.2.3-+", "1.2.3-alpha..1",
                                           "1.2.3-alpha_beta", "1.2.3+build+2", "1.2.3++", "-1.2.3", "1.-2.3",
                                           "v1.2.3", " 1.2.3", "1.2.3 ", "a.b.c", "1.2.3.DEV",
                                           "18446744073709551616.0.0", "1..3"));

// Each version is below the next one; the example order of SemVer's section
// 11, with build metadata that must not count.
TEST(SemVerPrecedence, FollowsTheStandardOrder) {
  // The list must be strictly ascending, because positions stand in for the expected order. It
  // holds the less obvious steps: "alpha.1" is below "alpha.beta" since numbers rank below words,
  // and "beta.2" is below "beta.11" since numbers are not compared as text.
  const std::string_view ascending[] = {"0.9.9",         "1.0.0-0.3.7",  "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                        "1.0.0-beta",    "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",
                                        "1.0.1",         "1.1.0",        "2.0.0",        "10.0.0"};
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      const auto a = parse_semver(ascending[i]);
      const auto b = parse_semver(ascending[j]);
      ASSERT_TRUE(a && b);
      // For i = 6 and j = 7, "1.0.0-beta.2" against "1.0.0-beta.11", the indices give less; the
      // swapped pair gives greater, and i == j gives equal.
      EXPECT_EQ(compare_precedence(*a, *b), i <=> j) << ascending[i] << " against " << ascending[j];
    }
  }
  // Tested apart from the list, where two equal versions could not both have a place.
  EXPECT_EQ(compare_precedence(*parse_semver("1.0.0+build.1"), *parse_semver("1.0.0+build.2")),
            std::strong_ordering::equal);
}

}  // namespace
}  // namespace velmora::shell
