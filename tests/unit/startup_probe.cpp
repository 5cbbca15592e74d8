// The start-up spine as a test program: the same entry code as the shipped
// program, linked with the recording shell, with the failure named by its
// one argument injected. startup_test.cpp runs it as a child process and
// reads its exit status and standard error; standard output lists the
// recording shell's calls after the start came back.
#include <cstdio>
#include <limits>
#include <string_view>

#include "app/startup.hpp"
#include "shell/testing/recording_shell.hpp"

namespace {

using namespace velmora;

// The real creator, asked for a stack no system can reserve: the operating
// system's own refusal reaches the report.
shell::Result<app::Thread> unreservable_stack(const app::ThreadOptions& options, app::ThreadBody body) {
  return app::create_os_thread(app::ThreadOptions{std::size_t{1} << 62, options.name}, std::move(body));
}

shell::Result<shell::AppContext> failing_context(shell::EmbeddedAssets) {
  return shell::fail("the record could not be built");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view failure = argc > 1 ? argv[1] : "";
  auto& session = shell::testing::reset_session();
  app::ThreadCreator creator = &app::create_os_thread;
  app::ContextMaker maker = &app::make_app_context;
  if (failure == "thread") creator = &unreservable_stack;
  if (failure == "context") maker = &failing_context;
  if (failure == "run") session.run_error = shell::Error{"the display cannot be opened"};
  if (failure == "setup") session.failing.insert(shell::testing::Op::build_window);
  if (failure == "setup-throws") session.build_throws = true;

  const int status = app::start(creator, maker);

  for (const std::string& call : session.calls) std::printf("%s\n", call.c_str());
  if (session.app) std::printf("windows %zu\n", session.app->window_count());
  return status;
}
