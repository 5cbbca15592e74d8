#include "window/app_menu.hpp"

#include <string>

#include "policy/origin.hpp"
#include "window/main_window.hpp"

namespace velmora::window {

shell::Result<AppMenu> build_app_menu(shell::App& app, std::string_view base_url_text,
                                      std::string_view accelerator_text) {
  auto base_url = url::parse(base_url_text);
  if (!base_url) return shell::fail(std::string(base_url.error().reason));

  // A menu item without its accelerator is still a working command, so an
  // accelerator the shell cannot parse does not fail the start.
  std::optional<shell::Accelerator> accelerator;
  if (auto parsed = shell::parse_accelerator(accelerator_text)) accelerator = std::move(*parsed);

  auto item = app.create_menu_item(std::string(RELOAD_ID), std::string(RELOAD_TEXT), true, std::move(accelerator));
  if (!item) return std::unexpected(std::move(item.error()));
  auto submenu = app.create_submenu(std::string(APP_MENU_TEXT), true);
  if (!submenu) return std::unexpected(std::move(submenu.error()));
  if (auto appended = app.append(*submenu, std::move(*item)); !appended) {
    return std::unexpected(std::move(appended.error()));
  }
  auto bar = app.create_menu_bar();
  if (!bar) return std::unexpected(std::move(bar.error()));
  if (auto appended = app.append(*bar, std::move(*submenu)); !appended) {
    return std::unexpected(std::move(appended.error()));
  }
  return AppMenu{std::move(*bar), std::move(*base_url)};
}

void attach_app_menu(shell::WebviewWindowBuilder& window, AppMenu menu) {
  window.menu(std::move(menu.bar));
  window.on_menu_event([base_url = std::move(menu.base_url)](shell::Window& from, const shell::MenuEvent& event) {
    handle_menu_event(from, event, base_url);
  });
}

void handle_menu_event(shell::Window& window, const shell::MenuEvent& event, const url::Url& base_url) noexcept {
  if (event.id != RELOAD_ID) return;
  // By label through the whole application, not the window that delivered
  // the event: the command is about the main window's page.
  shell::WebviewWindow* main = window.app().get_webview_window(MAIN_WINDOW_LABEL);
  if (main == nullptr) return;

  // Reload only what the navigation policy would also let the page open;
  // anything else, an unreadable URL included, goes back to the start.
  if (const auto current = main->url(); current && policy::is_app_url(*current)) {
    (void)main->reload();
    return;
  }
  (void)main->navigate(base_url);
}

}  // namespace velmora::window
