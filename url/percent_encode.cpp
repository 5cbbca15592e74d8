#include "url/percent_encode.hpp"

#include <array>

namespace velmora::url {

namespace {

// One bit per set for each ASCII byte, built once at compile time.
constexpr std::uint8_t bit(EncodeSet set) noexcept {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

constexpr std::array<std::uint8_t, 128> make_table() noexcept {
  std::array<std::uint8_t, 128> t{};
  auto add = [&t](std::string_view extra, std::initializer_list<EncodeSet> into) {
    for (char ch : extra) {
      for (EncodeSet s : into) t[static_cast<unsigned char>(ch)] |= bit(s);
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

constexpr auto table = make_table();

constexpr char hex_upper[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
  if (byte >= 0x80) return true;
  return (table[byte] & bit(set)) != 0;
}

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
    if (c == '%' && i + 2 < text.size() &&
        is_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
        is_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace velmora::url
