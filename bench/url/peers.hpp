// The peers the URL parser is measured against: GLib's GUri and curl's URL
// API, each doing the same job as ours, one text (and an optional base) in,
// one parsed record out, released again.
#pragma once

#include <curl/curl.h>
#include <glib.h>

#include <memory>

namespace velmora::bench {

struct GUriRelease {
  void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriRelease>;

struct CurlUrlRelease {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlRelease>;

// GLib's strict RFC 3986 parsing: no flags.
inline constexpr GUriFlags GLIB_FLAGS = G_URI_FLAGS_NONE;
// Any scheme, and percent-encoding of what needs it, as the URL Standard does.
inline constexpr unsigned int CURL_FLAGS = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

// Null when GLib rejects the text. With a base, the text is resolved against it.
[[nodiscard]] GUriPtr glib_parse(const char* input, GUri* base) noexcept;

// Null when curl rejects the text. With a base, a copy of it is the starting
// point, which is how curl resolves a relative reference.
[[nodiscard]] CurlUrlPtr curl_parse(const char* input, CURLU* base) noexcept;

}  // namespace velmora::bench
