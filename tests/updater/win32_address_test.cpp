// The address check with the real WinHttpCrackUrl, loaded from System32 as
// velmora-update.exe loads it, under Wine in the cross build. Wine's cracker
// reads user info up to any "@", so these addresses of the vendor's host
// were read as addresses on evil.example: whatever a cracker makes of them,
// the updater either connects to the parser's host or refuses.
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "http_target.hpp"
#include "shell/win32/text.hpp"
#include "system_libraries.hpp"
#include "url/url.hpp"

namespace velmora::update::win32 {
namespace {

const SystemLibraries& libraries() {
  static const auto loaded = SystemLibraries::load();
  if (!loaded) throw std::runtime_error(loaded.error());
  return *loaded;
}

// What the cracker reads from the text itself, for the test's report.
std::string raw_host(std::string_view text) {
  const std::wstring wide = shell::win32::to_wide(text);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  if (!libraries().winhttp().crack_url(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return "(unreadable)";
  return shell::win32::to_utf8(std::wstring(parts.lpszHostName, parts.dwHostNameLength));
}

TEST(HttpTarget, NeverAnotherHostThanTheParsers) {
  for (const std::string_view text : {"https://download.velmora.ru#@evil.example/x.exe",
                                      "https://download.velmora.ru?@evil.example/x.exe",
                                      "https://download.velmora.ru\\@evil.example/x.exe"}) {
    const auto parsed = url::parse(text);
    ASSERT_TRUE(parsed) << text;
    ASSERT_EQ(parsed->host, "download.velmora.ru") << text;
    const auto target = http_target(*parsed, libraries().winhttp());
    std::cout << text << ": the raw text names " << raw_host(text) << " to WinHTTP; "
              << (target ? "target " + shell::win32::to_utf8(target->host) : target.error()) << "\n";
    if (target) {
      EXPECT_EQ(target->host, L"download.velmora.ru") << text;
      EXPECT_EQ(target->port, 443) << text;
    }
  }
}

TEST(HttpTarget, AnOrdinaryAddressGoesThrough) {
  const auto parsed = url::parse("https://download.velmora.ru:8443/windows/velmora-0.1.1-x64.exe?from=feed");
  ASSERT_TRUE(parsed);
  const auto target = http_target(*parsed, libraries().winhttp());
  ASSERT_TRUE(target) << target.error();
  EXPECT_EQ(target->host, L"download.velmora.ru");
  EXPECT_EQ(target->port, 8443);
  EXPECT_EQ(target->object, L"/windows/velmora-0.1.1-x64.exe?from=feed");
}

}  // namespace
}  // namespace velmora::update::win32
