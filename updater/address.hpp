// The address the updater hands WinHTTP for a download, and the check that
// WinHTTP reads it as the URL parser does. The feed's checks are made on the
// parser's reading; WinHTTP's cracker has rules of its own (Wine's takes
// everything before an "@" anywhere in the text as user info), so a text
// the two read differently could pass the checks and still reach another
// host. The updater therefore gives WinHTTP the parser's own serialisation
// and refuses whenever the cracker still reads another scheme, host, port
// or any user info.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "url/url.hpp"

namespace velmora::update {

// What WinHttpCrackUrl made of the address, converted to UTF-8.
struct CrackedAddress {
  bool https = false;           // nScheme is INTERNET_SCHEME_HTTPS
  std::string host;
  std::uint16_t port = 0;
  bool has_user_info = false;   // a user name or a password
};

// The text to crack and fetch: the parser's serialisation of an https
// address on a domain, without credentials. A fragment is refused, not
// dropped: it is never sent, so a download address has no use for one,
// and its "@" is what crackers read differently.
[[nodiscard]] std::expected<std::string, std::string> request_address(const url::Url& address);

// Both readings agree, or a refusal that names both.
[[nodiscard]] std::expected<void, std::string> check_cracked(const url::Url& address, const CrackedAddress& cracked);

}  // namespace velmora::update
