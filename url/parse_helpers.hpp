// Code point tests and scheme facts that both ways of parsing read: the state
// machine (url.cpp) and the shortcut for common URLs (fast_path.cpp). One
// definition each, so the two ways cannot come to disagree.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::url {

constexpr bool is_alpha(int c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }
constexpr char to_lower(int c) noexcept {
  return static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

// https://url.spec.whatwg.org/#default-port
// Default port of a special scheme; -1 for "file" and non-special schemes.
inline long default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// https://url.spec.whatwg.org/#special-scheme
inline bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Whether `a` lower-cased is `b` (which is lower case already).
inline bool iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
inline bool is_single_dot(std::string_view s) noexcept { return s == "." || iequals(s, "%2e"); }

// https://url.spec.whatwg.org/#double-dot-path-segment
inline bool is_double_dot(std::string_view s) noexcept {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

}  // namespace velmora::url
