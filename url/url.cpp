// The basic URL parser, one state at a time as the URL Standard lays it out
// (without the state override that only the setters of the JavaScript API
// use). It runs over valid UTF-8 bytes: every decision the parser takes is
// about ASCII code points, and every non-ASCII code point is percent-encoded
// or handed to the host parser whole, so bytes and code points agree.
#include "url/url.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "url/host.hpp"
#include "url/url_internal.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace velmora::url {

namespace {

enum class State : std::uint8_t {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

constexpr int eof = -1;

constexpr bool is_alpha(int c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }
constexpr char to_lower(int c) noexcept {
  return static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

// Default port of a special scheme; -1 for "file" and non-special schemes.
long default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

constexpr bool is_c0_or_space(unsigned char c) noexcept { return c <= 0x20; }

// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

// "C:" only.
bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) noexcept { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) noexcept {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Removes tabs and newlines everywhere, and C0 controls and spaces at both
// ends; then repairs invalid UTF-8. Returns false when `input` needs none of
// this, so the common case parses the caller's text without a copy.
bool clean_input(std::string_view input, std::string& out) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && is_c0_or_space(static_cast<unsigned char>(input[begin]))) ++begin;
  while (end > begin && is_c0_or_space(static_cast<unsigned char>(input[end - 1]))) --end;
  const std::string_view trimmed = input.substr(begin, end - begin);
  // Eight bytes at a time: any byte above 0x7F, any byte below 0x0E (which
  // covers tab, LF and CR); the exact search runs only after a hit.
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t any_high = 0;
  std::uint64_t any_low = 0;
  std::size_t k = 0;
  for (; k + 8 <= trimmed.size(); k += 8) {
    std::uint64_t w;
    std::memcpy(&w, trimmed.data() + k, 8);
    any_high |= w;
    any_low |= (w - ones * 0x0E) & ~w;
  }
  bool low = (any_low & highs) != 0;
  for (; k < trimmed.size(); ++k) {
    const auto c = static_cast<unsigned char>(trimmed[k]);
    any_high |= c;
    low |= c < 0x0E;
  }
  const bool has_non_ascii = (any_high & highs) != 0;
  const bool has_tab_or_newline =
      (low || has_non_ascii) && trimmed.find_first_of("\t\n\r") != std::string_view::npos;
  const bool valid = !has_non_ascii || is_valid_utf8(trimmed);
  if (trimmed.size() == input.size() && !has_tab_or_newline && valid) return false;
  std::string stripped;
  if (has_tab_or_newline) {
    stripped.reserve(trimmed.size());
    for (char ch : trimmed) {
      if (ch != '\t' && ch != '\n' && ch != '\r') stripped.push_back(ch);
    }
  } else {
    stripped.assign(trimmed);
  }
  out = valid ? std::move(stripped) : repair_utf8(stripped);
  return true;
}

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  std::expected<Url, ParseError> run();

 private:
  [[nodiscard]] int at(std::ptrdiff_t i) const noexcept {
    return i < std::ssize(in_) ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)]) : eof;
  }
  // The text after the current code point.
  [[nodiscard]] std::string_view remaining() const noexcept {
    return p_ + 1 < std::ssize(in_) ? in_.substr(static_cast<std::size_t>(p_ + 1)) : std::string_view{};
  }
  // The text from the current code point on.
  [[nodiscard]] std::string_view from_pointer() const noexcept {
    return p_ < std::ssize(in_) ? in_.substr(static_cast<std::size_t>(p_)) : std::string_view{};
  }
  [[nodiscard]] bool special() const noexcept { return special_; }
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host_kind = base_->host_kind;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  // Length of the run from the current position of bytes that `plain`
  // accepts; lets the hot states copy whole runs instead of single bytes.
  template <typename Plain>
  [[nodiscard]] std::size_t plain_run(Plain plain) const noexcept {
    std::size_t i = static_cast<std::size_t>(p_);
    while (i < in_.size() && plain(static_cast<unsigned char>(in_[i]))) ++i;
    return i - static_cast<std::size_t>(p_);
  }
  // Appends a run of plain bytes to `out` and leaves the pointer on its last
  // byte; returns false (doing nothing) when the current byte is not plain.
  template <typename Plain>
  bool take_run(std::string& out, Plain plain) {
    const std::size_t len = plain_run(plain);
    if (len == 0) return false;
    out.append(in_.substr(static_cast<std::size_t>(p_), len));
    p_ += static_cast<std::ptrdiff_t>(len) - 1;
    return true;
  }
  void shorten_path();
  void start_query() {
    url_.query.emplace();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::fragment;
  }
  bool set_host(std::string_view text);

  std::string_view in_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  bool special_ = false;
  std::string buffer_;
  std::ptrdiff_t p_ = 0;  // steps back to -1 when a state starts over
};

void Parser::shorten_path() {
  std::string& path = url_.path;
  if (path.empty()) return;
  const std::size_t last = path.rfind('/');
  if (url_.scheme == "file" && last == 0 &&
      is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
    return;
  }
  path.erase(last);
}

