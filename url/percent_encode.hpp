// Percent-encoding as URL records need it: the encode sets of the URL
// Standard and percent-decoding. Input text is valid UTF-8 here (the parser
// repairs it first), so encoding a code point's UTF-8 form byte by byte is the
// same as encoding the code point: every set holds all bytes above 0x7E.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velmora::url {

enum class EncodeSet : std::uint8_t {
  c0_control,     // https://url.spec.whatwg.org/#c0-control-percent-encode-set
  fragment,       // https://url.spec.whatwg.org/#fragment-percent-encode-set
  query,          // https://url.spec.whatwg.org/#query-percent-encode-set
  special_query,  // https://url.spec.whatwg.org/#special-query-percent-encode-set
  path,           // https://url.spec.whatwg.org/#path-percent-encode-set
  userinfo,       // https://url.spec.whatwg.org/#userinfo-percent-encode-set
  component,      // https://url.spec.whatwg.org/#component-percent-encode-set
};

namespace detail {

constexpr std::uint8_t set_bit(EncodeSet set) noexcept {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

// One bit per set for each ASCII byte, built at compile time.
constexpr std::array<std::uint8_t, 128> make_encode_table() noexcept {
  std::array<std::uint8_t, 128> t{};
  auto add = [&t](std::string_view extra, std::initializer_list<EncodeSet> into) {
    for (char ch : extra) {
      for (EncodeSet s : into) t[static_cast<unsigned char>(ch)] |= set_bit(s);
    }
  };
  constexpr std::uint8_t all = 0x7F;
  for (unsigned c = 0; c < 0x20; ++c) t[c] = all;
  t[0x7F] = all;
  using enum EncodeSet;
  // The fragment set adds to the C0 control set; the query set too; each of
  // the others is the query set plus the code points listed for it.
  add(" \"<>`", {fragment});
  add(" \"#<>", {query, special_query, path, userinfo, component});
  add("'", {special_query});
  add("?^`{}", {path, userinfo, component});
  add("/:;=@[\\]^|", {userinfo, component});
  add("$%&+,", {component});
  return t;
}

inline constexpr auto encode_table = make_encode_table();

}  // namespace detail

// True when the byte must be written as %XX in the given set.
[[nodiscard]] constexpr bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
  return byte >= 0x80 || (detail::encode_table[byte] & detail::set_bit(set)) != 0;
}

// https://url.spec.whatwg.org/#percent-encode
// Appends `byte` to `out`, as %XX (upper-case hex) when the set holds it.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);

// Appends every byte of `text`, percent-encoding the ones the set holds.
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// https://url.spec.whatwg.org/#string-percent-decode
// Replaces each %XX (two hex digits) by its byte; other bytes stay as they are.
[[nodiscard]] std::string percent_decode(std::string_view text);

[[nodiscard]] constexpr bool is_hex_digit(unsigned char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

[[nodiscard]] constexpr unsigned hex_value(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10U;
  return c - 'A' + 10U;
}

}  // namespace velmora::url
