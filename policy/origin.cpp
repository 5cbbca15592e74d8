#include "policy/origin.hpp"

namespace velmora::policy {

bool is_app_url(const url::Url& url) noexcept {
  // The five tests in order; the parser has already lower-cased the scheme
  // and host, converted international names, and dropped a port of 443.
  if (url.scheme != "https") return false;
  if (!url.has_host() || url.host != APP_HOST) return false;
  if (url.port && *url.port != 443) return false;
  if (!url.username.empty()) return false;
  if (url.password) return false;
  return true;
}

}  // namespace velmora::policy
