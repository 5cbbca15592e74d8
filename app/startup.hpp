// The start-up spine: the builder with the setup hook, the configuration
// record built on its own thread, then the shell's run on the entry thread.
#pragma once

#include "app/context.hpp"
#include "app/context_thread.hpp"

namespace velmora::app {

inline constexpr int EXIT_START_FAILED = 101;

// Builds the configuration record; see make_app_context.
using ContextMaker = shell::Result<shell::AppContext> (*)(shell::EmbeddedAssets assets);

// Runs the start in its fixed order and returns the process's exit status:
// 0 after the shell's run came back without error, 101 after a failed start,
// with its report written to standard error. A failing setup hook never
// comes back here: the shell reports it and ends the process with 101.
// Tests inject a failing thread creator or record maker.
[[nodiscard]] int start(ThreadCreator create_thread, ContextMaker make_context = &make_app_context) noexcept;

}  // namespace velmora::app
