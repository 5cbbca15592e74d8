/*
 * Trims C0 controls and spaces from both ends, then scans the rest once for bytes that might need
 * work. Only a hit there leads to the exact tab and newline search or the UTF-8 check, and text is
 * copied only when something has to change.
 */
#include "url/input.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

#include "url/utf8.hpp"

namespace velmora::url {

namespace {

// https://infra.spec.whatwg.org/#c0-control-or-space
constexpr bool is_c0_or_space(unsigned char c) noexcept { return c <= 0x20; }

}  // namespace

bool clean_input(std::string_view input, std::string& out) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && is_c0_or_space(static_cast<unsigned char>(input[begin]))) ++begin;
  while (end > begin && is_c0_or_space(static_cast<unsigned char>(input[end - 1]))) --end;
  const std::string_view trimmed = input.substr(begin, end - begin);
  // Eight bytes at a time: any byte above 0x7F, any byte below 0x0E (which
  // covers tab, LF and CR); the exact search runs only after a hit.
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t any_high = 0;
  std::uint64_t any_low = 0;
  std::size_t k = 0;
  for (; k + 8 <= trimmed.size(); k += 8) {
    std::uint64_t w;
    std::memcpy(&w, trimmed.data() + k, 8);
    any_high |= w;
    // A byte below 0x0E wraps and gets its top bit set (0x09 - 0x0E gives 0xFB); & ~w drops bytes
    // above 0x7F. A borrow can also flag a 0x0E above such a byte, which costs only a needless
    // search.
    any_low |= (w - ones * 0x0E) & ~w;
  }
  bool low = (any_low & highs) != 0;
  for (; k < trimmed.size(); ++k) {
    const auto c = static_cast<unsigned char>(trimmed[k]);
    any_high |= c;
    low |= c < 0x0E;
  }
  const bool has_non_ascii = (any_high & highs) != 0;
  const bool has_tab_or_newline =
      (low || has_non_ascii) && trimmed.find_first_of("\t\n\r") != std::string_view::npos;
  const bool valid = !has_non_ascii || is_valid_utf8(trimmed);
  // On false, out is left untouched, so the caller must go on with input.
  if (trimmed.size() == input.size() && !has_tab_or_newline && valid) return false;
  std::string stripped;
  if (has_tab_or_newline) {
    stripped.reserve(trimmed.size());
    for (char ch : trimmed) {
      if (ch != '\t' && ch != '\n' && ch != '\r') stripped.push_back(ch);
    }
  } else {
    stripped.assign(trimmed);
  }
  // valid was judged before stripping and still holds, since removing whole ASCII characters
  // cannot split a UTF-8 sequence.
  out = valid ? std::move(stripped) : repair_utf8(stripped);
  return true;
}

}  // namespace velmora::url
