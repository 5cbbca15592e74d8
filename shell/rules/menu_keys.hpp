// The keys of menu accelerators as the backends see them: what a canonical
// key name means, and when a key press fires its accelerator.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::shell {

// What an accelerator's key is, whatever a platform calls it: the one table
// from which each backend finds its own key code (a GDK key value, a Windows
// virtual key).
enum class NamedKey : std::uint8_t {
  enter, escape, space, tab, backspace, delete_key, insert, home, end, page_up, page_down, up, down, left, right,
};
struct KeyMeaning {
  enum class Kind : std::uint8_t { character, function, named, keypad };
  Kind kind;
  // character: the character the key types unshifted ('A'..'Z' upper case,
  // '0'..'9', the punctuation keys) or '+' for "Plus";
  // keypad: a key of the numeric keypad while it types ('0'..'9', '+', '-').
  // The notation names no keypad key; keypad keys are what backends read
  // from key presses (a keypad digit with NumLock off is the named key it
  // moves by: keypad 0 is Insert).
  char character = 0;
  unsigned function = 0;  // function: 1..24 for F1..F24
  NamedKey named{};       // named

  friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// The meaning of a canonical key name (Accelerator::key); none for a name
// that is not one.
[[nodiscard]] std::optional<KeyMeaning> key_meaning(std::string_view key) noexcept;

// A held key sends its press again and again; a menu command runs once per
// press of its key (F5 held down reloads once), so only the first press
// fires an accelerator.
enum class KeyStroke : std::uint8_t { press, repeat };
[[nodiscard]] constexpr bool fires_accelerator(KeyStroke stroke) noexcept { return stroke == KeyStroke::press; }

// For toolkits whose key events do not say whether they repeat: tells a
// press from a repeat by the keys held down (hardware key codes). A key's
// release, or the window losing the keyboard (the release then goes
// elsewhere), ends its hold.
class HeldKeys {
 public:
  [[nodiscard]] KeyStroke press(std::uint32_t code);
  void release(std::uint32_t code) noexcept;
  void clear() noexcept { held_.clear(); }

 private:
  std::vector<std::uint32_t> held_;
};

}  // namespace velmora::shell
