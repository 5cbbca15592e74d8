// The application origin: the one test of whether a URL belongs to the web
// application. The navigation and download policies and the reload command
// all ask it, so they always agree.
#pragma once

#include "url/url.hpp"
#include "velmora/config.hpp"

namespace velmora::policy {

using velmora::APP_HOST;

// True when the URL has scheme "https", the host APP_HOST, the effective port
// 443 and no credentials. Reads the record's normalised text as it is: no
// parsing, copying or allocation.
[[nodiscard]] bool is_app_url(const url::Url& url) noexcept;

}  // namespace velmora::policy
