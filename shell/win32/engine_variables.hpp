// The web view runtime takes settings from the environment of the process
// that creates its environment: WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS (any
// browser switch, a remote-debugging port among them),
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (another browser), WEBVIEW2_USER_DATA_FOLDER
// (another profile), WEBVIEW2_RELEASE_CHANNEL_PREFERENCE,
// WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER and whatever later runtimes add under the
// same prefix. The program's own choices are made in code, so every such
// variable is taken out of the process's environment before the runtime can
// see it; the browser processes it starts inherit that environment.
#pragma once

#include <string_view>

#include "shell/result.hpp"

namespace velmora::shell::win32 {

// Whether an environment variable's name is one of the runtime's
// (engine_environment.hpp): it starts with WEBVIEW2_, in any case (the
// system's names are case-insensitive).
[[nodiscard]] bool is_engine_variable(std::wstring_view name) noexcept;

// Removes every such variable from this process's environment; nothing is
// read from them. An error when one is still there after, or the
// environment cannot be read: no web view environment is made then.
[[nodiscard]] Result<void> clear_engine_variables() noexcept;

}  // namespace velmora::shell::win32
