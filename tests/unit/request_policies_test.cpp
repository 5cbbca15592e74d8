/*
 * Calls the request policies directly, without a window or a setup hook. One table of URLs feeds
 * two tests: in the first the expected answer follows the row's flag, in the second it is the same
 * for each row, so the URL must make no difference there. Permissions depend on no URL and are
 * walked by number instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "policy/request_policies.hpp"
#include "velmora/config.hpp"

namespace velmora::policy {
namespace {

const std::string app_origin = "https://" + std::string(APP_HOST);

// An ASSERT cannot be used in a function that returns a value, so a text that does not parse is
// reported here and the test goes on with a default Url.
url::Url parsed(const std::string& text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(url::Url{});
}

// Scheme, host, port and user info all count. ":443" passes as the default port of https, while
// the blob row is refused although its text contains the application's origin.
struct Target {
  std::string text;
  bool allowed;
};

// navigation_policy and a download's start give the same answer for a URL:
// whether it is on the application's origin.
const Target targets[] = {
    {std::string(APP_BASE_URL), true},
    {app_origin + "/any/path?q=1#frag", true},
    {app_origin + ":443/x", true},
    {"HTTPS://" + std::string(APP_HOST) + "/", true},
    {"http://" + std::string(APP_HOST) + "/", false},
    {"wss://" + std::string(APP_HOST) + "/", false},
    {app_origin + ":8443/", false},
    {"https://sub." + std::string(APP_HOST) + "/", false},
    {"https://user@" + std::string(APP_HOST) + "/", false},
    {"https://user:pw@" + std::string(APP_HOST) + "/", false},
    {"https://idp.example.com/login", false},
    {"about:blank", false},
    {"data:text/plain,hello", false},
    {"blob:" + app_origin + "/0b8e0d2e-3a3e-4b4e-9f5e-6a4a1c1b2d3e", false},
};

void PrintTo(const Target& row, std::ostream* out) {
  *out << row.text << (row.allowed ? " on-origin" : " off-origin");
}

class RequestPolicies : public ::testing::TestWithParam<Target> {};

TEST_P(RequestPolicies, NavigationAndDownloadStartFollowTheOrigin) {
  const url::Url target = parsed(GetParam().text);
  EXPECT_EQ(navigation_policy(target), GetParam().allowed);

  std::filesystem::path destination = "/home/user/Downloads/report.pdf";
  EXPECT_EQ(download_policy(shell::WebviewHandle{}, shell::DownloadNotice::requested(target, destination)),
            GetParam().allowed);
  EXPECT_EQ(destination, "/home/user/Downloads/report.pdf");  // the engine's proposal stays
}

TEST_P(RequestPolicies, NewWindowIsDeniedAndADownloadsEndIsAcknowledged) {
  const url::Url target = parsed(GetParam().text);
  EXPECT_EQ(new_window_policy(target, shell::WindowFeatures{}).kind(), shell::NewWindowAnswer::Kind::deny);
  // A finished download gets true with a saved path and without one, and for off-origin rows too:
  // only the start of a download is decided by origin.
  EXPECT_TRUE(download_policy(shell::WebviewHandle{}, shell::DownloadNotice::finished(target, "/tmp/saved.bin")));
  EXPECT_TRUE(download_policy(shell::WebviewHandle{}, shell::DownloadNotice::finished(target, std::nullopt)));
}

INSTANTIATE_TEST_SUITE_P(Table, RequestPolicies, ::testing::ValuesIn(targets));

TEST(PermissionPolicy, DeniesEveryKind) {
  // The walk ends at other, so a kind numbered above it would not be tested.
  for (int kind = 0; kind <= static_cast<int>(shell::PermissionKind::other); ++kind) {
    EXPECT_EQ(permission_policy(shell::WebviewHandle{}, static_cast<shell::PermissionKind>(kind)),
              shell::PermissionAnswer::deny)
        << kind;
  }
}

}  // namespace
}  // namespace velmora::policy
