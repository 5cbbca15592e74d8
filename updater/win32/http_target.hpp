// Where WinHTTP will connect for an address the feed's checks accepted:
// the parser's serialisation cracked by WinHttpCrackUrl, refused unless the
// cracker reads the same scheme, host and port as the parser (address.hpp).
#pragma once

#include <expected>
#include <string>

#include "system_libraries.hpp"
#include "url/url.hpp"

namespace velmora::update::win32 {

struct HttpTarget {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query, as WinHttpOpenRequest takes them
};

[[nodiscard]] std::expected<HttpTarget, std::string> http_target(const url::Url& address, const WinHttpApi& winhttp);

}  // namespace velmora::update::win32
