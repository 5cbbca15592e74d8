/*
 * Builds each string from the fields of a parsed record, which stays unchanged. origin takes its
 * host and port from host, and runs the parser again for a blob URL, whose inner URL sits in the
 * path.
 */
#include "url/js_api.hpp"

namespace velmora::url::js {

// https://url.spec.whatwg.org/#dom-url-protocol
std::string protocol(const Url& url) { return url.scheme + ":"; }

// https://url.spec.whatwg.org/#dom-url-username
std::string username(const Url& url) { return url.username; }

// https://url.spec.whatwg.org/#dom-url-password
std::string password(const Url& url) { return url.password.value_or(std::string{}); }

// https://url.spec.whatwg.org/#dom-url-host
std::string host(const Url& url) {
  if (!url.has_host()) return {};
  if (!url.port) return url.host;
  return url.host + ":" + std::to_string(*url.port);
}

// https://url.spec.whatwg.org/#dom-url-hostname
std::string hostname(const Url& url) { return url.has_host() ? url.host : std::string{}; }

// https://url.spec.whatwg.org/#dom-url-port
std::string port(const Url& url) { return url.port ? std::to_string(*url.port) : std::string{}; }

// https://url.spec.whatwg.org/#dom-url-pathname
std::string pathname(const Url& url) { return url.path; }

// https://url.spec.whatwg.org/#dom-url-search
std::string search(const Url& url) {
  // A query that is present but empty gives the same empty string as an absent one, so a lone "?"
  // does not show here.
  return url.query && !url.query->empty() ? "?" + *url.query : std::string{};
}

// https://url.spec.whatwg.org/#dom-url-hash
std::string hash(const Url& url) {
  return url.fragment && !url.fragment->empty() ? "#" + *url.fragment : std::string{};
}

// https://url.spec.whatwg.org/#dom-url-origin
// https://url.spec.whatwg.org/#concept-url-origin
std::string origin(const Url& url) {
  const std::string_view scheme = url.scheme;
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    return url.scheme + "://" + host(url);
  }
  if (scheme == "blob") {
    // A failed parse or another inner scheme falls through to "null". The recursion goes one level
    // deep at most, because an inner http or https returns from the branch above.
    const auto inner = parse(url.path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return origin(*inner);
  }
  return "null";
}

}  // namespace velmora::url::js
