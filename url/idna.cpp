#include "url/idna.hpp"

#include <array>

namespace velmora::url {

namespace {

// https://url.spec.whatwg.org/#forbidden-domain-code-point
// Forbidden domain code points that can appear in an ASCII domain: the C0
// controls, space, # % / : < > ? @ [ \ ] ^ | and DEL.
constexpr std::array<bool, 128> make_forbidden_table() noexcept {
  std::array<bool, 128> t{};
  for (unsigned c = 0; c < 0x20; ++c) t[c] = true;
  for (char c : std::string_view(" #%/:<>?@[\\]^|\x7F")) t[static_cast<unsigned char>(c)] = true;
  return t;
}

constexpr auto forbidden_table = make_forbidden_table();

constexpr bool is_forbidden_domain_byte(unsigned char c) noexcept {
  return c < 0x80 && forbidden_table[c];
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

// https://url.spec.whatwg.org/#concept-domain-to-ascii
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (!be_strict && is_ascii(domain)) {
    // One pass: lower-case and check for forbidden code points.
    if (domain.empty()) return std::nullopt;
    std::string result(domain.size(), '\0');
    for (std::size_t i = 0; i < domain.size(); ++i) {
      const auto c = static_cast<unsigned char>(domain[i]);
      if (is_forbidden_domain_byte(c)) return std::nullopt;
      result[i] = static_cast<char>(to_lower(c));
    }
    return result;
  }
  auto result = uts46_to_ascii(domain, be_strict);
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
