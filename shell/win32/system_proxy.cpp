/*
 * Finds which proxy a request to a given URL goes through under the current user's WinHTTP
 * settings. A configuration script or automatic detection is asked first when the settings name
 * one; otherwise, or when no answer comes, the static proxy is used. Either source gives a proxy
 * list and a bypass list, which from_list reduces to one result: the bypass list first, then the
 * entry for the URL's scheme. Three outcomes are kept apart: a proxy's URL, a direct connection,
 * and settings that could not be read.
 */
#include "shell/win32/system_proxy.hpp"

#include <windows.h>
#include <winhttp.h>

#include <cwctype>
#include <string>
#include <vector>

#include "shell/win32/system_library.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {
namespace {

// The views point into the text of `list`, which must outlive the result. Runs of separators give
// no empty entries: "a;; b" yields "a" and "b".
std::vector<std::wstring_view> entries(std::wstring_view list) {
  std::vector<std::wstring_view> found;
  std::size_t start = 0;
  // Goes one step past the end so that the last entry is closed without a separator after it; the
  // size test comes first and keeps list[i] in range.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == L';' || std::iswspace(list[i])) {
      if (i > start) found.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  return found;
}

std::string lower(std::wstring_view text) {
  std::string out;
  // A character beyond ASCII becomes '?', which matches() compares as an ordinary character, not
  // as a wildcard.
  for (const wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(std::towlower(c)) : '?');
  return out;
}

// "*" matches any run of characters.
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

// Owns the strings WinHTTP hands over with GlobalAlloc.
struct GlobalText {
  wchar_t* text = nullptr;
  explicit GlobalText(wchar_t* owned) noexcept : text(owned) {}
  GlobalText(const GlobalText&) = delete;
  GlobalText& operator=(const GlobalText&) = delete;
  ~GlobalText() {
    if (text != nullptr) GlobalFree(text);
  }
  [[nodiscard]] std::wstring_view view() const { return text != nullptr ? std::wstring_view(text) : std::wstring_view(); }
};

SystemProxy from_list(std::wstring_view list, std::wstring_view bypass, const url::Url& target) {
  // A bypassed host goes direct whatever the list says. A list with no usable proxy for the scheme
  // also means direct, not unreadable.
  if (bypassed(bypass, target.host)) return DirectConnection{};
  if (auto proxy = proxy_from_list(list, target.scheme)) return *proxy;
  return DirectConnection{};
}

SystemProxy read(const url::Url& target) {
  const auto get_config =
      system_function<decltype(&WinHttpGetIEProxyConfigForCurrentUser)>(L"winhttp.dll", "WinHttpGetIEProxyConfigForCurrentUser");
  const auto open = system_function<decltype(&WinHttpOpen)>(L"winhttp.dll", "WinHttpOpen");
  const auto for_url = system_function<decltype(&WinHttpGetProxyForUrl)>(L"winhttp.dll", "WinHttpGetProxyForUrl");
  const auto close = system_function<decltype(&WinHttpCloseHandle)>(L"winhttp.dll", "WinHttpCloseHandle");
  if (!get_config || !open || !for_url || !close) return ProxySettingUnreadable{};

  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!(*get_config)(&config)) return ProxySettingUnreadable{};
  // The three strings are owned from here on, so each return below frees them; a null one is left
  // alone.
  GlobalText auto_config_url{config.lpszAutoConfigUrl};
  GlobalText proxy{config.lpszProxy};
  GlobalText bypass{config.lpszProxyBypass};

  if (config.fAutoDetect || auto_config_url.text != nullptr) {
    HINTERNET session = (*open)(L"Velmora", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) return ProxySettingUnreadable{};
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (auto_config_url.text != nullptr) {
      options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = auto_config_url.text;
    }
    if (config.fAutoDetect) {
      options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    const std::wstring href = to_wide(target.href());
    const BOOL answered = (*for_url)(session, href.c_str(), &options, &info);
    (*close)(session);
    GlobalText script_proxy{info.lpszProxy};
    GlobalText script_bypass{info.lpszProxyBypass};
    if (answered) {
      // The script did answer, so its word stands: no named proxy means direct, and the static
      // proxy is not consulted.
      if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return DirectConnection{};
      return from_list(script_proxy.view(), script_bypass.view(), target);
    }
    // No script answered: the static proxy, as the system falls back to;
    // without one, which proxy (if any) the web view uses is not known.
    if (proxy.text == nullptr) return ProxySettingUnreadable{};
  }
  if (proxy.text == nullptr) return DirectConnection{};
  return from_list(proxy.view(), bypass.view(), target);
}

}  // namespace

std::optional<url::Url> proxy_from_list(std::wstring_view list, std::string_view scheme) {
  // A general entry is only a candidate until the list ends, while one for the scheme ends the
  // search. From "socks=a:1080;b:8080;https=c:3128", "https" gets c:3128 and "http" gets b:8080.
  std::optional<std::wstring_view> chosen;
  for (const std::wstring_view entry : entries(list)) {
    const std::size_t equals = entry.find(L'=');
    if (equals == std::wstring_view::npos) {
      if (!chosen) chosen = entry;
    } else if (lower(entry.substr(0, equals)) == scheme) {
      chosen = entry.substr(equals + 1);
      break;
    }
  }
  // "https=" names the scheme but no server: the result is none, even if a general entry came
  // earlier.
  if (!chosen || chosen->empty()) return std::nullopt;
  std::wstring_view server = *chosen;
  if (const std::size_t scheme_end = server.find(L"://"); scheme_end != std::wstring_view::npos) {
    server.remove_prefix(scheme_end + 3);
  }
  while (!server.empty() && server.back() == L'/') server.remove_suffix(1);
  if (server.empty()) return std::nullopt;
  std::wstring text = L"http://" + std::wstring(server);
  // A port of its own, unless the colon belongs to an IPv6 address.
  const std::size_t colon = server.rfind(L':');
  // In "[::1]" the last bracket follows the last colon, so ":80" is added; in "[::1]:8080" the
  // colon comes after the bracket and the port stays.
  const std::size_t bracket = server.rfind(L']');
  if (colon == std::wstring_view::npos || (bracket != std::wstring_view::npos && bracket > colon)) text += L":80";
  auto parsed = url::parse(to_utf8(text));
  if (!parsed || !parsed->has_host()) return std::nullopt;
  return std::move(*parsed);
}

bool bypassed(std::wstring_view list, std::string_view host) {
  std::string name(host);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::wstring_view entry : entries(list)) {
    const std::string pattern = lower(entry);
    if (pattern == "<local>") {
      if (name.find('.') == std::string::npos) return true;
    } else if (matches(pattern, name)) {
      return true;
    }
  }
  return false;
}

SystemProxy read_system_proxy(const url::Url& target) noexcept {
  try {
    return read(target);
  } catch (...) {
    // An exception leaving a noexcept function would end the process, so running out of memory
    // counts as unreadable settings.
    return ProxySettingUnreadable{};
  }
}

}  // namespace velmora::shell::win32
