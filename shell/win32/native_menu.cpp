/*
 * Turns a MenuBar into a Win32 menu, an accelerator table and a list of item ids, all filled in
 * one pass by NativeMenu::make. Command numbers run on from first_command in step with ids_, which
 * is how item_id finds the way back. An accelerator that to_accel refuses fails the whole menu,
 * with its error passed to the caller. For keys handled outside the accelerator table,
 * held_modifiers and match_accelerator look up the command in the same entries.
 */
#include "shell/win32/native_menu.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {
namespace {

// Menu commands start above the ids that Windows' own dialogs use.
constexpr WORD first_command = 1000;

struct NamedKey {
  std::string_view name;
  WORD key;
};
// Names are compared exactly, so "enter" is not found. The arrow keys are listed under two
// spellings each, both giving the same key.
constexpr std::array named_keys{
    NamedKey{"Enter", VK_RETURN},     NamedKey{"Escape", VK_ESCAPE}, NamedKey{"Space", VK_SPACE},
    NamedKey{"Tab", VK_TAB},          NamedKey{"Backspace", VK_BACK}, NamedKey{"Delete", VK_DELETE},
    NamedKey{"Insert", VK_INSERT},    NamedKey{"Home", VK_HOME},      NamedKey{"End", VK_END},
    NamedKey{"PageUp", VK_PRIOR},     NamedKey{"PageDown", VK_NEXT},  NamedKey{"Up", VK_UP},
    NamedKey{"Down", VK_DOWN},        NamedKey{"Left", VK_LEFT},      NamedKey{"Right", VK_RIGHT},
    NamedKey{"ArrowUp", VK_UP},       NamedKey{"ArrowDown", VK_DOWN}, NamedKey{"ArrowLeft", VK_LEFT},
    NamedKey{"ArrowRight", VK_RIGHT},
};

std::optional<WORD> virtual_key(std::string_view key) {
  // Capital letters and digits equal their virtual key codes. A lowercase letter is not accepted:
  // 'a' has the code of a numeric keypad key.
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
    return static_cast<WORD>(key[0]);
  }
  // Allows one or two digits after the F; a lone "F" was already taken as a letter above.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
    // The end check refuses trailing characters, as in "F1x", and the range refuses F0 and F25.
    // F12 gives VK_F1 + 11.
    if (ec == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 24) {
      return static_cast<WORD>(VK_F1 + n - 1);
    }
  }
  for (const auto& named : named_keys) {
    if (named.name == key) return named.key;
  }
  return std::nullopt;
}

}  // namespace

// Refuses a key without a virtual key first, then the Windows key, each with its own message. The
// command is only carried along, for Windows to send back when the keys are pressed.
Result<ACCEL> to_accel(const Accelerator& accelerator, WORD command) {
  const auto key = virtual_key(accelerator.key);
  if (!key) return fail("no Windows key for the accelerator key \"" + accelerator.key + "\"");
  if ((accelerator.modifiers & Accelerator::super) != 0) {
    return fail("Windows reserves accelerators with the Windows key");
  }
  BYTE flags = FVIRTKEY;
  if ((accelerator.modifiers & Accelerator::control) != 0) flags |= FCONTROL;
  if ((accelerator.modifiers & Accelerator::shift) != 0) flags |= FSHIFT;
  if ((accelerator.modifiers & Accelerator::alt) != 0) flags |= FALT;
  return ACCEL{flags, *key, command};
}

std::string accelerator_text(const Accelerator& accelerator) {
  std::string text;
  if ((accelerator.modifiers & Accelerator::control) != 0) text += "Ctrl+";
  if ((accelerator.modifiers & Accelerator::shift) != 0) text += "Shift+";
  if ((accelerator.modifiers & Accelerator::alt) != 0) text += "Alt+";
  return text + accelerator.key;
}

