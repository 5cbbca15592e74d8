// UTF-8 repair: URL parsing works on Unicode scalar values, but its input is
// bytes that may be anything. Repairing turns every invalid sequence into
// U+FFFD the way the Encoding Standard's UTF-8 decoder does, so the parser can
// then work on valid UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace velmora::url {

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs).
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// `text` with each maximal invalid subpart replaced by U+FFFD (EF BF BD). A
// leading byte order mark is kept.
[[nodiscard]] std::string repair_utf8(std::string_view text);

}  // namespace velmora::url
