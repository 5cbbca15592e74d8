#include "app/context_thread.hpp"

#include <memory>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace velmora::app {

namespace {

// What the new thread starts with; it owns this and frees it.
struct Start {
  std::string name;
  ThreadBody body;
};

#ifdef _WIN32

std::string os_error_text(DWORD code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? std::string(buffer, length) : "unknown error";
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text + " (os error " + std::to_string(code) + ")";
}

// SetThreadDescription exists from Windows 10 1607 on; looked up at run time
// so that the executable still loads where it is missing.
void set_thread_name(std::string_view name) noexcept {
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const FARPROC found = GetProcAddress(kernel, "SetThreadDescription");
  if (found == nullptr) return;
  const auto set = reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void (*)()>(found));
  std::wstring wide(name.begin(), name.end());  // the name is ASCII
  (void)set(GetCurrentThread(), wide.c_str());
}

DWORD WINAPI run_thread(LPVOID raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  set_thread_name(start->name);
  start->body();
  return 0;
}

#else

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

#endif

}  // namespace

#ifdef _WIN32

Thread::Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
Thread::~Thread() { join(); }

void Thread::join() noexcept {
  if (handle_ == nullptr) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  handle_ = nullptr;
}

shell::Result<Thread> create_os_thread(const ThreadOptions& options, ThreadBody body) {
  auto start = std::make_unique<Start>(Start{std::string(options.name), std::move(body)});
  const HANDLE handle = CreateThread(nullptr, options.stack_size, &run_thread, start.get(),
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) return shell::fail(os_error_text(GetLastError()));
  start.release();  // the thread owns it now
  return Thread(handle);
}

#else

Thread::Thread(Thread&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}
Thread::~Thread() { join(); }

void Thread::join() noexcept {
  if (!joinable_) return;
  (void)pthread_join(thread_, nullptr);
  joinable_ = false;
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
  auto start = std::make_unique<Start>(Start{std::string(options.name), std::move(body)});
  pthread_t thread;
  if (const int error = pthread_create(&thread, &attr, &run_thread, start.get()); error != 0) {
    return shell::fail(os_error_text(error));
  }
  start.release();  // the thread owns it now
  return Thread(thread);
}

#endif

}  // namespace velmora::app
