/*
 * Converts the updater's memory to and from key=value lines and decides from it when a check is
 * due. parse_state falls back to the defaults as a whole on the first bad line, so no half-read
 * state gets out.
 */
#include "updater/state.hpp"

#include <charconv>

namespace velmora::update {

namespace {

// Leaves out untouched unless the whole text is one number that fits T.
template <class T>
bool read_number(std::string_view text, T& out) noexcept {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  out = value;
  return true;
}

}  // namespace

State parse_state(std::string_view text) {
  State state;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is still read.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    bool ok = true;
    // Unknown keys are skipped, leaving ok true.
    if (key == "highest_serial") ok = read_number(value, state.highest_serial);
    else if (key == "last_check") ok = read_number(value, state.last_check);
    else if (key == "failures") ok = read_number(value, state.failures);
    if (!ok) return {};
  }
  return state;
}

std::string format_state(const State& state) {
  return "highest_serial=" + std::to_string(state.highest_serial) + "\nlast_check=" + std::to_string(state.last_check) +
         "\nfailures=" + std::to_string(state.failures) + "\n";
}

bool check_due(const State& state, std::int64_t now) noexcept {
  // With last_check at 1000, the next check is due from 87400.
  return state.last_check == 0 || now < state.last_check || now - state.last_check >= seconds_between_checks;
}

}  // namespace velmora::update
