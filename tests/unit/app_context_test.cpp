/*
 * Checks the application record that make_app_context builds from fixed constants, the caller's
 * assets and the icon held by the recording shell's session. The session is shared between tests,
 * so each one resets it before building a context. The first test compares the record field by
 * field; the second varies only the icon.
 */
#include <gtest/gtest.h>

#include "app/context.hpp"
#include "shell/testing/recording_shell.hpp"
#include "velmora/config.hpp"

namespace velmora::app {
namespace {

TEST(MakeAppContext, BuildsTheRecordFromTheConstants) {
  shell::testing::reset_session();
  shell::EmbeddedAssets assets;
  assets.csp_hashes.push_back("sha256-marker");  // shows that the caller's table is the one moved in
  const auto made = make_app_context(std::move(assets));
  ASSERT_TRUE(made) << made.error().description;
  const shell::AppContext& context = *made;
  const shell::AppConfig& config = context.config;

  EXPECT_EQ(config.product_name, "Velmora");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, APP_IDENTIFIER);
  // Must stop on a wrong count, since the next line takes element 0.
  ASSERT_EQ(config.windows.size(), 1u);
  const shell::WindowConfig& declared = config.windows[0];
  EXPECT_EQ(declared.label, "main");
  EXPECT_EQ(declared.page, "index.html");
  EXPECT_EQ(declared.title, "Velmora");
  EXPECT_EQ(declared.width, 1200.0);
  EXPECT_EQ(declared.height, 800.0);
  EXPECT_FALSE(declared.create);
  EXPECT_EQ(config.frontend, *url::parse(APP_BASE_URL));

  EXPECT_FALSE(config.security.csp);
  EXPECT_FALSE(config.security.dev_csp);
  EXPECT_TRUE(config.security.headers.empty());
  EXPECT_FALSE(config.security.isolation);
  EXPECT_FALSE(config.security.freeze_prototype);
  EXPECT_FALSE(config.security.asset_protocol.enabled);
  EXPECT_TRUE(config.security.asset_protocol.scope.empty());
  EXPECT_FALSE(config.security.dangerous_disable_asset_csp_modification);
  EXPECT_TRUE(config.security.capabilities.empty());
  EXPECT_FALSE(config.with_global_script_api);
  EXPECT_FALSE(config.tray_icon);
  EXPECT_TRUE(config.plugins.empty());
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/icon.ico", "icons/icon.png"}));

  EXPECT_EQ(context.package.name, "Velmora");
  // The version text "0.1.0" above has to appear here as the numbers 0, 1, 0 with both text parts
  // empty.
  EXPECT_EQ(context.package.version, (shell::SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(context.package.authors, "");
  EXPECT_EQ(context.package.description, "");
  EXPECT_EQ(context.package.package_name, "velmora-native");

  // The tables are empty, so the command check below is refused even for the main window.
  EXPECT_TRUE(context.authority.tables().empty());
  EXPECT_FALSE(context.authority.app_defines_access_rules());
  EXPECT_FALSE(context.authority.allows("main", "any_command"));
  EXPECT_TRUE(context.assets.files.empty());
  // Comparing the whole vector also shows that nothing was added to the caller's hashes.
  EXPECT_EQ(context.assets.csp_hashes, std::vector<std::string>{"sha256-marker"});
  EXPECT_FALSE(context.app_icon);
  EXPECT_TRUE(context.plugin_scripts.empty());
}

TEST(MakeAppContext, CarriesTheDefaultWindowIconOrGoesOnWithoutOne) {
  auto& session = shell::testing::reset_session();
  // The pixel buffer holds four bytes per pixel, 32 * 32 * 4 = 4096 in all. The icon is set before
  // the context is built, because the build picks it up from the session.
  session.icon = shell::Image{std::vector<std::uint8_t>(32 * 32 * 4, 0x7f), 32, 32};
  const auto with_icon = make_app_context({});
  ASSERT_TRUE(with_icon);
  ASSERT_TRUE(with_icon->default_window_icon);
  EXPECT_EQ(with_icon->default_window_icon->width, 32u);
  EXPECT_EQ(with_icon->default_window_icon->rgba.size(), 32u * 32u * 4u);

  // The second reset drops the icon set above. Building must still succeed, with the icon left
  // empty and no error returned.
  shell::testing::reset_session();
  const auto without_icon = make_app_context({});
  ASSERT_TRUE(without_icon);
  EXPECT_FALSE(without_icon->default_window_icon);
}

}  // namespace
}  // namespace velmora::app
