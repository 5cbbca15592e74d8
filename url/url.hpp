// URL records: the WHATWG URL Standard's "basic URL parser" and serializer.
// Every security decision of the client reads these records, so they must
// agree with what the browser engine makes of the same text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::url {

enum class HostKind : std::uint8_t {
  none,    // no host at all (e.g. "about:blank", "data:...")
  domain,  // an ASCII domain after UTS #46 processing, lower case
  ipv4,    // serialized as dotted decimal
  ipv6,    // serialized compressed, with the brackets
  opaque,  // host of a non-special scheme, percent-encoded as the Standard says
  empty,   // the empty host ("file:///x", "foo://")
};

// One parsed URL. Fields hold their serialized forms, so callers can compare
// them without any further normalisation.
struct Url {
  std::string scheme;                   // lower case, without the colon
  std::string username;                 // empty when the URL has none
  std::optional<std::string> password;  // absent when empty
  HostKind host_kind = HostKind::none;
  std::string host;                     // empty for none and empty hosts
  std::optional<std::uint16_t> port;    // absent when none or the scheme's default
  std::string path;                     // serialized path ("/a/b"), or the opaque path
  bool opaque_path = false;
  std::optional<std::string> query;     // without the "?"
  std::optional<std::string> fragment;  // without the "#"

  [[nodiscard]] bool has_host() const noexcept { return host_kind != HostKind::none; }
  [[nodiscard]] bool is_special() const noexcept;
  [[nodiscard]] std::string href() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// Why a text is not a URL. Parsing never throws: failure is a value.
struct ParseError {
  std::string_view reason;  // static text, e.g. "invalid host"
};

// The basic URL parser with an optional base URL.
[[nodiscard]] std::expected<Url, ParseError> parse(std::string_view input,
                                                   const Url* base = nullptr);

}  // namespace velmora::url
