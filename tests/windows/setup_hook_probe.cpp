// A program whose setup hook throws, started as velmora.exe starts: the shell
// must report it as a failed setup and end the process with status 101.
#include <stdexcept>
#include <utility>

#include "shell/shell.hpp"

namespace {

velmora::shell::Result<void> throwing_hook(velmora::shell::App& /*app*/) {
  throw std::runtime_error("a hook that throws");
}

}  // namespace

int main() {
  velmora::shell::AppContext context;
  context.config.identifier = "ru.velmora.setup-probe";
  auto result = velmora::shell::run(velmora::shell::Builder::create().setup(&throwing_hook), std::move(context));
  // run() comes back only when the shell could not start.
  return result ? 0 : 2;
}
