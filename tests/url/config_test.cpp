// The configured constants agree with each other.
#include <gtest/gtest.h>

#include "policy/origin.hpp"
#include "url/url.hpp"
#include "velmora/config.hpp"

namespace {

TEST(AppConstants, AppHostIsTheHostOfTheBaseUrl) {
  const auto base = velmora::url::parse(velmora::APP_BASE_URL);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(base->host_kind, velmora::url::HostKind::domain);
  // The parsed host is already normalised, so APP_HOST must be spelled in lower case to match.
  EXPECT_EQ(base->host, velmora::APP_HOST);
  EXPECT_EQ(velmora::policy::APP_HOST, velmora::APP_HOST);
}

TEST(AppConstants, BaseUrlIsTheAppOriginRoot) {
  const auto base = velmora::url::parse(velmora::APP_BASE_URL);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(base->path, "/");
  // Fails on a scheme other than https, a port other than 443 or credentials, which the path check
  // lets through.
  EXPECT_TRUE(velmora::policy::is_app_url(*base));
}

}  // namespace
