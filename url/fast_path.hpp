// The shortcut for the URLs the client sees all day: an http(s), ws(s) or
// ftp URL with "//", a plain ASCII domain, maybe a port, and a path, query
// and fragment that need no percent-encoding and hold no dot segments. For
// those the state machine would only copy the text. Tests compare both ways
// on the conformance inputs.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace velmora::url {

// `input` is cleaned already (url/input.hpp). Fills `url` (a fresh record)
// only on success; anything else returns false, leaves `url` untouched and
// goes through the state machine.
[[nodiscard]] bool parse_common(std::string_view input, Url& url);

}  // namespace velmora::url
