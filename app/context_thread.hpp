// The one thread the program starts itself: it builds the configuration
// record with a stack of its own, so that work never depends on the entry
// thread's stack size. std::thread cannot set a stack size, hence the OS
// threads here: POSIX threads in context_thread_posix.cpp, Win32 threads in
// context_thread_win.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "shell/result.hpp"

namespace velmora::app {

inline constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;
// Says that the thread creates the generated application context; 15 bytes,
// the most a Linux thread name holds.
inline constexpr std::string_view CONTEXT_THREAD_NAME = "gen-app-context";

struct ThreadOptions {
  std::size_t stack_size;  // reserved when the thread is created
  std::string_view name;   // best effort: a name that cannot be set fails nothing
};

using ThreadBody = std::move_only_function<void() noexcept>;

// A started thread. join() waits for it without a time limit; a thread not
// joined by then is joined when this object goes away.
class Thread {
 public:
  // The operating system's handle of the thread; each platform's source
  // defines it.
  struct Native;

  explicit Thread(std::unique_ptr<Native> native) noexcept;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&&) = delete;
  ~Thread();

  void join() noexcept;

 private:
  std::unique_ptr<Native> native_;
};

// Creates a thread that runs body. The error describes the operating
// system's reason, ending in "(os error N)".
using ThreadCreator = shell::Result<Thread> (*)(const ThreadOptions& options, ThreadBody body);

// The real creator: POSIX threads, or Win32 threads with the stack size as a
// reservation.
[[nodiscard]] shell::Result<Thread> create_os_thread(const ThreadOptions& options, ThreadBody body);

}  // namespace velmora::app
