// The proxy the system sends the application's traffic through, as WinHTTP
// reads the user's settings: the static proxy and its bypass list, or the
// answer of a configuration script (PAC) or of automatic detection (WPAD).
// The web view reports a proxy's password challenge by the proxy's URI;
// this is what that URI is held against (proxy_challenge.hpp).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "shell/rules/proxy_challenge.hpp"
#include "url/url.hpp"

namespace velmora::shell::win32 {

// Asked only when a challenge may be the proxy's: a configuration script
// may take a while, and most challenges are the application's own.
using SystemProxyReader = std::function<SystemProxy()>;

// The proxy for `target`: a direct connection, the proxy's URL
// ("http://host:port", as WinHTTP reaches a proxy), or unreadable when the
// settings or the script's answer cannot be had. Nothing escapes.
[[nodiscard]] SystemProxy read_system_proxy(const url::Url& target) noexcept;

// The proxy a WinHTTP proxy list gives a URL of `scheme`: entries split by
// ';' or white space, each "[scheme=][scheme://]host[:port]"; the first
// entry for `scheme`, else the first without one. The port is 80 when the
// entry has none (WinHTTP's default). None when the list names no proxy for
// it, or the entry does not parse.
[[nodiscard]] std::optional<url::Url> proxy_from_list(std::wstring_view list, std::string_view scheme);

// Whether `host` is on a WinHTTP bypass list: "<local>" for names without a
// dot, "*" wildcards, otherwise the whole name, in any case.
[[nodiscard]] bool bypassed(std::wstring_view list, std::string_view host);

}  // namespace velmora::shell::win32
