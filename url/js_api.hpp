// The string forms that the JavaScript URL API gives for a URL record
// (protocol with its colon, search with "?", hash with "#", empty strings
// where a part is absent), and the serialized origin. Tools and tests compare
// against these forms; the client itself reads the record's fields.
#pragma once

#include <string>

#include "url/url.hpp"

namespace velmora::url::js {

[[nodiscard]] std::string protocol(const Url& url);
[[nodiscard]] std::string username(const Url& url);
[[nodiscard]] std::string password(const Url& url);
[[nodiscard]] std::string host(const Url& url);      // hostname plus ":port" when there is one
[[nodiscard]] std::string hostname(const Url& url);
[[nodiscard]] std::string port(const Url& url);
[[nodiscard]] std::string pathname(const Url& url);
[[nodiscard]] std::string search(const Url& url);
[[nodiscard]] std::string hash(const Url& url);
// "scheme://host[:port]" for http(s), ws(s) and ftp; for a blob URL, the
// origin of the URL in its path when that is http(s); otherwise "null".
[[nodiscard]] std::string origin(const Url& url);

}  // namespace velmora::url::js
