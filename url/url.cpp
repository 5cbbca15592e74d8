// The basic URL parser, one state at a time as the URL Standard lays it out
// (without the state override that only the setters of the JavaScript API
// use). It runs over valid UTF-8 bytes: every decision the parser takes is
// about ASCII code points, and every non-ASCII code point is percent-encoded
// or handed to the host parser whole, so bytes and code points agree.
#include "url/url.hpp"

#include <charconv>
#include <cstddef>
#include <iterator>
#include <utility>

#include "url/fast_path.hpp"
#include "url/host.hpp"
#include "url/input.hpp"
#include "url/parse_helpers.hpp"
#include "url/percent_encode.hpp"
#include "url/url_internal.hpp"

namespace velmora::url {

namespace {

// Turns text into a Url record by a state machine, and a record back into text. parse() cleans the
// input, tries parse_common() first and runs Parser on the same text when that declines;
// parse_by_state_machine() goes straight to Parser. Parser::run() moves one index over the bytes,
// and the current state decides what a byte means, which Url field it feeds and which state comes
// next. Text whose role is still open waits in a shared buffer that a state must empty, or leave
// on purpose, before the next one uses it. Url::href() joins the stored fields without encoding
// them again.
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

// Lies outside the 0 to 255 that at() returns for real bytes, so a comparison with a character
// can't match it.
constexpr int eof = -1;

// https://url.spec.whatwg.org/#windows-drive-letter
// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
// "C:" only.
bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  // Two matching characters are not enough: the letter must end the text or be followed by a
  // delimiter. "C:/x" and "C|" pass, "C:x" does not.
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Good for one run: run() moves the record out at the end. The input is held as a view and the
// base as a pointer, so both must outlive the call to run().
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  std::expected<Url, ParseError> run();

 private:
  // Checks the upper bound only, so i must not be negative. The cast to unsigned char matters: as
  // a signed char, byte 0xFF would be -1 and look like eof.
  [[nodiscard]] int at(std::ptrdiff_t i) const noexcept {
    return i < std::ssize(in_) ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)]) : eof;
  }
  // The text after the current code point.
  [[nodiscard]] std::string_view remaining() const noexcept {
    // The bound check is needed because substr() throws when its start lies past the end, which
    // happens here when p_ already stands at the end of the input.
    return p_ + 1 < std::ssize(in_) ? in_.substr(static_cast<std::size_t>(p_ + 1)) : std::string_view{};
  }
  // The text from the current code point on.
  [[nodiscard]] std::string_view from_pointer() const noexcept {
    return p_ < std::ssize(in_) ? in_.substr(static_cast<std::size_t>(p_)) : std::string_view{};
  }
  [[nodiscard]] bool special() const noexcept { return special_; }
  // The one place that writes the scheme, because special_ caches a property of it and the two
  // must change together.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  // Needs a non-null base_. The relative states that call it are entered only after scheme or
  // no_scheme has checked the pointer.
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
    // Stops one short because the loop in run() adds one afterwards: a run of 3 bytes from
    // position 5 leaves p_ at 7, and the next state sees position 8.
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
  // Holds in turn the scheme, the credentials or host, the port digits and the current path
  // segment.
  std::string buffer_;
  // Signed, because the restart position -1 and the steps back rely on it.
  std::ptrdiff_t p_ = 0;  // steps back to -1 when a state starts over
};

// https://url.spec.whatwg.org/#shorten-a-urls-path
void Parser::shorten_path() {
  // Drops the last segment together with its slash: "/a/b" becomes "/a", and "/a" becomes empty. A
  // non-empty path must contain a slash here, since erase() throws on npos; opaque paths therefore
  // must not reach this method.
  std::string& path = url_.path;
  if (path.empty()) return;
  const std::size_t last = path.rfind('/');
  // A file path that is just a drive, such as "/C:", is kept, so ".." cannot climb above the
  // drive.
  if (url_.scheme == "file" && last == 0 &&
      is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
    return;
  }
  path.erase(last);
}

