// The window's own pages, shown in place of the engine's error pages when the
// application cannot be shown. They are static: made only from constants and
// a number, they load nothing from the network (their content security policy
// forbids it) and nothing a web page says can reach their text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace velmora::shell {

enum class OwnPage : std::uint8_t {
  offline,   // the application's server cannot be reached; the window retries by itself
  stopped,   // the page's process was lost again and again; no more automatic tries
  insecure,  // the server's certificate did not pass; only the user retries
};

// The page as one HTML document in UTF-8. `product` names the application
// (escaped for HTML); `next_retry` is the countdown the offline page shows
// (the window's own timer does the retry; the page only counts down). The
// "Повторить" button loads the document's address afresh: backends show the
// page under the address that failed, so that button, F5 and a reload all try it
// again.
[[nodiscard]] std::string own_page_html(OwnPage page, std::string_view product, std::chrono::seconds next_retry);

// The application's name on the window's own pages: the window's title, or,
// where it has none (unset or empty), the host of its start page, so that a
// page never tells of a server without naming it.
[[nodiscard]] std::string own_page_product(const std::optional<std::string>& title, const url::Url& start);

// The id of the element holding the countdown's seconds, for tests.
inline constexpr std::string_view own_page_countdown_id = "velmora-countdown";
// The id of the retry button, for tests.
inline constexpr std::string_view own_page_retry_id = "velmora-retry";

}  // namespace velmora::shell
