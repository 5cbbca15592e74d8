// Version texts of the engine's runtime ("131.0.2903.40", perhaps with a
// channel after a space: "132.0.2957.11 beta"), compared number by number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::shell {

using EngineVersion = std::array<std::uint32_t, 4>;

// The four numbers, or nullopt when the text is not such a version.
[[nodiscard]] std::optional<EngineVersion> parse_engine_version(std::string_view text) noexcept;

// Whether `found` is `needed` or newer; nullopt when either does not parse.
[[nodiscard]] std::optional<bool> engine_version_at_least(std::string_view found, std::string_view needed) noexcept;

}  // namespace velmora::shell
