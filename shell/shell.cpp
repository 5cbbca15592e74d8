#include "shell/shell.hpp"

#include <string>
#include <utility>

namespace velmora::shell {

Result<MenuItem> App::create_menu_item(std::string id, std::string text, bool enabled,
                                       std::optional<Accelerator> accelerator) {
  return MenuItem{std::move(id), std::move(text), enabled, std::move(accelerator)};
}

Result<Submenu> App::create_submenu(std::string text, bool enabled) {
  return Submenu{next_menu_id(), std::move(text), enabled, {}};
}

Result<void> App::append(Submenu& submenu, MenuItem item) {
  submenu.items.push_back(std::move(item));
  return {};
}

Result<MenuBar> App::create_menu_bar() { return MenuBar{next_menu_id(), {}}; }

Result<void> App::append(MenuBar& bar, Submenu submenu) {
  bar.entries.push_back(std::move(submenu));
  return {};
}

std::string App::next_menu_id() {
  // The prefix keeps generated ids apart from the ids the program chooses
  // for its own items, which the menu-event handler compares against.
  return "velmora-menu-" + std::to_string(++menu_ids_);
}

}  // namespace velmora::shell
