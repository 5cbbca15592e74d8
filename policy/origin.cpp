#include "policy/origin.hpp"

#include <string_view>

namespace velmora::policy {

bool is_app_url(const url::Url& url) noexcept {
  // The five tests in order; the parser has already lower-cased the scheme
  // and host, converted international names, and dropped a port of 443.
  // Views compare lengths before bytes and inline, where std::string's
  // operator!= with a literal calls memcmp on every navigation.
  using namespace std::string_view_literals;
  if (std::string_view(url.scheme) != "https"sv) return false;
  if (!url.has_host() || std::string_view(url.host) != APP_HOST) return false;
  if (url.port && *url.port != 443) return false;
  if (!url.username.empty()) return false;
  if (url.password) return false;
  return true;
}

}  // namespace velmora::policy
