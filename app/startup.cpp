#include "app/startup.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "shell/shell.hpp"
#include "shell/trace.hpp"
#include "window/main_window.hpp"

namespace velmora::app {

namespace {

// The program's only output: one line per fatal report.
void report(const std::string& line) noexcept {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

int start(ThreadCreator create_thread, ContextMaker make_context) noexcept {
  shell::trace_mark("main");
  // 1-2.
  shell::Builder builder = shell::Builder::create();
  builder.setup(&window::setup_hook);

  // 3-5. The record is the thread's only output; the join hands it over.
  std::optional<shell::AppContext> context;
  {
    auto thread = create_thread(ThreadOptions{CONTEXT_THREAD_STACK_SIZE, CONTEXT_THREAD_NAME},
                                [&context, make_context]() noexcept {
                                  auto made = make_context(shell::EmbeddedAssets{});
                                  if (made) {
                                    context = std::move(*made);
                                    return;
                                  }
                                  report("thread '" + std::string(CONTEXT_THREAD_NAME) +
                                         "' failed while making the application context: " +
                                         made.error().description);
                                });
    if (!thread) {
      report("unable to create thread with 8MiB stack: " + thread.error().description);
      return EXIT_START_FAILED;
    }
    thread->join();
  }

  // 6.
  if (!context) {
    report("the generated application context failed during its creation");
    return EXIT_START_FAILED;
  }

  shell::trace_mark("record");

  // 7-9.
  if (auto ran = shell::run(std::move(builder), std::move(*context)); !ran) {
    report("could not start Velmora: " + ran.error().description);
    return EXIT_START_FAILED;
  }
  return 0;
}

}  // namespace velmora::app
