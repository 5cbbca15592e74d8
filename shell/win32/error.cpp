/*
 * Builds an Error from an HRESULT: the caller's text, the code in hex and, where Windows has one,
 * its message, plus a user text left empty when no reason is given.
 */
#include "shell/win32/error.hpp"

#include <cstdio>
#include <string>

#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {

Error error_from(std::string_view what, HRESULT hr, std::string_view user_reason) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  std::string description = std::string(what) + " (" + code;
  wchar_t* message = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (n > 0 && message != nullptr) {
    std::wstring text(message, n);
    // System messages tend to end in a full stop and a line break, which would split the text
    // before the closing parenthesis.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
      text.pop_back();
    }
    if (!text.empty()) description += ": " + to_utf8(text);
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the buffer ours to free; after a failed call the pointer
  // is still null, which LocalFree accepts.
  LocalFree(message);
  std::string said;
  if (!user_reason.empty()) said = std::string(user_reason) + " Код ошибки: " + code + ".";
  return Error{description + ")", said};
}

}  // namespace velmora::shell::win32
