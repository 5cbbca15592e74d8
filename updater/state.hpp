// What the updater remembers for one user between runs, as a small text
// file in its own folder, and the rules that read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::update {

inline constexpr std::int64_t seconds_between_checks = 24 * 60 * 60;
// After this many failed attempts in a row the user is told where to
// download the new version by hand.
inline constexpr unsigned failures_before_notice = 3;

struct State {
  std::uint64_t highest_serial = 0;  // of the last feed acted on
  std::int64_t last_check = 0;       // seconds since 1970-01-01 UTC; 0: never
  unsigned failures = 0;             // failed attempts in a row

  friend bool operator==(const State&, const State&) = default;
};

// A missing or damaged file reads as a fresh state: the updater must go on
// working, and the feed's expiry still bounds what an old feed can do.
[[nodiscard]] State parse_state(std::string_view text);
[[nodiscard]] std::string format_state(const State& state);

// At most one check a day; a clock set back counts as due, or a wrong date
// once would stop updates until that date came round again.
[[nodiscard]] bool check_due(const State& state, std::int64_t now) noexcept;

}  // namespace velmora::update
