#include "shell/win32/engine_variables.hpp"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "shell/win32/error.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {

bool is_engine_variable(std::wstring_view name) noexcept {
  constexpr std::wstring_view prefix = L"WEBVIEW2_";
  return name.size() >= prefix.size() &&
         CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.data(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

namespace {

// The names of the runtime's variables now in this process's environment.
std::vector<std::wstring> engine_variables() {
  std::vector<std::wstring> names;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) throw std::bad_alloc();
  try {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
      const std::wstring_view text(entry);
      // From the second character: "=C:=C:\dir" is a drive's current folder.
      const std::size_t equals = text.find(L'=', 1);
      if (equals != std::wstring_view::npos && is_engine_variable(text.substr(0, equals))) {
        names.emplace_back(text.substr(0, equals));
      }
    }
  } catch (...) {
    FreeEnvironmentStringsW(block);
    throw;
  }
  FreeEnvironmentStringsW(block);
  return names;
}

}  // namespace

Result<void> clear_engine_variables() noexcept {
  try {
    for (const std::wstring& name : engine_variables()) SetEnvironmentVariableW(name.c_str(), nullptr);
    if (const auto left = engine_variables(); !left.empty()) {
      return fail("the variable " + to_utf8(left.front()) + " could not be removed from the environment");
    }
    return {};
  } catch (...) {
    return fail("the environment could not be read for the web view's variables");
  }
}

}  // namespace velmora::shell::win32
