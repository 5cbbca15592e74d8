/*
 * Parses accelerator text such as "Ctrl+Shift+f5" into a modifier bit mask and one canonical key
 * name. The text is split at plus signs, and each part is looked up first as a modifier and then
 * as a key, ignoring letter case. Different spellings of the same combination therefore give equal
 * results. The first part that breaks the notation ends the parse with an error, and no state is
 * kept between calls.
 */
#include "shell/menu.hpp"

#include <array>
#include <charconv>
#include <string>

namespace velmora::shell {

namespace {

char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// Modifier spellings, case-insensitive. "CmdOrCtrl" is the platform's
// primary modifier: Command on macOS, Control elsewhere.
#ifdef __APPLE__
constexpr Accelerator::Modifier primary = Accelerator::super;
#else
constexpr Accelerator::Modifier primary = Accelerator::control;
#endif

struct Spelling {
  std::string_view text;
  Accelerator::Modifier modifier;
};
constexpr std::array<Spelling, 13> modifier_spellings{{
    {"Shift", Accelerator::shift},
    {"Ctrl", Accelerator::control},
    {"Control", Accelerator::control},
    {"Alt", Accelerator::alt},
    {"Option", Accelerator::alt},
    {"Super", Accelerator::super},
    {"Meta", Accelerator::super},
    {"Cmd", Accelerator::super},
    {"Command", Accelerator::super},
    {"CmdOrCtrl", primary},
    {"CmdOrControl", primary},
    {"CommandOrCtrl", primary},
    {"CommandOrControl", primary},
}};

// The canonical names of the keys that are neither characters nor function
// keys (rules/menu_keys.cpp gives each its meaning).
constexpr std::array<std::string_view, 15> named_key_names{
    "Enter", "Escape", "Space", "Tab", "Backspace", "Delete", "Insert", "Home",
    "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right",
};

// Other spellings the notation accepts for a key, besides its canonical name.
struct KeyAlias {
  std::string_view text;
  std::string_view canonical;
};
constexpr std::array<KeyAlias, 15> key_aliases{{
    {"Return", "Enter"},     {"Esc", "Escape"},        {"Del", "Delete"},      {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},   {"ArrowLeft", "Left"},    {"ArrowRight", "Right"}, {"Plus", "Plus"},
    {"Minus", "-"},          {"Equal", "="},           {"Comma", ","},         {"Period", "."},
    {"Slash", "/"},          {"Semicolon", ";"},       {"Backslash", "\\"},
}};

// The plus sign is missing because it separates the parts; that key is written as the word "Plus",
// which the alias table keeps as its canonical name.
constexpr std::string_view punctuation = "-=,./;'[]\\`";

// "F1".."F24" in any letter case.
bool is_function_key(std::string_view token) noexcept {
  // A leading zero is refused, so "F05" does not become a second spelling of "F5".
  if (token.size() < 2 || token.size() > 3 || ascii_upper(token[0]) != 'F' || token[1] == '0') return false;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(token.data() + 1, token.data() + token.size(), number);
  // The end check rejects trailing characters: "F1x" parses as 1 but stops before the "x".
  return error == std::errc{} && end == token.data() + token.size() && number >= 1 && number <= 24;
}

// Returns the one spelling under which a key is stored, or nullopt for an unknown one: "a" gives
// "A", "f12" gives "F12", "esc" gives "Escape". Single characters are settled first, so a lone "F"
// is the letter and never reaches the function key test.
std::optional<std::string> canonical_key(std::string_view token) {
  if (token.size() == 1) {
    const char c = token[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      return std::string(1, ascii_upper(c));
    }
    if (punctuation.find(c) != std::string_view::npos) return std::string(1, c);
    return std::nullopt;
  }
  if (is_function_key(token)) return "F" + std::string(token.substr(1));
  for (const std::string_view name : named_key_names) {
    if (iequals(token, name)) return std::string(name);
  }
  for (const KeyAlias& key : key_aliases) {
    if (iequals(token, key.text)) return std::string(key.canonical);
  }
  return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  const auto quoted = [&] { return "\"" + std::string(text) + "\""; };
  if (text.empty()) return fail("empty accelerator");

  Accelerator accelerator;
  bool have_key = false;
  std::size_t start = 0;
  // The comparison includes the size itself so that a trailing plus is noticed: for "Ctrl+" start
  // becomes 5, equal to the size, and one more round finds an empty part. Without a further plus,
  // start moves past the size and the loop ends.
  while (start <= text.size()) {
    const std::size_t plus = text.find('+', start);
    const std::size_t end = plus == std::string_view::npos ? text.size() : plus;
    const std::string_view token = text.substr(start, end - start);
    start = end + 1;

    if (token.empty()) return fail("empty part in accelerator " + quoted());
    // The key has to be the last part, so "A+Ctrl" fails here, as does a second key.
    if (have_key) return fail("accelerator " + quoted() + " has something after its key");

    bool is_modifier = false;
    for (const Spelling& spelling : modifier_spellings) {
      if (!iequals(token, spelling.text)) continue;
      // The test is on the bit, not the spelling: "Cmd+Super+A" is a repeat, and so is
      // "CmdOrCtrl+Ctrl+A" where the primary modifier is Control.
      if ((accelerator.modifiers & spelling.modifier) != 0) {
        return fail("modifier repeated in accelerator " + quoted());
      }
      accelerator.modifiers |= spelling.modifier;
      is_modifier = true;
      break;
    }
    if (is_modifier) continue;

    auto key = canonical_key(token);
    if (!key) return fail("unknown key \"" + std::string(token) + "\" in accelerator " + quoted());
    accelerator.key = std::move(*key);
    have_key = true;
  }
  // Reached with modifiers alone, as in "Ctrl+Shift".
  if (!have_key) return fail("accelerator " + quoted() + " has no key");
  return accelerator;
}

}  // namespace velmora::shell
