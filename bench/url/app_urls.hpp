// URLs of the kind the client's web view asks about while a user works in the
// application: its own pages, sign-in redirects, links that leave the origin.
#pragma once

#include <span>
#include <string_view>

namespace velmora::bench {

[[nodiscard]] std::span<const std::string_view> app_urls() noexcept;

}  // namespace velmora::bench
