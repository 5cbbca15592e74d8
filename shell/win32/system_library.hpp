// Where this program's DLLs come from. Windows looks for a DLL that is
// loaded by name in the program's own folder and the current folder before
// the system's, so a file put there would run inside the program. Only the
// system's Known DLLs, which the loader takes from its own section of them
// whatever the search order, are imported when the program is loaded; every
// other system DLL is loaded at run time from System32 alone, and the web
// view's loader by its full path in the program's folder.
#pragma once

#include <windows.h>

#include <expected>

namespace velmora::shell::win32 {

// Makes System32 the only folder the process looks in for a DLL loaded by
// name, by this program or by a system DLL for it. First thing at start.
void load_dlls_from_system32_only() noexcept;

// A function of a system DLL that is not a Known DLL (comctl32.dll, for
// instance), loaded from System32; the activation context of the program's
// manifest still applies (common controls version 6). The DLL stays loaded.
// A failed HRESULT when the DLL or the function is not there.
[[nodiscard]] std::expected<FARPROC, HRESULT> system_function(const wchar_t* dll, const char* name) noexcept;

// A function of the web view's loader, WebView2Loader.dll in the folder of
// this program's executable, loaded by that full path (its own dependencies
// from System32 only).
[[nodiscard]] std::expected<FARPROC, HRESULT> loader_function(const char* name) noexcept;

// The same, as the function's type.
template <class Fn>
[[nodiscard]] std::expected<Fn, HRESULT> as_function(std::expected<FARPROC, HRESULT> found) noexcept {
  if (!found) return std::unexpected(found.error());
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(*found));
}
template <class Fn>
[[nodiscard]] std::expected<Fn, HRESULT> system_function(const wchar_t* dll, const char* name) noexcept {
  return as_function<Fn>(system_function(dll, name));
}
template <class Fn>
[[nodiscard]] std::expected<Fn, HRESULT> loader_function(const char* name) noexcept {
  return as_function<Fn>(loader_function(name));
}

}  // namespace velmora::shell::win32
