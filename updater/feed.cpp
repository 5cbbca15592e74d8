/*
 * Judges a signed text feed and, later, the file it names. evaluate_feed cuts the fixed-length
 * signature line off the end, verifies it over the bytes before it, and only then lets parse_body
 * read the fields. The address, serial, expiry and version are checked next, in that order, and
 * the first refusal ends the judgement. check_installer afterwards holds a download against the
 * Feed that came out. No state is kept here: the caller passes in the clock, the keys and the
 * highest serial seen.
 */
#include "updater/feed.hpp"

#include <algorithm>
#include <charconv>
#include <compare>
#include <map>

#include "updater/ed25519/ed25519.h"
#include "url/url.hpp"

namespace velmora::update {

namespace {

// Leaves Refusal::serial at 0; the nothing_newer refusal in evaluate_feed is built by hand because
// it has to carry one.
std::unexpected<Refusal> refuse(Reason reason, std::string detail) {
  return std::unexpected(Refusal{reason, std::move(detail)});
}

// Yields 0 to 15, or -1 for any other character, so from_hex can detect a bad digit by its sign.
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number without sign or leading zeros, as the publishing script
// writes it.
template <class T>
std::optional<T> plain_number(std::string_view text) noexcept {
  // "0" passes, "" and "007" do not, so a number has a single accepted spelling.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  // Needed although from_chars parses too: for a signed T it would accept "-5".
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for T ends here, such as 18446744073709551616 for a 64-bit unsigned one.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty text passes, so callers pair this with from_hex, which fixes the length.
bool is_lower_hex(std::string_view text) noexcept {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Only printable ASCII in a value: no control characters, no spaces.
bool is_plain_value(std::string_view text) noexcept {
  for (const char c : text) {
    // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, and
    // so below the space, or above '~'.
    if (c <= ' ' || c > '~') return false;
  }
  return !text.empty();
}

// Collects the lines into a map first, so their order is free, then checks the set of keys and
// converts the values. The map holds views into body; the strings that go into the Feed are
// copies, so it may outlive the text.
std::expected<Feed, Refusal> parse_body(std::string_view body) {
  if (!body.starts_with(feed_magic)) return refuse(Reason::malformed, "the first line is not \"velmora-update-feed 1\"");
  body.remove_prefix(feed_magic.size());
  std::map<std::string_view, std::string_view, std::less<>> fields;
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    if (end == std::string_view::npos) return refuse(Reason::malformed, "a line does not end in a newline");
    const std::string_view line = body.substr(0, end);
    body.remove_prefix(end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return refuse(Reason::malformed, "a line is not key=value");
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (!is_plain_value(value)) return refuse(Reason::malformed, "the value of " + std::string(key) + " is empty or not plain ASCII");
    // emplace leaves an existing entry alone and reports false, so a repeated key is refused
    // instead of one of its values quietly winning.
    if (!fields.emplace(key, value).second) return refuse(Reason::malformed, std::string(key) + " appears twice");
  }
  static constexpr std::string_view known[] = {"serial", "expires", "version", "url", "size", "sha256"};
  for (const auto& [key, value] : fields) {
    if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
      return refuse(Reason::malformed, "unknown field " + std::string(key));
    }
  }
  // With duplicates and unknown keys already refused, this leaves exactly the known fields, and
  // the fields[...] lookups below find an entry instead of inserting an empty one.
  for (const std::string_view key : known) {
    if (!fields.contains(key)) return refuse(Reason::malformed, "no " + std::string(key));
  }

  Feed feed;
  const auto serial = plain_number<std::uint64_t>(fields["serial"]);
  // Zero is what highest_serial holds before any feed has been seen, so real serials start at 1.
  if (!serial || *serial == 0) return refuse(Reason::malformed, "serial is not a positive number");
  feed.serial = *serial;
  const auto expires = plain_number<std::int64_t>(fields["expires"]);
  if (!expires) return refuse(Reason::malformed, "expires is not a number of seconds");
  feed.expires = *expires;
  // The text is kept beside the parsed version because messages and feed_body need the spelling
  // that was signed.
  feed.version_text = std::string(fields["version"]);
  auto version = shell::parse_semver(feed.version_text);
  if (!version) return refuse(Reason::malformed, "version: " + version.error().description);
  feed.version = std::move(*version);
  feed.installer_url = std::string(fields["url"]);
  const auto size = plain_number<std::uint64_t>(fields["size"]);
  // The limit itself is allowed: 512 << 20 is 536870912 bytes, and one byte more is refused.
  if (!size || *size == 0 || *size > max_installer_bytes) return refuse(Reason::malformed, "size is not a sensible number of bytes");
  feed.size = *size;
  const std::string_view sha = fields["sha256"];
  const auto digest = from_hex<32>(sha);
  // from_hex settles the length and the digits but also takes upper case, which is_lower_hex then
  // rules out.
  if (!digest || !is_lower_hex(sha)) return refuse(Reason::malformed, "sha256 is not 64 lower-case hex digits");
  feed.sha256 = *digest;
  return feed;
}

// https, on exactly the host and port the feed came from, no credentials:
// a stolen signing key alone cannot send the user elsewhere.
std::expected<void, Refusal> check_installer_url(std::string_view installer, std::string_view feed_url) {
  // Both addresses go through the same parser, so the comparisons below work on parsed parts and
  // not on raw text.
  const auto from = url::parse(feed_url);
  const auto to = url::parse(installer);
  if (!from || !to) return refuse(Reason::not_vendor_host, "the installer's address does not parse");
  if (to->scheme != "https") return refuse(Reason::not_vendor_host, "the installer's address is not https");
  // An IP address as host is refused even when the feed came from that same address.
  if (to->host_kind != url::HostKind::domain || to->host != from->host || to->port != from->port) {
    return refuse(Reason::not_vendor_host, "the installer is not on " + from->host);
  }
  if (!to->username.empty() || to->password) return refuse(Reason::not_vendor_host, "the installer's address carries credentials");
  // Written exactly as the parser writes it, or refused: a text the parser
  // had to normalise ("\" read as "/", no "/" before a "?" or "#") is one
  // that another reader may take for an address on another host, as Wine's
  // WinHTTP does with "https://download.velmora.ru?@evil.example/x.exe".
  if (const std::string plain = to->href(); plain != installer) {
    return refuse(Reason::not_vendor_host, "the installer's address is not written as the URL parser writes it (" + plain + ")");
  }
  return {};
}

}  // namespace

// Returns views of string literals, which stay valid for the whole run. The particulars of a case
// belong in Refusal::detail.
std::string_view describe(Reason reason) noexcept {
  switch (reason) {
    case Reason::too_large: return "the feed is larger than a feed can be";
    case Reason::malformed: return "the feed is malformed";
    case Reason::bad_signature: return "the feed's signature does not verify with a built-in key";
    case Reason::not_vendor_host: return "the installer is not offered from the vendor's host over https";
    case Reason::replayed_serial: return "the feed's serial is not above the highest already seen";
    case Reason::expired: return "the feed has expired";
    case Reason::nothing_newer: return "the feed offers nothing newer";
    case Reason::size_differs: return "the installer's size differs from the feed's";
    case Reason::hash_differs: return "the installer's SHA-256 differs from the feed's";
  }
  return "unknown";
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> from_hex(std::string_view text) noexcept {
  if (text.size() != 2 * N) return std::nullopt;
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    // The high digit comes first: "a3" gives 10 and 3, and 10 << 4 | 3 is 163. The sign test has
    // to come before the shift, or a -1 would be packed into the byte.
    const int hi = hex_value(text[2 * i]);
    const int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return bytes;
}
// The template's body is visible only in this source file, so each length used elsewhere must be
// instantiated here, or the link fails.
template std::optional<std::array<std::uint8_t, 32>> from_hex<32>(std::string_view) noexcept;
template std::optional<std::array<std::uint8_t, 64>> from_hex<64>(std::string_view) noexcept;

// The C function takes bare pointers for signature and key; the fixed sizes in the parameter types
// guarantee the 64 and 32 bytes behind them.
bool verify_ed25519(std::span<const std::uint8_t, 64> signature, std::string_view message,
                    const PublicKey& key) noexcept {
  return ed25519_verify(signature.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                        key.data()) == 1;
}

std::expected<Feed, Refusal> evaluate_feed(std::string_view bytes, const FeedCheck& check) {
  if (bytes.size() > max_feed_bytes) return refuse(Reason::too_large, std::to_string(bytes.size()) + " bytes");
  // The signature line is the last: "signature=" 128 hex digits "\n".
  static constexpr std::string_view signature_key = "signature=";
  // 10 + 128 + 1 = 139 bytes. A fixed length lets the line be cut from the end without searching
  // for it.
  constexpr std::size_t signature_line = signature_key.size() + 128 + 1;
  // The length test protects the subtraction below, which would wrap round for a shorter feed. A
  // feed of 500 bytes splits into a body of 361 and a line of 139.
  if (bytes.size() < signature_line || !bytes.ends_with('\n')) return refuse(Reason::malformed, "no signature line at the end");
  const std::string_view body = bytes.substr(0, bytes.size() - signature_line);
  const std::string_view line = bytes.substr(body.size());
  // The body must end in a newline, or "signature=" could be the tail of a longer line. An empty
  // body passes here, but parse_body would refuse it for want of the first line.
  if (!line.starts_with(signature_key) || !(body.empty() || body.ends_with('\n'))) {
    return refuse(Reason::malformed, "no signature line at the end");
  }
  const std::string_view hex = line.substr(signature_key.size(), 128);
  const auto signature = from_hex<64>(hex);
  if (!signature || !is_lower_hex(hex)) return refuse(Reason::malformed, "the signature is not 128 lower-case hex digits");

  // One matching key is enough, and the remaining ones are then skipped. With no keys at all this
  // stays false and the feed is refused.
  bool verified = false;
  for (const PublicKey& key : check.keys) verified = verified || verify_ed25519(*signature, body, key);
  if (!verified) return refuse(Reason::bad_signature, {});

  auto feed = parse_body(body);
  if (!feed) return feed;
  if (auto ok = check_installer_url(feed->installer_url, check.feed_url); !ok) return std::unexpected(ok.error());
  if (feed->serial <= check.highest_serial) {
    return refuse(Reason::replayed_serial,
                  "serial " + std::to_string(feed->serial) + ", already seen " + std::to_string(check.highest_serial));
  }
  // The expiry second itself is already too late: a feed with expires=1000 is last accepted at
  // 999.
  if (check.now >= feed->expires) return refuse(Reason::expired, "expired at " + std::to_string(feed->expires));
  const auto installed = shell::parse_semver(check.installed_version);
  if (!installed) return refuse(Reason::malformed, "the installed version: " + installed.error().description);
  // Equal precedence is refused as well, and a pre-release ranks below its release, so 1.0.0-rc.1
  // does not replace 1.0.0. This check comes last, so the serial in its refusal belongs to a feed
  // that passed all the others.
  if (shell::compare_precedence(feed->version, *installed) != std::strong_ordering::greater) {
    return std::unexpected(Refusal{Reason::nothing_newer,
                                   feed->version_text + " is not newer than " + std::string(check.installed_version),
                                   feed->serial});
  }
  return feed;
}

// The caller counts and hashes the bytes; a wrong size is reported as such, before the digest is
// looked at.
std::expected<void, Refusal> check_installer(const Feed& feed, std::uint64_t size, const Sha256Digest& digest) {
  if (size != feed.size) {
    return refuse(Reason::size_differs, std::to_string(size) + " bytes, the feed says " + std::to_string(feed.size));
  }
  if (digest != feed.sha256) return refuse(Reason::hash_differs, to_hex(digest));
  return {};
}

// Writes what parse_body reads. The final newline is part of the signed bytes, since evaluate_feed
// verifies everything up to "signature="; changing the order or a separator here changes what has
// to be signed. Nothing is validated.
std::string feed_body(const Feed& feed) {
  return std::string(feed_magic) + "serial=" + std::to_string(feed.serial) + "\nexpires=" + std::to_string(feed.expires) +
         "\nversion=" + feed.version_text + "\nurl=" + feed.installer_url + "\nsize=" + std::to_string(feed.size) +
         "\nsha256=" + to_hex(feed.sha256) + "\n";
}

}  // namespace velmora::update
