#include "shell/win32/engine_variables.hpp"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "shell/rules/engine_environment.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {

bool is_engine_variable(std::wstring_view name) noexcept {
  // The runtime's names are ASCII; a name that is not cannot be one of them.
  try {
    std::string ascii;
    for (const wchar_t c : name) {
      if (c > 0x7f) return false;
      ascii.push_back(static_cast<char>(c));
    }
    return is_engine_switch(Engine::webview2, ascii);
  } catch (...) {
    return true;  // no memory to tell: removed, which costs nothing the program needs
  }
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
