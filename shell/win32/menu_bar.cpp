/*
 * Builds a Win32 menu bar and its accelerator table from a MenuBar. NativeMenu::make numbers the
 * items consecutively from first_command and stores their string ids in the same order, so item_id
 * can turn a command back into an id. Keys pass through virtual_key and to_accel; an accelerator
 * without a Win32 form is dropped while its item stays. match_accelerator searches the same
 * entries for a pressed key, with modifiers in the form held_modifiers returns.
 */
#include "shell/win32/menu_bar.hpp"

#include <utility>

#include "shell/rules/menu_keys.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {
namespace {

// Menu commands start above the ids that Windows' own dialogs use.
constexpr WORD first_command = 1000;

WORD named_virtual_key(NamedKey key) noexcept {
  switch (key) {
    case NamedKey::enter: return VK_RETURN;
    case NamedKey::escape: return VK_ESCAPE;
    case NamedKey::space: return VK_SPACE;
    case NamedKey::tab: return VK_TAB;
    case NamedKey::backspace: return VK_BACK;
    case NamedKey::delete_key: return VK_DELETE;
    case NamedKey::insert: return VK_INSERT;
    case NamedKey::home: return VK_HOME;
    case NamedKey::end: return VK_END;
    case NamedKey::page_up: return VK_PRIOR;
    case NamedKey::page_down: return VK_NEXT;
    case NamedKey::up: return VK_UP;
    case NamedKey::down: return VK_DOWN;
    case NamedKey::left: return VK_LEFT;
    case NamedKey::right: return VK_RIGHT;
  }
  return 0;
}

// Letters and digits are their own virtual keys. Of the punctuation keys only
// those with a virtual key of their own on every keyboard layout are mapped;
// the others move between layouts and have none.
std::optional<WORD> character_virtual_key(char c) noexcept {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<WORD>(c);
  switch (c) {
    case '+': return VK_OEM_PLUS;
    case '-': return VK_OEM_MINUS;
    case ',': return VK_OEM_COMMA;
    case '.': return VK_OEM_PERIOD;
    default: return std::nullopt;
  }
}

// Works in two steps: key_meaning classifies the name, then the kind selects the mapping. An empty
// result at either step means no shortcut.
std::optional<WORD> virtual_key(std::string_view key) {
  const auto meaning = key_meaning(key);
  if (!meaning) return std::nullopt;
  switch (meaning->kind) {
    case KeyMeaning::Kind::character: return character_virtual_key(meaning->character);
    // The function keys' codes are consecutive, so function 5 gives VK_F1 + 4, which is VK_F5.
    case KeyMeaning::Kind::function: return static_cast<WORD>(VK_F1 + meaning->function - 1);
    case KeyMeaning::Kind::named: return named_virtual_key(meaning->named);
    case KeyMeaning::Kind::keypad: return std::nullopt;  // no accelerator names one
  }
  return std::nullopt;
}

}  // namespace

std::optional<ACCEL> to_accel(const Accelerator& accelerator, WORD command) {
  const auto key = virtual_key(accelerator.key);
  // Windows keeps the Windows key's combinations for itself.
  if (!key || (accelerator.modifiers & Accelerator::super) != 0) return std::nullopt;
  // Without FVIRTKEY Windows would read the key as a character code.
  BYTE flags = FVIRTKEY;
  if ((accelerator.modifiers & Accelerator::control) != 0) flags |= FCONTROL;
  if ((accelerator.modifiers & Accelerator::shift) != 0) flags |= FSHIFT;
  if ((accelerator.modifiers & Accelerator::alt) != 0) flags |= FALT;
  return ACCEL{flags, *key, command};
}

// The order is fixed at Ctrl, Shift, Alt, and the key's name is appended as written. The Windows
// key is not spelled out; make asks for this text only after to_accel has accepted the
// accelerator.
std::string accelerator_text(const Accelerator& accelerator) {
  std::string text;
  if ((accelerator.modifiers & Accelerator::control) != 0) text += "Ctrl+";
  if ((accelerator.modifiers & Accelerator::shift) != 0) text += "Shift+";
  if ((accelerator.modifiers & Accelerator::alt) != 0) text += "Alt+";
  return text + accelerator.key;
}