bool Parser::set_host(std::string_view text) {
  auto host = parse_host(text, !special());
  if (!host) return false;
  url_.host_kind = host->kind;
  url_.host = std::move(host->text);
  return true;
}

std::expected<Url, ParseError> Parser::run() {
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const std::ptrdiff_t n = std::ssize(in_);

  for (p_ = 0;; ++p_) {
    const int c = at(p_);
    switch (state_) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer_.push_back(to_lower(c));
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          --p_;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(to_lower(c));
        } else if (c == ':') {
          set_scheme(std::move(buffer_));
          buffer_.clear();
          if (url_.scheme == "file") {
            state_ = State::file;
          } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
            state_ = State::special_relative_or_authority;
          } else if (special()) {
            state_ = State::special_authority_slashes;
          } else if (remaining().starts_with('/')) {
            state_ = State::path_or_authority;
            ++p_;
          } else {
            url_.opaque_path = true;
            state_ = State::opaque_path;
          }
        } else {
          buffer_.clear();
          state_ = State::no_scheme;
          p_ = -1;  // start over from the first code point
        }
        break;

      case State::no_scheme:
        if (base_ == nullptr || (base_->opaque_path && c != '#')) {
          return std::unexpected(ParseError{"missing scheme, and no usable base URL"});
        }
        if (base_->opaque_path && c == '#') {
          set_scheme(base_->scheme);
          url_.path = base_->path;
          url_.opaque_path = true;
          url_.query = base_->query;
          start_fragment();
        } else if (base_->scheme != "file") {
          state_ = State::relative;
          --p_;
        } else {
          state_ = State::file;
          --p_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state_ = State::relative;
          --p_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --p_;
        }
        break;

      case State::relative:
        set_scheme(base_->scheme);
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::relative_slash;
        } else {
          copy_authority_from_base();
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != eof) {
            url_.query.reset();
            shorten_path();
            state_ = State::path;
            --p_;
          }
        }
        break;

      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          copy_authority_from_base();
          state_ = State::path;
          --p_;
        }
        break;

      case State::special_authority_slashes:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state_ = State::special_authority_ignore_slashes;
          --p_;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --p_;
        }
        break;

      case State::authority:
        if (c == '@') {
          if (at_sign_seen) buffer_.insert(0, "%40");
          at_sign_seen = true;
          for (char ch : buffer_) {
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            if (password_token_seen) {
              if (!url_.password) url_.password.emplace();
              append_encoded(*url_.password, static_cast<unsigned char>(ch), EncodeSet::userinfo);
            } else {
              append_encoded(url_.username, static_cast<unsigned char>(ch), EncodeSet::userinfo);
            }
          }
          buffer_.clear();
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer_.empty()) {
            return std::unexpected(ParseError{"credentials without a host"});
          }
          p_ -= std::ssize(buffer_) + 1;
          buffer_.clear();
          state_ = State::host;
        } else {
          const bool sp = special();
          take_run(buffer_, [sp](unsigned char b) {
            return b != '@' && b != '/' && b != '?' && b != '#' && !(sp && b == '\\');
          });
        }
        break;

      case State::host:
        if (c == ':' && !inside_brackets) {
          if (buffer_.empty()) return std::unexpected(ParseError{"missing host"});
          if (!set_host(buffer_)) return std::unexpected(ParseError{"invalid host"});
          buffer_.clear();
          state_ = State::port;
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p_;
          if (special() && buffer_.empty()) return std::unexpected(ParseError{"missing host"});
          if (!set_host(buffer_)) return std::unexpected(ParseError{"invalid host"});
          buffer_.clear();
          state_ = State::path_start;
        } else if (c == '[' || c == ']') {
          inside_brackets = c == '[';
          buffer_.push_back(static_cast<char>(c));
        } else {
          const bool sp = special();
          // A ":" inside brackets is part of the host.
          if (!take_run(buffer_, [sp](unsigned char b) {
                return b != ':' && b != '[' && b != ']' && b != '/' && b != '?' && b != '#' &&
                       !(sp && b == '\\');
              })) {
            buffer_.push_back(static_cast<char>(c));
          }
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer_.push_back(static_cast<char>(c));
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer_.empty()) {
            long port = 0;
            for (char d : buffer_) {
              port = port * 10 + (d - '0');
              if (port > 65535) return std::unexpected(ParseError{"port out of range"});
            }
            if (port == default_port(url_.scheme)) {
              url_.port.reset();
            } else {
              url_.port = static_cast<std::uint16_t>(port);
            }
            buffer_.clear();
          }
          state_ = State::path_start;
          --p_;
        } else {
          return std::unexpected(ParseError{"invalid port"});
        }
        break;

      case State::file:
        set_scheme("file");
        url_.host_kind = HostKind::empty;
        url_.host.clear();
        if (c == '/' || c == '\\') {
          state_ = State::file_slash;
        } else if (base_ != nullptr && base_->scheme == "file") {
          url_.host_kind = base_->host_kind;
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != eof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              url_.path.clear();
            }
            state_ = State::path;
            --p_;
          }
        } else {
          state_ = State::path;
          --p_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme == "file") {
            url_.host_kind = base_->host_kind;
            url_.host = base_->host;
            const std::string_view base_path = base_->path;
            if (!starts_with_windows_drive_letter(from_pointer()) && base_path.size() >= 3 &&
                is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
                (base_path.size() == 3 || base_path[3] == '/')) {
              url_.path.append(base_path.substr(0, 3));
            }
          }
          state_ = State::path;
          --p_;
        }
        break;

      case State::file_host:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (is_windows_drive_letter(buffer_)) {
            // The drive letter stays in the buffer and becomes the first
            // path segment.
            state_ = State::path;
          } else if (buffer_.empty()) {
            url_.host_kind = HostKind::empty;
            url_.host.clear();
            state_ = State::path_start;
          } else {
            if (!set_host(buffer_)) return std::unexpected(ParseError{"invalid host"});
            if (url_.host == "localhost") {
              url_.host_kind = HostKind::empty;
              url_.host.clear();
            }
            buffer_.clear();
            state_ = State::path_start;
          }
        } else {
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (special()) {
          state_ = State::path;
          if (c != '/' && c != '\\') --p_;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != eof) {
          state_ = State::path;
          if (c != '/') --p_;
        }
        break;

      case State::path:
        if (c == eof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          if (is_double_dot(buffer_)) {
            shorten_path();
            if (!slash) url_.path.push_back('/');
          } else if (is_single_dot(buffer_) && !slash) {
            url_.path.push_back('/');
          } else if (!is_single_dot(buffer_)) {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
              buffer_[1] = ':';
            }
            url_.path.push_back('/');
            url_.path.append(buffer_);
          }
          buffer_.clear();
          if (c == '?') start_query();
          if (c == '#') start_fragment();
        } else {
          const bool sp = special();
          if (!take_run(buffer_, [sp](unsigned char b) {
                return !in_encode_set(b, EncodeSet::path) && b != '/' && !(sp && b == '\\');
              })) {
            append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::path);
          }
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c == ' ') {
          // A space just before the query or fragment is encoded, so that it
          // survives as the path's last code point.
          const std::string_view rest = remaining();
          if (rest.starts_with('?') || rest.starts_with('#')) {
            url_.path.append("%20");
          } else {
            url_.path.push_back(' ');
          }
        } else if (c != eof) {
          append_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#') {
          start_fragment();
        } else if (c != eof) {
          const EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
          if (!take_run(*url_.query, [set](unsigned char b) { return !in_encode_set(b, set); })) {
            append_encoded(*url_.query, static_cast<unsigned char>(c), set);
          }
        }
        break;

      case State::fragment:
        if (c != eof &&
            !take_run(*url_.fragment,
                      [](unsigned char b) { return !in_encode_set(b, EncodeSet::fragment); })) {
          append_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
        }
        break;
    }
    // Done once a state has seen the end of the input and not stepped back.
    if (p_ >= n) break;
  }
  if (url_.password && url_.password->empty()) url_.password.reset();
  return std::move(url_);
}

