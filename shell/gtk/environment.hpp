// The engine's own switches taken out of the program's environment
// (engine_environment.hpp), before anything of the engine or the toolkit
// starts and before the process has a second thread.
#pragma once

namespace velmora::shell::gtk {

void drop_engine_switches() noexcept;

}  // namespace velmora::shell::gtk
