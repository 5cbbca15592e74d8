// The administrators' switch for updates: the value UpdatesDisabled under
// Software\Policies\Velmora, machine-wide (HKLM) or for one user (HKCU).
// Only its absence or a REG_DWORD 0 leaves updates on: a value of any other
// type or content says the administrators meant something, and whatever
// they meant, an update they may not want is not installed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace velmora::update {

enum class UpdatePolicy { allowed, disabled };

inline constexpr wchar_t policy_key[] = L"Software\\Policies\\Velmora";
inline constexpr wchar_t policy_value_name[] = L"UpdatesDisabled";
// The registry's type codes, as winnt.h numbers them.
inline constexpr std::uint32_t registry_dword = 4;

struct PolicyValue {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;
};

// nullopt: the value is not there.
[[nodiscard]] UpdatePolicy judge_policy(const std::optional<PolicyValue>& value) noexcept;

}  // namespace velmora::update
