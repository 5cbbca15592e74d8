#include "app/context_thread.hpp"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace velmora::app {

struct Thread::Native {
  HANDLE handle = nullptr;
};

namespace {

// What the new thread starts with; it owns this and frees it.
struct Start {
  std::string name;
  ThreadBody body;
};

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

}  // namespace

Thread::Thread(std::unique_ptr<Native> native) noexcept : native_(std::move(native)) {}
Thread::Thread(Thread&& other) noexcept = default;
Thread::~Thread() { join(); }

void Thread::join() noexcept {
  if (!native_ || native_->handle == nullptr) return;
  WaitForSingleObject(native_->handle, INFINITE);
  CloseHandle(native_->handle);
  native_->handle = nullptr;
}

shell::Result<Thread> create_os_thread(const ThreadOptions& options, ThreadBody body) {
  // Made before the thread, so that nothing can fail once it runs.
  auto native = std::make_unique<Thread::Native>();
  auto start = std::make_unique<Start>(Start{std::string(options.name), std::move(body)});
  native->handle = CreateThread(nullptr, options.stack_size, &run_thread, start.get(),
                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (native->handle == nullptr) return shell::fail(os_error_text(GetLastError()));
  start.release();  // the thread owns it now
  return Thread(std::move(native));
}

}  // namespace velmora::app
