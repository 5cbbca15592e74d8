#include "window/main_window.hpp"

#include <functional>
#include <memory>
#include <string>

#include "policy/request_policies.hpp"
#include "shell/trace.hpp"

namespace velmora::window {

shell::Result<void> setup_hook(shell::App& app) { return setup_main_window(app, SetupTexts{}); }

shell::Result<void> setup_main_window(shell::App& app, const SetupTexts& texts) {
  // 1. The start URL; a parse error is returned unchanged.
  auto start = url::parse(texts.base_url);
  if (!start) return shell::fail(std::string(start.error().reason));

  // 2-8. The description with its title, settings and request policies.
  shell::WebviewWindowBuilder window(app, std::string(MAIN_WINDOW_LABEL), shell::ExternalUrl{std::move(*start)});
  window.title(std::string(MAIN_WINDOW_TITLE))
      .devtools(false)
      .on_navigation(&policy::navigation_policy)
      .on_new_window(&policy::new_window_policy)
      .on_permission(&policy::permission_policy)
      .on_download(std::make_shared<std::function<bool(shell::WebviewHandle, shell::DownloadNotice)>>(
          &policy::download_policy));

  // 9. The menu objects and the handler's own base URL.
  auto menu = build_app_menu(app, texts.base_url, texts.reload_accelerator);
  if (!menu) return std::unexpected(std::move(menu.error()));

  // 10-12.
  window.inner_size(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT).disable_drag_drop_handler();
  attach_app_menu(window, std::move(*menu));

  // 13-14. The shell owns the window; the program keeps no reference to it.
  if (auto built = std::move(window).build(); !built) return std::unexpected(std::move(built.error()));
  shell::trace_mark("window");
  return {};
}

}  // namespace velmora::window
