/*
 * Converts byte by byte in both directions. The set's table decides what is escaped; only the
 * component set holds "%", so the others leave existing escapes as they are.
 */
#include "url/percent_encode.hpp"

namespace velmora::url {

namespace {

constexpr char hex_upper[] = "0123456789ABCDEF";

}  // namespace

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    const char enc[3] = {'%', hex_upper[byte >> 4], hex_upper[byte & 0xF]};
    out.append(enc, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char ch : text) append_encoded(out, static_cast<unsigned char>(ch), set);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A "%" without two hex digits after it is copied as is: in "a%4", i + 2 is 3, the size.
    if (c == '%' && i + 2 < text.size() &&
        is_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
        is_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(text[i + 2]))));
      // Skipping both digits keeps decoding to one pass: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace velmora::url