// The shortcut for the URLs the client sees all day: an http(s), ws(s) or
// ftp URL with "//", a plain ASCII domain, maybe a port, and a path, query
// and fragment that need no percent-encoding and hold no dot segments. For
// those the state machine would only copy the text. Fills `url` (a fresh
// record) only on success; anything else returns false untouched and goes
// through the state machine. Tests compare both ways on
// the conformance inputs.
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

}  // namespace

bool Url::is_special() const noexcept { return is_special_scheme(scheme); }

std::string Url::href() const {
  std::string out;
  out.reserve(scheme.size() + username.size() + host.size() + path.size() + 16 +
              (query ? query->size() : 0) + (fragment ? fragment->size() : 0));
  out.append(scheme);
  out.push_back(':');
  if (has_host()) {
    out.append("//");
    if (!username.empty() || password) {
      out.append(username);
      if (password) {
        out.push_back(':');
        out.append(*password);
      }
      out.push_back('@');
    }
    out.append(host);
    if (port) {
      char buf[8];
      const auto r = std::to_chars(buf, buf + sizeof buf, unsigned{*port});
      out.push_back(':');
      out.append(buf, r.ptr);
    }
  } else if (!opaque_path && path.starts_with("//")) {
    // Without "/." the path's empty first segment would read as a host.
    out.append("/.");
  }
  out.append(path);
  if (query) {
    out.push_back('?');
    out.append(*query);
  }
  if (fragment) {
    out.push_back('#');
    out.append(*fragment);
  }
  return out;
}

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  std::string cleaned;
  const std::string_view text = clean_input(input, cleaned) ? std::string_view(cleaned) : input;
  // One result object for both ways, so the common one builds it in place.
  std::expected<Url, ParseError> result{std::in_place};
  if (!parse_common(text, *result)) result = Parser(text, base).run();
  return result;
}

std::expected<Url, ParseError> parse_by_state_machine(std::string_view input, const Url* base) {
  std::string cleaned;
  if (clean_input(input, cleaned)) return Parser(cleaned, base).run();
  return Parser(input, base).run();
}

}  // namespace velmora::url
