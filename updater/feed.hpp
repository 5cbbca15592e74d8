// The update feed: a small signed text file on the vendor's server that
// names the newest Windows installer. This is the whole decision of whether
// to trust it; fetching and installing are the Windows program's part.
//
//   velmora-update-feed 1
//   serial=42
//   expires=1767225600
//   version=0.1.1
//   url=https://download.velmora.ru/windows/velmora-0.1.1-x64.exe
//   size=1234567
//   sha256=<64 lower-case hex digits>
//   signature=<128 lower-case hex digits>
//
// Every line ends in "\n"; each field appears once; nothing else is allowed.
// The signature is Ed25519 over the exact bytes before "signature=".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/semver.hpp"
#include "updater/sha256.hpp"

namespace velmora::update {

// A feed is a few hundred bytes; anything much larger is not one of ours.
inline constexpr std::size_t max_feed_bytes = 4096;
// An installer is a few megabytes; the bound keeps a wrong size from
// filling the user's disk.
inline constexpr std::uint64_t max_installer_bytes = std::uint64_t{512} << 20;
inline constexpr std::string_view feed_magic = "velmora-update-feed 1\n";

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

enum class Reason {
  too_large,
  malformed,
  bad_signature,
  not_vendor_host,  // the installer's address is not https on the feed's own host
  replayed_serial,  // serial not above the highest already acted on
  expired,
  nothing_newer,
  size_differs,
  hash_differs,
};

struct Refusal {
  Reason reason;
  std::string detail;
  // For nothing_newer: the serial of the authentic, current feed, which the
  // caller records so that older feeds can no longer be replayed.
  std::uint64_t serial = 0;
};

[[nodiscard]] std::string_view describe(Reason reason) noexcept;

struct Feed {
  std::uint64_t serial = 0;
  std::int64_t expires = 0;  // seconds since 1970-01-01 UTC
  std::string version_text;
  shell::SemVer version;
  std::string installer_url;
  std::uint64_t size = 0;
  Sha256Digest sha256{};
};

// What the feed is judged against.
struct FeedCheck {
  std::span<const PublicKey> keys;  // the one in use and the spare
  std::string_view feed_url;        // where it came from: the vendor's host
  std::uint64_t highest_serial = 0;
  std::int64_t now = 0;
  std::string_view installed_version;
};

[[nodiscard]] bool verify_ed25519(std::span<const std::uint8_t, 64> signature, std::string_view message,
                                  const PublicKey& key) noexcept;

// Lower-case or upper-case hex of exactly N bytes.
template <std::size_t N>
[[nodiscard]] std::optional<std::array<std::uint8_t, N>> from_hex(std::string_view text) noexcept;

// The whole judgement, cheapest and most fundamental refusals first: size,
// shape, signature, then the fields. The returned feed offers a newer
// version than the installed one.
[[nodiscard]] std::expected<Feed, Refusal> evaluate_feed(std::string_view bytes, const FeedCheck& check);

// The downloaded installer against what the feed promised.
[[nodiscard]] std::expected<void, Refusal> check_installer(const Feed& feed, std::uint64_t size,
                                                           const Sha256Digest& digest);

// The body the vendor signs (everything before "signature="), for the
// publishing tools and the tests.
[[nodiscard]] std::string feed_body(const Feed& feed);

}  // namespace velmora::update
