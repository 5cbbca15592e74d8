#include "url/fast_path.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "url/parse_helpers.hpp"
#include "url/percent_encode.hpp"

namespace velmora::url {

namespace {

// Byte classes for the shortcut, one bit each.
enum : std::uint8_t {
  host_plain = 1,      // a-z 0-9 - .
  host_upper = 2,      // A-Z
  path_plain = 4,      // neither percent-encoded in paths nor ending a segment
  query_plain = 8,     // not percent-encoded in special queries, not "#"
  fragment_plain = 16  // not percent-encoded in fragments
};

constexpr std::array<std::uint8_t, 256> make_classes() noexcept {
  std::array<std::uint8_t, 256> t{};
  for (unsigned c = 0; c < 0x80; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.') t[c] |= host_plain;
    if (b >= 'A' && b <= 'Z') t[c] |= host_upper;
    if (!in_encode_set(b, EncodeSet::path) && b != '/' && b != '\\') t[c] |= path_plain;
    if (!in_encode_set(b, EncodeSet::special_query)) t[c] |= query_plain;
    if (!in_encode_set(b, EncodeSet::fragment)) t[c] |= fragment_plain;
  }
  return t;
}

constexpr auto classes = make_classes();

}  // namespace

bool parse_common(std::string_view s, Url& url) {
  // Scheme.
  std::size_t i = 0;
  char scheme_buf[6];
  while (i < s.size() && i < 6 && is_alpha(static_cast<unsigned char>(s[i]))) {
    scheme_buf[i] = to_lower(static_cast<unsigned char>(s[i]));
    ++i;
  }
  if (i == 0 || i >= s.size() || s[i] != ':') return false;
  const std::string_view scheme(scheme_buf, i);
  const long port_default = default_port(scheme);
  if (port_default < 0) return false;  // not special, or "file"
  ++i;
  if (s.size() < i + 3 || s[i] != '/' || s[i + 1] != '/' || s[i + 2] == '/' || s[i + 2] == '\\') {
    return false;
  }
  i += 2;

  // Host: a-z 0-9 - . (upper case is lower-cased); not ending in a number.
  const std::size_t host_begin = i;
  std::uint8_t seen = 0;
  while (i < s.size()) {
    const std::uint8_t cls = classes[static_cast<unsigned char>(s[i])];
    if ((cls & (host_plain | host_upper)) == 0) break;
    seen |= cls;
    ++i;
  }
  const bool upper = (seen & host_upper) != 0;
  const std::string_view host = s.substr(host_begin, i - host_begin);
  if (host.empty()) return false;
  // https://url.spec.whatwg.org/#ends-in-a-number-checker, cut short: a last
  // label that starts with a digit may be a number, so the state machine
  // decides.
  {
    std::string_view last = host;
    if (last.back() == '.') last.remove_suffix(1);
    const std::size_t dot = last.rfind('.');
    if (dot != std::string_view::npos) last.remove_prefix(dot + 1);
    if (last.empty() || is_digit(static_cast<unsigned char>(last.front()))) return false;
  }

  // Port.
  std::optional<std::uint16_t> port;
  if (i < s.size() && s[i] == ':') {
    ++i;
    long value = 0;
    const std::size_t digits_begin = i;
    while (i < s.size() && is_digit(static_cast<unsigned char>(s[i]))) {
      value = value * 10 + (s[i] - '0');
      if (value > 65535) return false;
      ++i;
    }
    if (i > digits_begin && value != port_default) port = static_cast<std::uint16_t>(value);
  }
  if (i < s.size() && s[i] != '/' && s[i] != '?' && s[i] != '#') return false;

  // Path, segment by segment.
  const std::size_t path_begin = i;
  while (i < s.size() && s[i] != '?' && s[i] != '#') {
    const std::size_t seg_begin = ++i;  // past the "/"
    while (i < s.size() && (classes[static_cast<unsigned char>(s[i])] & path_plain) != 0) ++i;
    if (i < s.size() && s[i] != '/' && s[i] != '?' && s[i] != '#') return false;
    const std::string_view seg = s.substr(seg_begin, i - seg_begin);
    if (!seg.empty() && seg.size() <= 6 && (seg[0] == '.' || seg[0] == '%') &&
        (is_single_dot(seg) || is_double_dot(seg))) {
      return false;
    }
  }
  const std::string_view path = s.substr(path_begin, i - path_begin);

  // Query and fragment.
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  if (i < s.size() && s[i] == '?') {
    const std::size_t q = ++i;
    while (i < s.size() && (classes[static_cast<unsigned char>(s[i])] & query_plain) != 0) ++i;
    if (i < s.size() && s[i] != '#') return false;
    query = s.substr(q, i - q);
  }
  if (i < s.size() && s[i] == '#') {
    const std::size_t f = ++i;
    while (i < s.size() && (classes[static_cast<unsigned char>(s[i])] & fragment_plain) != 0) ++i;
    if (i < s.size()) return false;
    fragment = s.substr(f);
  }

  url.scheme.assign(scheme);
  url.host_kind = HostKind::domain;
  url.host.assign(host);
  if (upper) {
    for (char& ch : url.host) ch = to_lower(static_cast<unsigned char>(ch));
  }
  url.port = port;
  // The record is fresh, so appending is assigning (and g++ 12 at -O3 warns
  // wrongly about assigning a literal here).
  if (path.empty()) {
    url.path.push_back('/');
  } else {
    url.path.append(path);
  }
  if (query) url.query.emplace(*query);
  if (fragment) url.fragment.emplace(*fragment);
  return true;
}


}  // namespace velmora::url
