#include "app/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace velmora::app {

struct Thread::Native {
  pthread_t thread{};
  bool joinable = false;
};

namespace {

// What the new thread starts with; it owns this and frees it.
struct Start {
  std::string name;
  ThreadBody body;
};

std::string os_error_text(int code) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static string instead of filling buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = strerror_r(code, buffer, sizeof buffer);
#else
  const char* text = strerror_r(code, buffer, sizeof buffer) == 0 ? buffer : "unknown error";
#endif
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

void* run_thread(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
#ifdef __linux__
  (void)pthread_setname_np(pthread_self(), start->name.c_str());
#endif
  start->body();
  return nullptr;
}

}  // namespace

Thread::Thread(std::unique_ptr<Native> native) noexcept : native_(std::move(native)) {}
Thread::Thread(Thread&& other) noexcept = default;
Thread::~Thread() { join(); }

void Thread::join() noexcept {
  if (!native_ || !native_->joinable) return;
  (void)pthread_join(native_->thread, nullptr);
  native_->joinable = false;
}

shell::Result<Thread> create_os_thread(const ThreadOptions& options, ThreadBody body) {
  struct Attributes {
    pthread_attr_t attr;
    int error = pthread_attr_init(&attr);
    ~Attributes() {
      if (error == 0) pthread_attr_destroy(&attr);
    }
  } attributes;
  if (attributes.error != 0) return shell::fail(os_error_text(attributes.error));
  pthread_attr_t& attr = attributes.attr;
  if (const int error = pthread_attr_setstacksize(&attr, options.stack_size); error != 0) {
    return shell::fail(os_error_text(error));
  }
  // Made before the thread, so that nothing can fail once it runs.
  auto native = std::make_unique<Thread::Native>();
  auto start = std::make_unique<Start>(Start{std::string(options.name), std::move(body)});
  if (const int error = pthread_create(&native->thread, &attr, &run_thread, start.get()); error != 0) {
    return shell::fail(os_error_text(error));
  }
  native->joinable = true;
  start.release();  // the thread owns it now
  return Thread(std::move(native));
}

}  // namespace velmora::app
