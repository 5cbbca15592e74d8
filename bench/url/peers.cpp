/*
 * Parses one text with GLib or curl and returns an owning pointer, null on failure.
 */
#include "bench/url/peers.hpp"

namespace velmora::bench {

GUriPtr glib_parse(const char* input, GUri* base) noexcept {
  GUri* uri = base != nullptr ? g_uri_parse_relative(base, input, GLIB_FLAGS, nullptr)
                              : g_uri_parse(input, GLIB_FLAGS, nullptr);
  return GUriPtr(uri);
}

CurlUrlPtr curl_parse(const char* input, CURLU* base) noexcept {
  // curl_url_set changes the handle it is given, so the shared base is copied first.
  CurlUrlPtr url(base != nullptr ? curl_url_dup(base) : curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, input, CURL_FLAGS) != CURLUE_OK) return nullptr;
  return url;
}

}  // namespace velmora::bench
