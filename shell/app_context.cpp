#include "shell/app_context.hpp"

#include <algorithm>

namespace velmora::shell {

namespace {

// Whether a table names this command for this window ("*" stands for every window).
bool names(const std::map<std::string, std::vector<std::string>>& table, std::string_view window_label,
           std::string_view command) {
  const auto entry = table.find(std::string(command));
  if (entry == table.end()) return false;
  return std::ranges::any_of(entry->second,
                             [&](const std::string& label) { return label == "*" || label == window_label; });
}

}  // namespace

bool AccessAuthority::allows(std::string_view window_label, std::string_view command) const {
  // Nothing is allowed unless a table says so: empty tables refuse every
  // command, from every page.
  if (tables_.empty()) return false;
  return names(tables_.allowed_commands, window_label, command) &&
         !names(tables_.denied_commands, window_label, command);
}

}  // namespace velmora::shell
