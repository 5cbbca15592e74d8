// The setup hook: describes the one window "main", with its web view's
// settings, the request policies and the menu bar, and only then asks the
// shell to build it.
#pragma once

#include <string_view>

#include "shell/shell.hpp"
#include "velmora/config.hpp"
#include "window/app_menu.hpp"

namespace velmora::window {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view MAIN_WINDOW_TITLE = APP_NAME;
// Logical pixels.
inline constexpr double MAIN_WINDOW_WIDTH = 1200.0;
inline constexpr double MAIN_WINDOW_HEIGHT = 800.0;

// The texts the hook parses: the shipped constants, which always parse.
// Tests pass others to see what an unparsable one does.
struct SetupTexts {
  std::string_view base_url = APP_BASE_URL;
  std::string_view reload_accelerator = RELOAD_ACCELERATOR;
};

// The hook the program gives the shell.
[[nodiscard]] shell::Result<void> setup_hook(shell::App& app);

// The hook's work. The first failing step ends it with that step's error;
// the description and the menu made so far are released, so no window exists.
[[nodiscard]] shell::Result<void> setup_main_window(shell::App& app, const SetupTexts& texts);

}  // namespace velmora::window