bool Parser::set_host(std::string_view text) {
  // The second argument tells the host parser that the scheme is not special. On failure url_ is
  // left untouched and the caller turns false into an error.
  auto host = parse_host(text, !special());
  if (!host) return false;
  url_.host_kind = host->kind;
  url_.host = std::move(host->text);
  return true;
}

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::expected<Url, ParseError> Parser::run() {
  // These flags outlive single states: the first and third stay set across several "@" signs, and
  // inside_brackets tells a colon in an IPv6 address from the one before a port.
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const std::ptrdiff_t n = std::ssize(in_);

  // The increment runs after every state. A state that wants the next one to see the same byte
  // does --p_ to cancel it, and one that has already looked at the next byte does ++p_ to skip it.
  for (p_ = 0;; ++p_) {
    const int c = at(p_);
    switch (state_) {
      // https://url.spec.whatwg.org/#scheme-start-state
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer_.push_back(to_lower(c));
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          --p_;
        }
        break;

      // https://url.spec.whatwg.org/#scheme-state
      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(to_lower(c));
        } else if (c == ':') {
          // The moved-from buffer has an unspecified value, so it is cleared explicitly before
          // another state fills it.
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
          // The increment brings this to 0. Text such as "a/b" looks like a scheme until the
          // slash, and must then be read again from its first byte as a relative reference.
          p_ = -1;  // start over from the first code point
        }
        break;

      // https://url.spec.whatwg.org/#no-scheme-state
      case State::no_scheme:
        // A base with an opaque path has no segments to resolve against, so it can serve only a
        // reference that starts with "#".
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

      // https://url.spec.whatwg.org/#special-relative-or-authority-state
      case State::special_relative_or_authority:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state_ = State::relative;
          --p_;
        }
        break;

      // https://url.spec.whatwg.org/#path-or-authority-state
      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --p_;
        }
        break;

      // https://url.spec.whatwg.org/#relative-state
      case State::relative:
        set_scheme(base_->scheme);
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::relative_slash;
        } else {
          // Everything is copied from the base first and then cut back by what the reference
          // holds. An empty reference keeps path and query, giving the base without its fragment.
          copy_authority_from_base();
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != eof) {
            // A new path discards the base's query and last segment: "c" against "/a/b?q" gives
            // "/a/c".
            url_.query.reset();
            shorten_path();
            state_ = State::path;
            --p_;
          }
        }
        break;

      // https://url.spec.whatwg.org/#relative-slash-state
      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          // One slash keeps the base's authority but not its path or query, which are simply not
          // copied.
          copy_authority_from_base();
          state_ = State::path;
          --p_;
        }
        break;

      // https://url.spec.whatwg.org/#special-authority-slashes-state
      case State::special_authority_slashes:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state_ = State::special_authority_ignore_slashes;
          --p_;
        }
        break;

      // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --p_;
        }
        break;

      // https://url.spec.whatwg.org/#authority-state
      case State::authority:
        if (c == '@') {
          // A further "@" shows that the previous one was part of the credentials, so it is put
          // back in encoded form: in "a@b@h" the username becomes "a%40b" and the host is "h".
          if (at_sign_seen) buffer_.insert(0, "%40");
          at_sign_seen = true;
          for (char ch : buffer_) {
            // The first colon splits username from password; later ones are password data, since
            // the flag is not reset.
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            if (password_token_seen) {
              // Created with the first password character, so "u:@h" leaves the password absent.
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
          // The result needs no check: each byte the predicate refuses was handled by a branch
          // above, so the run has at least one byte.
          take_run(buffer_, [sp](unsigned char b) {
            return b != '@' && b != '/' && b != '?' && b != '#' && !(sp && b == '\\');
          });
        }
        break;

      // https://url.spec.whatwg.org/#host-state
      case State::host:
        if (c == ':' && !inside_brackets) {
          // Applies to every scheme, while the check at the end of the host below rejects an empty
          // host for special schemes only.
          if (buffer_.empty()) return std::unexpected(ParseError{"missing host"});
          if (!set_host(buffer_)) return std::unexpected(ParseError{"invalid host"});
          buffer_.clear();
          state_ = State::port;
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          // The delimiter is left for path_start, which must tell "/" from "?" and "#".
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
            // Reached for a colon inside brackets, which take_run() refuses. For "[::1]:80" the
            // inner colons land here, "]" clears the flag, and the last colon starts the port.
            buffer_.push_back(static_cast<char>(c));
          }
        }
        break;

      // https://url.spec.whatwg.org/#port-state
      case State::port:
        if (is_digit(c)) {
          buffer_.push_back(static_cast<char>(c));
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer_.empty()) {
            long port = 0;
            for (char d : buffer_) {
              port = port * 10 + (d - '0');
              // Checked after each digit, so a long number stops before it could overflow:
              // "99999999" fails at the fifth digit. Leading zeros do no harm, and "00080" is 80.
              if (port > 65535) return std::unexpected(ParseError{"port out of range"});
            }
            // The scheme's default port is stored as absent, so URLs with and without it compare
            // equal.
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

      // https://url.spec.whatwg.org/#file-state
      case State::file:
        // Also reached from no_scheme, where no scheme was read, so it is set here. The host
        // starts as empty, not none, which makes href() print the "//".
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

      // https://url.spec.whatwg.org/#file-slash-state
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

      // https://url.spec.whatwg.org/#file-host-state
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

      // https://url.spec.whatwg.org/#path-start-state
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

      // https://url.spec.whatwg.org/#path-state
      case State::path:
        if (c == eof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // Each segment is settled at its closing delimiter, so the path built so far is already
          // free of dot segments.
          if (is_double_dot(buffer_)) {
            shorten_path();
            // A closing ".." or "." names a directory and needs its slash: "/a/b/.." becomes
            // "/a/". When a slash follows, the next segment brings its own.
            if (!slash) url_.path.push_back('/');
          } else if (is_single_dot(buffer_) && !slash) {
            url_.path.push_back('/');
          } else if (!is_single_dot(buffer_)) {
            // Only the first segment of a file path can be a drive letter. "C|" is rewritten as
            // "C:", the form shorten_path() recognises.
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
              buffer_[1] = ':';
            }
            // Empty segments are written too, which keeps "/a//b" as it is and turns the end of
            // "/a/" into a closing slash.
            url_.path.push_back('/');
            url_.path.append(buffer_);
          }
          buffer_.clear();
          if (c == '?') start_query();
          if (c == '#') start_fragment();
        } else {
          const bool sp = special();
          if (!take_run(buffer_, [sp](unsigned char b) {
                // "?" and "#" are not named because the path encode set contains them; without
                // that the run would swallow the query.
                return !in_encode_set(b, EncodeSet::path) && b != '/' && !(sp && b == '\\');
              })) {
            append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::path);
          }
        }
        break;

      // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state (the opaque path state)
      case State::opaque_path:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c == ' ') {
          // A space just before the query or fragment is encoded, so that it
          // survives as the path's last code point.
          const std::string_view rest = remaining();
          // Only the last space before the delimiter is encoded: "data:a  ?q" gets the path "a
          // %20".
          if (rest.starts_with('?') || rest.starts_with('#')) {
            url_.path.append("%20");
          } else {
            url_.path.push_back(' ');
          }
        } else if (c != eof) {
          append_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        break;

      // https://url.spec.whatwg.org/#query-state
      case State::query:
        if (c == '#') {
          start_fragment();
        } else if (c != eof) {
          // The set depends on the scheme: special URLs also encode the apostrophe. Both sets
          // contain "#", so a run stops before the fragment.
          const EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
          if (!take_run(*url_.query, [set](unsigned char b) { return !in_encode_set(b, set); })) {
            append_encoded(*url_.query, static_cast<unsigned char>(c), set);
          }
        }
        break;

      // https://url.spec.whatwg.org/#fragment-state
      case State::fragment:
        // Nothing ends a fragment but the end of the input; a further "#" is data.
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
  // Keeps the record's rule that an empty password is absent, for which href() writes no colon.
  if (url_.password && url_.password->empty()) url_.password.reset();
  // url_ is a member, so a plain return would copy it; the move leaves the parser spent.
  return std::move(url_);
}

}  // namespace

// https://url.spec.whatwg.org/#is-special
bool Url::is_special() const noexcept { return is_special_scheme(scheme); }

// https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::href() const {
  std::string out;
  // An estimate to save reallocations; the 16 leaves room for punctuation and the port, and a
  // longer result still grows as needed.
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
      // Port numbers have at most five digits, so the conversion cannot run out of room. No
      // terminator is written; r.ptr marks the end.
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

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  // Must live as long as text, which may be a view into it.
  std::string cleaned;
  const std::string_view text = clean_input(input, cleaned) ? std::string_view(cleaned) : input;
  // One result object for both ways, so the common one builds it in place.
  std::expected<Url, ParseError> result{std::in_place};
  // The shortcut is not given the base. When it declines, the whole result is replaced, so nothing
  // it may have written into the record survives.
  if (!parse_common(text, *result)) result = Parser(text, base).run();
  return result;
}

std::expected<Url, ParseError> parse_by_state_machine(std::string_view input, const Url* base) {
  // Declared outside the if because the parser keeps only a view of it while it runs.
  std::string cleaned;
  if (clean_input(input, cleaned)) return Parser(cleaned, base).run();
  return Parser(input, base).run();
}

}  // namespace velmora::url
