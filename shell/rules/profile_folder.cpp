/*
 * Tests an identifier as a whole and then character by character; a single failed test leads to
 * the same error, which quotes the identifier.
 */
#include "shell/rules/profile_folder.hpp"

#include <array>
#include <string>

namespace velmora::shell {

namespace {

char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "CON", "nul.txt", "Com1": the part before the first dot names a device.
bool is_device_name(std::string_view name) {
  // "com1.txt" gives the stem "COM1" and is a device, while "COM10" has five characters and is
  // not.
  std::string stem;
  for (const char c : name.substr(0, name.find('.'))) stem += ascii_upper(c);
  constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : plain) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

bool is_forbidden_character(char c) noexcept {
  // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed and count as
  // control characters.
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos;
}

}  // namespace

Result<void> check_profile_folder_name(std::string_view identifier) {
  // The empty test must come first, since back() needs at least one character.
  bool plain = !identifier.empty() && identifier != "." && identifier != ".." && identifier.back() != '.' &&
               identifier.back() != ' ' && !is_device_name(identifier);
  for (const char c : identifier) plain = plain && !is_forbidden_character(c);
  if (!plain) {
    return fail("the application identifier \"" + std::string(identifier) + "\" cannot name a profile folder");
  }
  return {};
}

}  // namespace velmora::shell
