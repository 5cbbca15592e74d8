#include "shell/win32/system_library.hpp"

#include <string>

namespace velmora::shell::win32 {
namespace {

HRESULT last_error() noexcept {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

std::expected<FARPROC, HRESULT> function_of(HMODULE module, const char* name) noexcept {
  if (module == nullptr) return std::unexpected(last_error());
  if (const FARPROC f = GetProcAddress(module, name)) return f;
  return std::unexpected(last_error());
}

// The folder of this program's executable, with its final backslash.
std::wstring own_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

HMODULE load_loader() noexcept {
  try {
    const std::wstring folder = own_folder();
    if (folder.empty()) return nullptr;
    return LoadLibraryExW((folder + L"WebView2Loader.dll").c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Before any other code of the program runs (C++ constructors of priority
// 101 run first), so no DLL is ever looked for elsewhere. run() says it again.
__attribute__((constructor(101))) void restrict_at_start() { load_dlls_from_system32_only(); }

}  // namespace

void load_dlls_from_system32_only() noexcept { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

std::expected<FARPROC, HRESULT> system_function(const wchar_t* dll, const char* name) noexcept {
  return function_of(LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), name);
}

std::expected<FARPROC, HRESULT> loader_function(const char* name) noexcept {
  // Loaded when first asked, after the runtime's variables are gone, and
  // never let go: the runtime's objects live in it.
  return function_of(load_loader(), name);
}

}  // namespace velmora::shell::win32
