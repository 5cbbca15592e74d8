/*
 * Reads version text into a SemVer and orders two of them by precedence. The parser works from the
 * back: it cuts off build metadata, then the pre-release, and reads three numbers from what is
 * left. The helpers name only the part that failed; parse_semver puts the quoted input in front.
 * compare_precedence checks nothing itself and relies on the form the parser enforces, such as
 * non-empty identifiers.
 */
#include "shell/semver.hpp"

#include <algorithm>
#include <charconv>
#include <string>

namespace velmora::shell {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) noexcept {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) noexcept {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// <numeric identifier>: "0", or a positive digit followed by digits.
Result<std::uint64_t> numeric_identifier(std::string_view part, std::string_view what) {
  if (part.empty() || !all_digits(part)) return fail(std::string(what) + " is not a number");
  if (part.size() > 1 && part[0] == '0') return fail(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Only digits get this far, so a failure here is overflow: 18446744073709551615 still fits, one
  // more does not.
  if (error != std::errc{} || end != part.data() + part.size()) return fail(std::string(what) + " is too large");
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. In a pre-release a
// purely numeric identifier may not have a leading zero; in build metadata
// it may.
Result<void> identifiers(std::string_view text, bool pre_release) {
  const std::string what = pre_release ? "pre-release" : "build metadata";
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches "", ".a", "a..b" and "a."; for the last, start equals the text's size, where substr
    // gives an empty view and does not throw.
    if (id.empty()) return fail(what + " has an empty identifier");
    for (char c : id) {
      if (!is_identifier_char(c)) return fail(what + " has a character outside [0-9A-Za-z-]");
    }
    // "0" and "01a" pass, "01" does not.
    if (pre_release && all_digits(id) && id.size() > 1 && id[0] == '0') {
      return fail(what + " has a numeric identifier with a leading zero");
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view rest = text;

  // Build metadata runs from the first "+" to the end; it contains no "+".
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    // Cut first because build metadata may hold a "-": in "1.0.0+a-b" the search below would
    // otherwise find a pre-release inside it. A second "+" stays in this piece and is refused as a
    // bad character.
    const std::string_view build = rest.substr(plus + 1);
    if (auto ok = identifiers(build, false); !ok) return fail(quoted(text) + ": " + ok.error().description);
    version.build_metadata = std::string(build);
    rest = rest.substr(0, plus);
  }
  // The version core contains no "-", so the first one starts the pre-release.
  if (const std::size_t minus = rest.find('-'); minus != std::string_view::npos) {
    const std::string_view pre = rest.substr(minus + 1);
    if (auto ok = identifiers(pre, true); !ok) return fail(quoted(text) + ": " + ok.error().description);
    version.pre_release = std::string(pre);
    rest = rest.substr(0, minus);
  }

  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  const std::string_view names[] = {"major version", "minor version", "patch version"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return fail(quoted(text) + " is not MAJOR.MINOR.PATCH");
    }
    auto number = numeric_identifier(rest.substr(0, dot), names[i]);
    if (!number) return fail(quoted(text) + ": " + number.error().description);
    *parts[i] = *number;
    rest = last ? std::string_view{} : rest.substr(dot + 1);
  }
  return version;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // false orders before true, so a release is greater than its pre-release, and two releases are
    // equal.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  std::string_view x = a.pre_release, y = b.pre_release;
  while (true) {
    // With all earlier identifiers equal, the side with some left is greater: "alpha" is below
    // "alpha.1".
    if (x.empty() || y.empty()) return !x.empty() <=> !y.empty();
    const std::size_t xe = std::min(x.find('.'), x.size()), ye = std::min(y.find('.'), y.size());
    const std::string_view xi = x.substr(0, xe), yi = y.substr(0, ye);
    const bool xn = all_digits(xi), yn = all_digits(yi);
    std::strong_ordering c = std::strong_ordering::equal;
    // Compared as text, so numbers too long for 64 bits, which the parser accepts here, cannot
    // overflow; "9" is below "10" by length.
    if (xn && yn) {
      // No leading zeros: the longer number is the larger.
      c = xi.size() != yi.size() ? xi.size() <=> yi.size() : xi.compare(yi) <=> 0;
    } else if (xn != yn) {
      c = yn <=> xn;  // numeric below alphanumeric
    } else {
      c = xi.compare(yi) <=> 0;
    }
    if (c != 0) return c;
    // Drops the identifier and its dot. The last one has no dot, and remove_prefix past the end is
    // undefined, hence the min.
    x.remove_prefix(std::min(x.size(), xe + 1));
    y.remove_prefix(std::min(y.size(), ye + 1));
  }
}

}  // namespace velmora::shell
