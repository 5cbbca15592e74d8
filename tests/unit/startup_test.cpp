#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.hpp"
#include "shell/testing/recording_shell.hpp"
#include "velmora/config.hpp"

extern char** environ;

namespace velmora::app {
namespace {

using ::testing::ElementsAre;

TEST(Startup, BuildsTheRecordOnItsOwnThreadThenRunsTheHookOnceOnTheEntryThread) {
  auto& session = shell::testing::reset_session();
  ASSERT_EQ(start(&create_os_thread), 0);

  EXPECT_THAT(session.calls, ElementsAre("load_default_window_icon", "run", "setup hook"));
  ASSERT_TRUE(session.icon_thread);
  EXPECT_NE(*session.icon_thread, std::this_thread::get_id());
  EXPECT_GE(session.icon_thread_stack_size, CONTEXT_THREAD_STACK_SIZE);
  EXPECT_EQ(session.icon_thread_name, "gen-app-context");
  ASSERT_TRUE(session.context);
  EXPECT_EQ(session.context->config.identifier, APP_IDENTIFIER);
  ASSERT_TRUE(session.app);
  EXPECT_EQ(session.app->window_count(), 1u);
  EXPECT_NE(session.app->window("main"), nullptr);
}

TEST(Startup, ANameTooLongForTheSystemFailsNothing) {
  bool ran = false;
  auto thread = create_os_thread(ThreadOptions{CONTEXT_THREAD_STACK_SIZE, "a-name-longer-than-fifteen-bytes"},
                                 [&ran]() noexcept { ran = true; });
  ASSERT_TRUE(thread) << thread.error().description;
  thread->join();
  EXPECT_TRUE(ran);
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Runs the probe with one injected failure, in a child process of its own.
Outcome run_probe(const std::string& failure) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::string program = VELMORA_STARTUP_PROBE;
  std::vector<char*> argv{program.data(), const_cast<char*>(failure.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    close(out[0]);
    close(err[0]);
    return outcome;
  }
  // The reports are a few lines, far below a pipe's capacity.
  outcome.err = read_all(err[0]);
  outcome.out = read_all(out[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Each failed start ends with status 101 and its own report, and nothing
// after the failing step runs (standard output lists the shell's calls).
struct ChildRow {
  std::string failure;
  int status;
  ::testing::Matcher<std::string> report;
  std::string shell_calls;
};

void PrintTo(const ChildRow& row, std::ostream* out) { *out << row.failure; }

class StartupInChild : public ::testing::TestWithParam<ChildRow> {};

TEST_P(StartupInChild, EndsWithItsStatusAndReport) {
  const Outcome outcome = run_probe(GetParam().failure);
  EXPECT_EQ(outcome.status, GetParam().status);
  EXPECT_THAT(outcome.err, GetParam().report);
  EXPECT_EQ(outcome.out, GetParam().shell_calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupInChild,
    ::testing::Values(
        ChildRow{"none", 0, "", "load_default_window_icon\nrun\nsetup hook\nwindows 1\n"},
        ChildRow{"thread", 101,
                 ::testing::MatchesRegex("unable to create thread with 8MiB stack: [^\n]+ \\(os error [0-9]+\\)\n"),
                 ""},
        ChildRow{"context", 101,
                 "thread 'gen-app-context' failed while making the application context: the record could not be "
                 "built\nthe generated application context failed during its creation\n",
                 ""},
        ChildRow{"run", 101, "could not start Velmora: the display cannot be opened\n",
                 "load_default_window_icon\nrun\n"},
        // The shell ends the process itself; "could not start Velmora" is not written.
        ChildRow{"setup", 101, "Failed to setup app: error encountered during setup hook: build_window refused\n",
                 ""},
        // As on the real backends: an exception out of the hook is a failed setup, not a crash.
        ChildRow{"setup-throws", 101,
                 "Failed to setup app: error encountered during setup hook: the setup hook ended with an exception\n",
                 ""}));

}  // namespace
}  // namespace velmora::app
