#include "shell/rules/menu_keys.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "shell/menu.hpp"

namespace velmora::shell {

namespace {

// The meaning of each canonical name of a key that is neither a character
// nor a function key; menu.cpp parses the same names.
struct NamedKeyName {
  std::string_view canonical;
  NamedKey key;
};
constexpr std::array<NamedKeyName, 15> named_key_names{{
    {"Enter", NamedKey::enter},   {"Escape", NamedKey::escape},     {"Space", NamedKey::space},
    {"Tab", NamedKey::tab},       {"Backspace", NamedKey::backspace}, {"Delete", NamedKey::delete_key},
    {"Insert", NamedKey::insert}, {"Home", NamedKey::home},         {"End", NamedKey::end},
    {"PageUp", NamedKey::page_up}, {"PageDown", NamedKey::page_down}, {"Up", NamedKey::up},
    {"Down", NamedKey::down},     {"Left", NamedKey::left},         {"Right", NamedKey::right},
}};

// Whether `key` is a canonical key name: the notation's parser, which owns
// the names, gives it back unchanged as a key without modifiers.
bool is_canonical(std::string_view key) noexcept {
  try {
    const auto parsed = parse_accelerator(key);
    return parsed && parsed->modifiers == 0 && parsed->key == key;
  } catch (...) {
    return false;  // no memory for the parse: no meaning, as for an unknown key
  }
}

}  // namespace

std::optional<KeyMeaning> key_meaning(std::string_view key) noexcept {
  if (!is_canonical(key)) return std::nullopt;
  if (key.size() == 1) return KeyMeaning{KeyMeaning::Kind::character, key[0]};
  if (key == "Plus") return KeyMeaning{KeyMeaning::Kind::character, '+'};
  // No other canonical name of two letters or more starts with "F".
  if (key[0] == 'F') {
    unsigned number = 0;
    std::from_chars(key.data() + 1, key.data() + key.size(), number);
    return KeyMeaning{KeyMeaning::Kind::function, 0, number};
  }
  for (const NamedKeyName& named : named_key_names) {
    if (key == named.canonical) return KeyMeaning{KeyMeaning::Kind::named, 0, 0, named.key};
  }
  return std::nullopt;
}

KeyStroke HeldKeys::press(std::uint32_t code) {
  if (std::find(held_.begin(), held_.end(), code) != held_.end()) return KeyStroke::repeat;
  held_.push_back(code);
  return KeyStroke::press;
}

void HeldKeys::release(std::uint32_t code) noexcept { std::erase(held_, code); }

}  // namespace velmora::shell
