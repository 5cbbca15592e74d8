/*
 * Turns the engine's URL text into parsed URLs and decides what a page's request gets, asking the
 * window's handler only once the text has parsed. A failed parse travels on as an empty optional,
 * so the download functions need just one test of `source` for it. Only shown_url passes the
 * parser's reason on.
 */
#include "shell/rules/engine_url.hpp"

#include <string>
#include <utility>

namespace velmora::shell {

std::optional<url::Url> parse_engine_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<url::Url> parse_engine_url(const char* text) {
  return parse_engine_url(text != nullptr ? std::string_view(text) : std::string_view());
}

Result<url::Url> shown_url(const char* text) {
  // Null is tested before the first character is read.
  if (text == nullptr || *text == '\0') return fail("the web view shows no page");
  auto parsed = url::parse(text);
  if (!parsed) return fail("the web view's URL does not parse: " + std::string(parsed.error().reason));
  return std::move(*parsed);
}

std::optional<url::Url> parse_new_window_url(std::string_view text) {
  // Only empty text is replaced; malformed text still gives nullopt and so a denied window.
  return parse_engine_url(text.empty() ? std::string_view("about:blank") : text);
}

NavigationStep navigation_step(bool target_parses, bool has_handler) noexcept {
  // Letting text that is no URL through would leave the origin unchecked.
  if (!target_parses) return NavigationStep::cancel;
  return has_handler ? NavigationStep::ask_handler : NavigationStep::engine_default;
}

NewWindowAnswer::Kind answer_new_window(std::string_view text, NewWindowHandler& handler, WindowFeatures features) {
  if (!handler) return NewWindowAnswer::Kind::deny;
  auto target = parse_new_window_url(text);
  if (!target) return NewWindowAnswer::Kind::deny;
  return handler(std::move(*target), std::move(features)).kind();
}

DownloadVerdict ask_download_start(const std::optional<url::Url>& source, DownloadHandler& handler,
                                   WebviewHandle view, std::filesystem::path& destination) {
  // The order matters: `handler` is tested before it is dereferenced, and `*source` is read only
  // after all three tests have passed.
  if (!source || !handler || !*handler) return DownloadVerdict::refuse;
  return (*handler)(view, DownloadNotice::requested(*source, destination)) ? DownloadVerdict::save
                                                                           : DownloadVerdict::refuse;
}

bool notify_download_end(const std::optional<url::Url>& source, DownloadHandler& handler, WebviewHandle view,
                         std::optional<std::filesystem::path> saved) {
  if (!source || !handler || !*handler) return false;
  (void)(*handler)(view, DownloadNotice::finished(*source, std::move(saved)));
  // True means the handler was told; its own answer is dropped, as the download is already over.
  return true;
}

}  // namespace velmora::shell
