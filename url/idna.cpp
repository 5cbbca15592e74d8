#include "url/idna.hpp"

namespace velmora::url {

namespace {

// Forbidden domain code points that can appear in an ASCII domain: the C0
// controls, space, # % / : < > ? @ [ \ ] ^ | and DEL.
constexpr bool is_forbidden_domain_byte(unsigned char c) noexcept {
  switch (c) {
    case ' ': case '#': case '%': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
    case 0x7F:
      return true;
    default:
      return c < 0x20;
  }
}

constexpr unsigned char to_lower(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// An ASCII domain is only lower-cased: the URL Standard leaves ASCII labels,
// "xn--" ones included, as they are rather than checking their Punycode. It
// also keeps the common case away from the library.
bool is_ascii(std::string_view domain) noexcept {
  for (char ch : domain) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::optional<std::string> result;
  if (!be_strict && is_ascii(domain)) {
    result.emplace(domain);
    for (char& ch : *result) ch = static_cast<char>(to_lower(static_cast<unsigned char>(ch)));
  } else {
    result = uts46_to_ascii(domain, be_strict);
  }
  if (!result) return std::nullopt;
  if (!be_strict) {
    if (result->empty()) return std::nullopt;
    for (char ch : *result) {
      if (is_forbidden_domain_byte(static_cast<unsigned char>(ch))) return std::nullopt;
    }
  }
  return result;
}

}  // namespace velmora::url
