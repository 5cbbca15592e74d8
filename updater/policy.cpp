/*
 * Turns one registry value, or its absence, into allowed or disabled, with anything unexpected
 * counting as disabled.
 */
#include "updater/policy.hpp"

#include <algorithm>

namespace velmora::update {

UpdatePolicy judge_policy(const std::optional<PolicyValue>& value) noexcept {
  if (!value) return UpdatePolicy::allowed;
  // Without the size test empty data would pass, as all_of is true for it.
  const bool zero_dword = value->type == registry_dword && value->data.size() == 4 &&
                          std::ranges::all_of(value->data, [](std::uint8_t b) { return b == 0; });
  return zero_dword ? UpdatePolicy::allowed : UpdatePolicy::disabled;
}

}  // namespace velmora::update
