#include "shell/trace.hpp"

#ifdef VELMORA_STARTUP_TRACE
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace velmora::shell {

#ifdef VELMORA_STARTUP_TRACE

namespace {

// Opened once, at the first mark; -1 when no file is named or it cannot be
// opened. Close-on-exec: the engine's processes never get it.
int trace_file() noexcept {
  static const int file = [] {
    const char* path = std::getenv("VELMORA_TRACE");
    if (path == nullptr || *path == '\0') return -1;
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }();
  return file;
}

}  // namespace

void trace_mark(const char* name) noexcept {
  const int file = trace_file();
  if (file < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  const int length = std::snprintf(line, sizeof line, "%s %lld\n", name,
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  // One write per line, appended: lines never interleave. A mark that cannot
  // be written is lost; the program does not care.
  if (length > 0 && static_cast<size_t>(length) < sizeof line) {
    [[maybe_unused]] const ssize_t written = write(file, line, static_cast<size_t>(length));
  }
}

#endif

}  // namespace velmora::shell
