// Semantic versions after the SemVer 2.0.0 grammar.
#pragma once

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

}  // namespace velmora::shell