std::optional<WORD> match_accelerator(const std::vector<ACCEL>& table, UINT virtual_key,
                                      BYTE modifiers) noexcept {
  // Compares just the three modifier flags, because entries also carry FVIRTKEY. They must be
  // equal, not merely included: Ctrl+Alt+P held does not match an entry for Ctrl+P.
  constexpr BYTE mask = FCONTROL | FSHIFT | FALT;
  for (const ACCEL& entry : table) {
    if (entry.key == virtual_key && (entry.fVirt & mask) == (modifiers & mask)) return entry.cmd;
  }
  return std::nullopt;
}

BYTE held_modifiers() noexcept {
  BYTE held = 0;
  // 0x8000 is the bit for a key that is down; the low bit is the toggle state and is ignored.
  // These codes cover the left and right keys alike.
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) held |= FCONTROL;
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) held |= FSHIFT;
  if ((GetKeyState(VK_MENU) & 0x8000) != 0) held |= FALT;
  return held;
}

Result<NativeMenu> NativeMenu::make(const MenuBar& bar) {
  NativeMenu made;
  made.menu_ = CreateMenu();
  if (made.menu_ == nullptr) return fail("could not create the menu bar");
  for (const Submenu& submenu : bar.entries) {
    HMENU popup = CreatePopupMenu();
    if (popup == nullptr) return fail("could not create the menu \"" + submenu.text + "\"");
    for (const MenuItem& item : submenu.items) {
      // Taken before the id is pushed, so the number matches the id's index: the first item gets
      // 1000, the fourth 1003, whichever submenu it is in.
      const auto command = static_cast<WORD>(first_command + made.ids_.size());
      std::string text = item.text;
      if (item.accelerator) {
        auto accel = to_accel(*item.accelerator, command);
        if (!accel) {
          // The popup is not attached to the menu bar yet, so the destructor of made would not
          // reach it.
          DestroyMenu(popup);
          return std::unexpected(accel.error());
        }
        made.entries_.push_back(*accel);
        // Text after the tab is shown in the shortcut column and binds no key.
        text += "\t" + accelerator_text(*item.accelerator);
      }
      made.ids_.push_back(item.id);
      const UINT flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
      if (!AppendMenuW(popup, flags, command, to_wide(text).c_str())) {
        DestroyMenu(popup);
        return fail("could not add the menu item \"" + item.text + "\"");
      }
    }
    const UINT flags = MF_POPUP | MF_STRING | (submenu.enabled ? MF_ENABLED : MF_GRAYED);
    // From here on the menu bar owns the popup; if the call fails it is still ours to destroy.
    if (!AppendMenuW(made.menu_, flags, reinterpret_cast<UINT_PTR>(popup), to_wide(submenu.text).c_str())) {
      DestroyMenu(popup);
      return fail("could not add the menu \"" + submenu.text + "\"");
    }
  }
  // accel_ stays null when no item has a shortcut, so users of accelerators() have to expect null.
  if (!made.entries_.empty()) {
    made.accel_ = CreateAcceleratorTableW(made.entries_.data(), static_cast<int>(made.entries_.size()));
    if (made.accel_ == nullptr) return fail("could not create the accelerator table");
  }
  return made;
}

NativeMenu::NativeMenu(NativeMenu&& other) noexcept
    : menu_(std::exchange(other.menu_, nullptr)),
      accel_(std::exchange(other.accel_, nullptr)),
      entries_(std::move(other.entries_)),
      ids_(std::move(other.ids_)) {}

// DestroyMenu takes the attached popups with it. After a move or release_menu the handle is null
// and is skipped here.
NativeMenu::~NativeMenu() {
  if (menu_ != nullptr) DestroyMenu(menu_);
  if (accel_ != nullptr) DestroyAcceleratorTable(accel_);
}

// From this call on the caller must destroy the menu, and a second call returns null.
HMENU NativeMenu::release_menu() noexcept { return std::exchange(menu_, nullptr); }

std::optional<std::string_view> NativeMenu::item_id(WORD command) const {
  // The lower bound comes first, since a command below 1000 would give a negative index. With no
  // items, every command is refused. The result is a view into ids_, valid while this object
  // lives.
  if (command < first_command || static_cast<std::size_t>(command - first_command) >= ids_.size()) return std::nullopt;
  return ids_[command - first_command];
}

}  // namespace velmora::shell::win32
