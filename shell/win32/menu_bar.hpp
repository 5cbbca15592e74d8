// The window's menu bar as Win32 objects: the menu handle, the accelerator
// table that carries the same keys, and the command ids that map back to the
// program's item ids.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/menu.hpp"
#include "shell/result.hpp"

namespace velmora::shell::win32 {

// The virtual key and modifier flags (FVIRTKEY with FCONTROL, FSHIFT, FALT)
// of an accelerator; none for a key Win32 has no virtual key for, or one
// with the Windows key, which the system keeps (the item then goes without
// its shortcut, as menu.hpp says).
[[nodiscard]] std::optional<ACCEL> to_accel(const Accelerator& accelerator, WORD command);

// The text Windows shows right-aligned beside the item, e.g. "Ctrl+Shift+F5".
[[nodiscard]] std::string accelerator_text(const Accelerator& accelerator);

// The command of the table's entry for this key with these modifiers
// (FCONTROL | FSHIFT | FALT as currently held), if any.
[[nodiscard]] std::optional<WORD> match_accelerator(const std::vector<ACCEL>& table, UINT virtual_key,
                                                    BYTE modifiers) noexcept;

// The modifier keys held right now, as accelerator flags.
[[nodiscard]] BYTE held_modifiers() noexcept;

class NativeMenu {
 public:
  [[nodiscard]] static Result<NativeMenu> make(const MenuBar& bar);

  NativeMenu(NativeMenu&& other) noexcept;
  NativeMenu& operator=(NativeMenu&&) = delete;
  NativeMenu(const NativeMenu&) = delete;
  ~NativeMenu();

  // Handed to the window, which destroys the menu with itself from then on.
  HMENU release_menu() noexcept;
  HACCEL accelerators() const noexcept { return accel_; }
  const std::vector<ACCEL>& accelerator_entries() const noexcept { return entries_; }
  // The program's id of the item with this command, if it is one of ours.
  [[nodiscard]] std::optional<std::string_view> item_id(WORD command) const;

 private:
  NativeMenu() = default;
  HMENU menu_ = nullptr;
  HACCEL accel_ = nullptr;
  std::vector<ACCEL> entries_;
  std::vector<std::string> ids_;  // index = command - first_command
};

}  // namespace velmora::shell::win32
