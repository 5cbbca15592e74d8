/*
 * Turns the host part of a URL into a kind plus its normalized text, or nothing when the host is
 * invalid. parse_host picks the route: brackets lead to the IPv6 parser, opaque hosts are checked
 * and percent-encoded, and the rest is percent-decoded and converted to an ASCII domain. If that
 * domain ends in a number, it has to parse as IPv4. Addresses go through their numeric form and
 * are serialized again, so different spellings of one address give the same text.
 */
#include "url/host.hpp"

#include <charconv>

#include "url/idna.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace velmora::url {

namespace {

constexpr bool is_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_byte(unsigned char c) noexcept {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// An IPv4 number: decimal, octal with a leading 0, hex with 0x. Values that
// do not fit in 64 bits saturate; anything above 2^32 fails later anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // Makes an empty part fail, as in "1..2".
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" with no digits after it passes and counts as 0, because the loop below then has nothing
  // to reject.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // A lone "0" is too short for this branch and stays decimal; "08" gets here and fails, as 8 is
    // no octal digit.
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned digit = 0;
    if (radix == 16 && is_hex_digit(c)) {
      digit = hex_value(c);
    } else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // Up to 2^56 - 1 the step cannot overflow, even with radix 16. Once saturated, the value stays
    // above that bound, so further digits cannot wrap it back to a small number.
    value = value > (UINT64_MAX >> 8) ? UINT64_MAX : value * radix + digit;
  }
  return value;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
// Whether the last label (ignoring one trailing dot) is a number, in which
// case the host must be an IPv4 address.
bool ends_in_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  }
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char ch : last) all_digits = all_digits && is_digit(static_cast<unsigned char>(ch));
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<std::string> parse_opaque_host(std::string_view input) {
  // Tested on the raw input, before encoding. "%" is not among the forbidden bytes, so escapes
  // already present get through.
  for (char ch : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  std::string out;
  out.reserve(input.size());
  append_encoded(out, input, EncodeSet::c0_control);
  return out;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Reached with four numbers stored only if a fifth part follows; stops the write past the
    // array.
    if (count == 4) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the earlier ones leave: below 2^32 when alone, below 2^8
  // as the fourth. "1.2" has a limit of 2^24 and gives 2 + (1 << 24), which is 1.0.0.2.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // Reads past the end give -1, so the lookahead below needs no bounds checks.
  auto at = [&](std::size_t i) -> int {
    return i < n ? static_cast<unsigned char>(input[i]) : -1;
  };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // Holds the index of the first piece after the gap. The skipped piece stays zero, so "::"
    // stands for at least one zero piece.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    // The colon ending a piece is consumed further down, so one found here is the second of a
    // "::". A second gap would be ambiguous and fails.
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Stops after four digits; a fifth is then neither a colon nor the end and fails below.
    while (length < 4 && at(p) != -1 && is_hex_digit(static_cast<unsigned char>(at(p)))) {
      value = value * 16 + hex_value(static_cast<unsigned char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hex, so go back and read them again as decimal.
      p -= length;
      if (piece > 6) return std::nullopt;
      std::size_t numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !is_digit(static_cast<unsigned char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_digit(static_cast<unsigned char>(at(p)))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A second digit after a leading 0 is refused, so "01" fails here although parse_ipv4
            // would take it.
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: 192.168 becomes 0xC0 * 0x100 + 0xA8 = 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the very end fails, while in "1::" another colon still follows.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces after the gap to the end, last one first. For "::1", compress is 1 and
    // piece is 2, so one swap exchanges address[1] with address[7].
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  char buf[4];
  for (int i = 3; i >= 0; --i) {
    const auto octet = static_cast<unsigned>((address >> (8 * i)) & 0xFF);
    const auto r = std::to_chars(buf, buf + sizeof buf, octet);
    out.append(buf, r.ptr);
    if (i != 0) out.push_back('.');
  }
  return out;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // Compress the first longest run of two or more zero pieces.
  std::optional<std::size_t> compress;
  // Starting at 1 leaves a lone zero piece written out, and the strict comparison below keeps the
  // earlier of two equally long runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  char buf[5];
  for (std::size_t i = 0; i < 8; ++i) {
    // Skips the rest of the compressed run; the first nonzero piece ends the skipping, so later
    // zeros are written.
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Past the start, the previous piece has already written one colon, so a second completes
      // the "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, unsigned{address[i]}, 16);
    out.append(buf, r.ptr);
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// https://url.spec.whatwg.org/#concept-host-parser
std::optional<ParsedHost> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return ParsedHost{HostKind::ipv6, serialize_ipv6(*address)};
  }
  if (is_opaque) {
    auto text = parse_opaque_host(input);
    if (!text) return std::nullopt;
    // An empty opaque host is valid and gets its own kind.
    return ParsedHost{text->empty() ? HostKind::empty : HostKind::opaque, std::move(*text)};
  }
  // Percent-decoding can produce invalid UTF-8; decoding it then gives
  // U+FFFD, which domain to ASCII rejects. Without a "%" the input is
  // already valid UTF-8 and needs no copy.
  std::optional<std::string> ascii;
  if (input.find('%') == std::string_view::npos) {
    ascii = domain_to_ascii(input, false);
  } else {
    std::string domain = percent_decode(input);
    if (!is_valid_utf8(domain)) domain = repair_utf8(domain);
    ascii = domain_to_ascii(domain, false);
  }
  if (!ascii) return std::nullopt;
  if (ends_in_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    return ParsedHost{HostKind::ipv4, serialize_ipv4(*address)};
  }
  return ParsedHost{HostKind::domain, std::move(*ascii)};
}

}  // namespace velmora::url