std::optional<WORD> match_accelerator(const std::vector<ACCEL>& table, UINT virtual_key,
                                      BYTE modifiers) noexcept {
  // Modifiers must match exactly, so Ctrl+Shift+S does not trigger an entry for Ctrl+S. The mask
  // strips FVIRTKEY, which table entries carry and held modifiers do not. Of duplicate entries the
  // first wins.
  constexpr BYTE mask = FCONTROL | FSHIFT | FALT;
  for (const ACCEL& entry : table) {
    if (entry.key == virtual_key && (entry.fVirt & mask) == (modifiers & mask)) return entry.cmd;
  }
  return std::nullopt;
}

// The high bit of GetKeyState means the key is down. The state is that of the calling thread's
// message queue, so this belongs on the thread that is handling the key message.
BYTE held_modifiers() noexcept {
  BYTE held = 0;
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) held |= FCONTROL;
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) held |= FSHIFT;
  if ((GetKeyState(VK_MENU) & 0x8000) != 0) held |= FALT;
  return held;
}

// On an early return the destructor of made frees the menu bar and the popups already attached to
// it. A popup not yet attached has no owner, so the failing branches destroy it themselves.
Result<NativeMenu> NativeMenu::make(const MenuBar& bar) {
  NativeMenu made;
  made.menu_ = CreateMenu();
  if (made.menu_ == nullptr) return fail("could not create the menu bar");
  for (const Submenu& submenu : bar.entries) {
    HMENU popup = CreatePopupMenu();
    if (popup == nullptr) return fail("could not create the menu \"" + submenu.text + "\"");
    for (const MenuItem& item : submenu.items) {
      // Counts across all submenus: with two items in the first, the second submenu starts at
      // 1002. This holds only because each item pushes its id, with or without a shortcut.
      const auto command = static_cast<WORD>(first_command + made.ids_.size());
      std::string text = item.text;
      // A key Windows cannot take leaves the item without a shortcut (menu.hpp).
      if (const auto accel = item.accelerator ? to_accel(*item.accelerator, command) : std::nullopt) {
        made.entries_.push_back(*accel);
        // The tab separates the label from the right-aligned shortcut. This is display only; the
        // key itself comes from the accelerator entry.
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
    // With MF_POPUP the id parameter carries the popup's handle. Once appended, the popup is
    // destroyed together with the menu bar.
    if (!AppendMenuW(made.menu_, flags, reinterpret_cast<UINT_PTR>(popup), to_wide(submenu.text).c_str())) {
      DestroyMenu(popup);
      return fail("could not add the menu \"" + submenu.text + "\"");
    }
  }
  // Windows makes no empty accelerator table, so a menu without shortcuts keeps accel_ null and is
  // still valid.
  if (!made.entries_.empty()) {
    made.accel_ = CreateAcceleratorTableW(made.entries_.data(), static_cast<int>(made.entries_.size()));
    if (made.accel_ == nullptr) return fail("could not create the accelerator table");
  }
  return made;
}

// Nulls the source's handles, so that its destructor does not destroy what now belongs here.
NativeMenu::NativeMenu(NativeMenu&& other) noexcept
    : menu_(std::exchange(other.menu_, nullptr)),
      accel_(std::exchange(other.accel_, nullptr)),
      entries_(std::move(other.entries_)),
      ids_(std::move(other.ids_)) {}

NativeMenu::~NativeMenu() {
  if (menu_ != nullptr) DestroyMenu(menu_);
  if (accel_ != nullptr) DestroyAcceleratorTable(accel_);
}

// Only the menu changes owner. The accelerator table and the ids stay here, so this object is
// still needed to translate keys and commands.
HMENU NativeMenu::release_menu() noexcept { return std::exchange(menu_, nullptr); }

std::optional<std::string_view> NativeMenu::item_id(WORD command) const {
  // The first test keeps the subtraction from going negative. With three ids, 1000 to 1002 are
  // found while 999 and 1003 are not. The view returned points into ids_ and must not outlive this
  // object.
  if (command < first_command || static_cast<std::size_t>(command - first_command) >= ids_.size()) return std::nullopt;
  return ids_[command - first_command];
}

}  // namespace velmora::shell::win32
