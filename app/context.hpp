// make_app_context: the configuration record the shell is started with,
// built from compile-time constants and the executable's own icon.
#pragma once

#include "shell/app_context.hpp"
#include "shell/result.hpp"

namespace velmora::app {

// Builds the record on the context thread. An error here is fatal: the start
// fails. With the shipped constants it never happens.
[[nodiscard]] shell::Result<shell::AppContext> make_app_context(shell::EmbeddedAssets assets);

}  // namespace velmora::app
