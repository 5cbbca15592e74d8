// The host parser: domains (through domain to ASCII), IPv4 addresses in all
// their number forms, bracketed IPv6 addresses and the opaque hosts of
// non-special schemes. Hosts come out in their serialized form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace velmora::url {

struct ParsedHost {
  HostKind kind = HostKind::none;
  std::string text;  // serialized: dotted decimal, "[v6]", domain or opaque text
};

// `input` is valid UTF-8. `is_opaque` is true for non-special schemes.
[[nodiscard]] std::optional<ParsedHost> parse_host(std::string_view input, bool is_opaque);

[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input);
[[nodiscard]] std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace velmora::url
