#include "app/context.hpp"

#include <string>
#include <string_view>

#include "shell/semver.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"
#include "velmora/config.hpp"
#include "window/main_window.hpp"

namespace velmora::app {

namespace {
constexpr std::string_view PACKAGE_NAME = "velmora-native";
// The declared window's page: never loaded, since the entry is not created at
// start and the main window is built by the setup hook from APP_BASE_URL.
constexpr std::string_view DECLARED_WINDOW_PAGE = "index.html";
}  // namespace

shell::Result<shell::AppContext> make_app_context(shell::EmbeddedAssets assets) {
  shell::AppContext context;
  shell::AppConfig& config = context.config;

  // 1. Identity.
  config.product_name = std::string(APP_NAME);
  config.version = std::string(APP_VERSION);
  config.identifier = std::string(APP_IDENTIFIER);

  // 2. The one declared window, which the shell must not create by itself:
  // the setup hook builds "main".
  config.windows.push_back(shell::WindowConfig{
      .label = std::string(window::MAIN_WINDOW_LABEL),
      .page = std::string(DECLARED_WINDOW_PAGE),
      .title = std::string(window::MAIN_WINDOW_TITLE),
      .width = window::MAIN_WINDOW_WIDTH,
      .height = window::MAIN_WINDOW_HEIGHT,
      .create = false,
  });

  // 3. The frontend's origin is the application's own origin to the shell.
  auto frontend = url::parse(APP_BASE_URL);
  if (!frontend) {
    return shell::fail("APP_BASE_URL \"" + std::string(APP_BASE_URL) + "\" is not a URL: " +
                       std::string(frontend.error().reason));
  }
  config.frontend = std::move(*frontend);

  // 4. No content-security policy, no isolation, no asset access, no
  // capabilities, no script object for pages, no tray icon, no plug-ins.
  config.security = shell::SecurityConfig{};
  config.with_global_script_api = false;
  config.tray_icon = false;
  config.plugins = {};
  config.bundle_icons = {"icons/icon.ico", "icons/icon.png"};

  // 5.
  context.assets = std::move(assets);

  // 6. Without it the windows just get the system's default icon.
  context.default_window_icon = shell::load_default_window_icon();

  // 7.
  auto version = shell::parse_semver(APP_VERSION);
  if (!version) return std::unexpected(std::move(version.error()));
  context.package = shell::PackageInfo{
      .name = std::string(APP_NAME),
      .version = std::move(*version),
      .authors = {},
      .description = {},
      .package_name = std::string(PACKAGE_NAME),
  };

  // 8. Empty tables: no page may run any command.
  context.authority = shell::AccessAuthority(shell::AccessTables{}, false);

  // 9.
  context.app_icon.reset();
  context.plugin_scripts.clear();
  return context;
}

}  // namespace velmora::app
