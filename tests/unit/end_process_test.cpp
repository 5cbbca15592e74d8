// The end of the process as the shell makes it, in a child process that is
// in the state the shell ends it in: a thread that never ends is alive, and
// a static object will join it when destructors run. The end must neither
// wait for it nor lose what was written to standard output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "shell/shell.hpp"
#include "shell/rules/backend.hpp"

namespace velmora::shell {
namespace {

// Like an engine's thread pool: its destructor joins a worker that waits
// for work that never comes.
struct JoinsForever {
  std::mutex mutex;
  std::condition_variable woken;
  std::thread worker{[this] {
    std::unique_lock lock(mutex);
    woken.wait(lock, [] { return false; });
  }};
  ~JoinsForever() { worker.join(); }
};

[[noreturn]] void end_with_a_live_thread(int out) {
  dup2(out, STDOUT_FILENO);
  static JoinsForever pool;  // its destructor is registered in this process only
  // No newline: the text stays in the stream's buffer until it is flushed.
  std::fputs("written before the end", stdout);
  end_process(7);
}

TEST(EndProcess, FlushesStandardOutputAndRunsNoDestructorsUnderLiveThreads) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::fflush(nullptr);  // nothing of this process's own output is copied into the child
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(out[0]);
    end_with_a_live_thread(out[1]);
  }
  close(out[1]);
  // A bounded poll: an end that waits for the thread never comes.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 600 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(100'000);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(out[0]);
    FAIL() << "the process did not end within a minute: it waited for a thread that never ends";
  }
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(text, "written before the end");
}

}  // namespace
}  // namespace velmora::shell
