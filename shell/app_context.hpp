// AppContext: the complete static description of the application that the
// shell is started with. Built once by make_app_context, then owned by the
// shell. Backends read the identifier (profile folder name) and the default
// window icon from it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "shell/semver.hpp"
#include "url/url.hpp"

namespace velmora::shell {

struct Image {
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row by row
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One window the application declares in its configuration.
struct WindowConfig {
  std::string label;
  std::string page;  // a path inside the application's own content
  std::string title;
  double width = 800;
  double height = 600;
  bool create = true;  // whether the shell makes it before the setup hook
};

struct AssetProtocolConfig {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  std::map<std::string, std::string> headers;  // extra response headers for local content
  bool isolation = false;                      // script isolation between pages and the shell
  bool freeze_prototype = false;
  AssetProtocolConfig asset_protocol;
  bool dangerous_disable_asset_csp_modification = false;
  std::vector<std::string> capabilities;
};

// The resolved command-access tables.
struct AccessTables {
  std::map<std::string, std::vector<std::string>> allowed_commands;
  std::map<std::string, std::vector<std::string>> denied_commands;
  std::map<std::string, std::vector<std::string>> command_scopes;
  std::vector<std::string> global_scopes;

  [[nodiscard]] bool empty() const noexcept {
    return allowed_commands.empty() && denied_commands.empty() && command_scopes.empty() &&
           global_scopes.empty();
  }
};

// Decides whether a page may run a command. Only what the allowed table
// names (and the denied table does not) is allowed.
class AccessAuthority {
 public:
  AccessAuthority() = default;
  AccessAuthority(AccessTables tables, bool app_defines_access_rules)
      : tables_(std::move(tables)), app_acl_(app_defines_access_rules) {}

  [[nodiscard]] bool allows(std::string_view window_label, std::string_view command) const;
  [[nodiscard]] const AccessTables& tables() const noexcept { return tables_; }
  [[nodiscard]] bool app_defines_access_rules() const noexcept { return app_acl_; }

 private:
  AccessTables tables_;
  bool app_acl_ = false;
};

// Pages, scripts, styles and images the shell could serve from inside the
// program, with their content-security hashes.
struct EmbeddedAssets {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> csp_hashes;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user profile folder
  std::vector<WindowConfig> windows;
  url::Url frontend;  // the origin the shell treats as the application's own
  SecurityConfig security;
  bool with_global_script_api = false;
  bool tray_icon = false;
  std::map<std::string, std::string> plugins;
  std::vector<std::string> bundle_icons;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  std::optional<Image> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  AccessAuthority authority;
  EmbeddedAssets assets;
  std::vector<std::string> plugin_scripts;
};

}  // namespace velmora::shell
