/*
 * Reads a version text strictly into four numbers and compares two of them as arrays, where the
 * first differing number decides: 131.0.2903.40 is older than 131.0.2903.112, though as text it
 * would sort after it.
 */
#include "shell/rules/engine_version.hpp"

#include <charconv>

namespace velmora::shell {

std::optional<EngineVersion> parse_engine_version(std::string_view text) noexcept {
  // A channel name may follow the numbers, after one space.
  if (const auto space = text.find(' '); space != std::string_view::npos) {
    // A space with nothing after it is refused; what does follow is not looked at.
    if (space + 1 >= text.size()) return std::nullopt;
    text = text.substr(0, space);
  }
  EngineVersion version{};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    if (at == end || *at < '0' || *at > '9') return std::nullopt;
    const auto [next, error] = std::from_chars(at, end, version[i]);
    // Reached when a number exceeds 32 bits, such as 4294967296.
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  // Refuses leftovers, such as the ".5" of "1.2.3.4.5".
  if (at != end) return std::nullopt;
  return version;
}

std::optional<bool> engine_version_at_least(std::string_view found, std::string_view needed) noexcept {
  const auto have = parse_engine_version(found);
  const auto want = parse_engine_version(needed);
  if (!have || !want) return std::nullopt;
  return *have >= *want;
}

}  // namespace velmora::shell
