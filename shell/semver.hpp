// Semantic versions after the SemVer 2.0.0 grammar.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace velmora::shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // dot-separated identifiers, empty when none
  std::string build_metadata;  // dot-separated identifiers, empty when none

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

[[nodiscard]] Result<SemVer> parse_semver(std::string_view text);

// SemVer precedence (its section 11): build metadata does not count, a
// pre-release comes before its release, numeric identifiers compare as
// numbers and below alphanumeric ones.
[[nodiscard]] std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace velmora::shell
