// For tests only: the parser without its shortcut for common URLs, so tests
// can check that both ways give the same record.
#pragma once

#include "url/url.hpp"

namespace velmora::url {

[[nodiscard]] std::expected<Url, ParseError> parse_by_state_machine(std::string_view input,
                                                                    const Url* base = nullptr);

}  // namespace velmora::url
