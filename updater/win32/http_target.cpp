/*
 * Turns a parsed address into the host, port and object for a WinHTTP request. The address is
 * written out as text, read back by WinHTTP's cracker, and given up unless check_cracked agrees
 * with that second reading.
 */
#include "http_target.hpp"

#include "shell/win32/text.hpp"
#include "updater/address.hpp"

namespace velmora::update::win32 {

std::expected<HttpTarget, std::string> http_target(const url::Url& address, const WinHttpApi& winhttp) {
  const auto text = request_address(address);
  if (!text) return std::unexpected("address refused: " + text.error());
  // Must outlive the piece calls below, as the cracked parts point into it.
  const std::wstring wide = shell::win32::to_wide(*text);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of 1 ask for pointers into the text rather than copies.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (!winhttp.crack_url(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    return std::unexpected("address refused: WinHTTP cannot read " + *text + " (error " + std::to_string(GetLastError()) + ")");
  }
  const auto piece = [](const wchar_t* start, DWORD length) {
    // The length is needed because a part runs on into the rest of the address; a null start gives
    // an empty string.
    return start ? std::wstring(start, length) : std::wstring();
  };
  // "/a.exe" and "?x=1" are joined again as "/a.exe?x=1".
  HttpTarget target{piece(parts.lpszHostName, parts.dwHostNameLength), parts.nPort,
                    piece(parts.lpszUrlPath, parts.dwUrlPathLength) + piece(parts.lpszExtraInfo, parts.dwExtraInfoLength)};
  const CrackedAddress cracked{parts.nScheme == INTERNET_SCHEME_HTTPS, shell::win32::to_utf8(target.host), target.port,
                               parts.dwUserNameLength > 0 || parts.dwPasswordLength > 0};
  if (auto agreed = check_cracked(address, cracked); !agreed) {
    return std::unexpected("address refused: " + *text + ": " + agreed.error());
  }
  return target;
}

}  // namespace velmora::update::win32
