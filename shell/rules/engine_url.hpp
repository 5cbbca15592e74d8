// The engine's URL text for what a page asks (a navigation, a new window, a
// download), read the same way by every backend. The backends read the text
// from their engine objects and carry out the answer; what the answer is
// comes from here.
//
// Text that does not parse reaches no handler and is settled on the refusing
// side (see shell.hpp, above NavigationHandler): the navigation is cancelled,
// the new window denied, the download refused and its end not reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "shell/result.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velmora::shell {

// UTF-8 text as the engine gives it; absent (null) text is empty text, which
// does not parse.
[[nodiscard]] std::optional<url::Url> parse_engine_url(std::string_view text);
[[nodiscard]] std::optional<url::Url> parse_engine_url(const char* text);

// The address a web view shows, read from the engine's text for it: an
// error, in the same words on every backend, when it shows none (no text,
// or empty text) or the text does not parse.
[[nodiscard]] Result<url::Url> shown_url(const char* text);

// A new-window request's URL: no URL at all (window.open() with none) is
// asked about as "about:blank".
[[nodiscard]] std::optional<url::Url> parse_new_window_url(std::string_view text);

// A navigation of the page, before its handler is asked: cancelled when its
// text does not parse, the engine's default for a window without a handler
// (it keeps no origin), otherwise the handler's to answer.
enum class NavigationStep : std::uint8_t { cancel, engine_default, ask_handler };
[[nodiscard]] NavigationStep navigation_step(bool target_parses, bool has_handler) noexcept;

// A new-window request: its text goes to the handler with `features`; text
// that does not parse, and a window without a handler, get `deny` without
// asking.
[[nodiscard]] NewWindowAnswer::Kind answer_new_window(std::string_view text, NewWindowHandler& handler,
                                                      WindowFeatures features);

// A download about to start from `source` (absent: its text did not parse):
// saved only when the handler says so, to `destination` as the handler
// leaves it.
enum class DownloadVerdict : std::uint8_t { save, refuse };
[[nodiscard]] DownloadVerdict ask_download_start(const std::optional<url::Url>& source, DownloadHandler& handler,
                                                 WebviewHandle view, std::filesystem::path& destination);

// A download that has ended (`saved` present only on success): the handler is
// told with a `finished` notice. Returns whether it was told; a download
// whose text did not parse was refused at its start and is not reported.
bool notify_download_end(const std::optional<url::Url>& source, DownloadHandler& handler, WebviewHandle view,
                         std::optional<std::filesystem::path> saved);

}  // namespace velmora::shell
