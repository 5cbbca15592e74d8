// Input cleaning, the basic URL parser's first steps: the state machine and
// the shortcut for common URLs both read the cleaned text.
#pragma once

#include <string>
#include <string_view>

namespace velmora::url {

// Removes tabs and newlines everywhere, and C0 controls and spaces at both
// ends; then repairs invalid UTF-8. Returns false when `input` needs none of
// this, so the common case parses the caller's text without a copy.
bool clean_input(std::string_view input, std::string& out);

}  // namespace velmora::url
