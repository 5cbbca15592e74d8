#include "url/utf8.hpp"

namespace velmora::url {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// https://encoding.spec.whatwg.org/#utf-8-decoder
// Runs the Encoding Standard's UTF-8 decoder over `text`; `emit_valid` gets
// each valid sequence as a byte range, `emit_error` each error. Returns
// whether there was no error.
template <typename Valid, typename Error>
bool decode(std::string_view text, Valid emit_valid, Error emit_error) {
  bool ok = true;
  std::size_t needed = 0;
  std::size_t seen = 0;
  std::size_t start = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (needed == 0) {
      start = i;
      if (b < 0x80) {
        emit_valid(i, 1);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        ok = false;
        emit_error();
      }
      ++i;
      continue;
    }
    if (b < lower || b > upper) {
      // The byte is not consumed: it starts the next sequence.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      ok = false;
      emit_error();
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    ++i;
    if (++seen == needed) {
      emit_valid(start, needed + 1);
      needed = seen = 0;
    }
  }
  if (needed != 0) {
    ok = false;
    emit_error();
  }
  return ok;
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      return decode(text, [](std::size_t, std::size_t) {}, [] {});
    }
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  decode(
      text, [&](std::size_t pos, std::size_t len) { out.append(text.substr(pos, len)); },
      [&] { out.append(replacement); });
  return out;
}

}  // namespace velmora::url
