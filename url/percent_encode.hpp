// Percent-encoding as URL records need it: the encode sets of the URL
// Standard and percent-decoding. Input text is valid UTF-8 here (the parser
// repairs it first), so encoding a code point's UTF-8 form byte by byte is the
// same as encoding the code point: every set holds all bytes above 0x7E.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::url {

enum class EncodeSet : std::uint8_t {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
};

// True when the byte must be written as %XX in the given set.
[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set) noexcept;

// Appends `byte` to `out`, as %XX (upper-case hex) when the set holds it.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);

// Appends every byte of `text`, percent-encoding the ones the set holds.
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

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
