// The main window's menu bar, "Velmora" with the one item "Перезагрузить"
// (F5), and the reload command it carries out.
#pragma once

#include <string_view>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velmora::window {

inline constexpr std::string_view RELOAD_ID = "reload";
inline constexpr std::string_view RELOAD_TEXT = "Перезагрузить";
inline constexpr std::string_view RELOAD_ACCELERATOR = "F5";
inline constexpr std::string_view APP_MENU_TEXT = "Velmora";

// What build_app_menu makes before it is attached to the window description:
// the menu bar, and the handler's own parse of the base URL.
struct AppMenu {
  shell::MenuBar bar;
  url::Url base_url;
};

// The first half of the menu step, in this order: parse base_url_text for
// the handler, parse the accelerator (an unparsable one leaves the item
// without it), make the item, the submenu and the menu bar and put them
// together. Returns the first error unchanged.
[[nodiscard]] shell::Result<AppMenu> build_app_menu(shell::App& app, std::string_view base_url_text,
                                                    std::string_view accelerator_text);

// The second half: the menu bar becomes the window's menu and
// handle_menu_event, holding the base URL, its menu-event handler.
void attach_app_menu(shell::WebviewWindowBuilder& window, AppMenu menu);

// The reload command. For the item "reload" only: reloads the main window's
// page when it is on the application's origin, otherwise navigates it to a
// copy of base_url. Errors of the shell are dropped; the user can try again.
void handle_menu_event(shell::Window& window, const shell::MenuEvent& event, const url::Url& base_url) noexcept;

}  // namespace velmora::window
