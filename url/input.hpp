// Input cleaning, the basic URL parser's first steps: the state machine and
// the shortcut for common URLs both read the cleaned text.
#pragma once

#include <string>
#include <string_view>

namespace velmora::url {

// https://url.spec.whatwg.org/#concept-basic-url-parser
// Removes tabs and newlines everywhere, and C0 controls and spaces at both
// ends; then repairs invalid UTF-8 (the parser's input is code points, which
// https://encoding.spec.whatwg.org/#utf-8-decode makes of bytes). Returns
// false when `input` needs none of this, so the common case parses the
// caller's text without a copy.
bool clean_input(std::string_view input, std::string& out);

}  // namespace velmora::url
