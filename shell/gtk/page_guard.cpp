#include "shell/gtk/page_guard.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velmora::shell::gtk {

namespace {

constexpr const char* kModule = "libvelmora-page-guard.so";
constexpr std::string_view kNavigationApi = "NavigationAPI";
constexpr std::string_view kProcessSwap = "ProcessSwapOnCrossSiteNavigation";

std::filesystem::path executable_folder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace

void load_page_guard(WebKitWebContext* context) {
  std::error_code error;
  for (const std::filesystem::path& folder :
       {executable_folder() / "webkit-extensions", std::filesystem::path(VELMORA_PAGE_GUARD_BUILD_DIR)}) {
    if (!folder.empty() && std::filesystem::exists(folder / kModule, error)) {
      webkit_web_context_set_web_extensions_directory(context, folder.c_str());
      return;
    }
  }
}

void prepare_settings_for_page_guard(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    if (id == kNavigationApi) webkit_settings_set_feature_enabled(settings, feature, TRUE);
    if (id == kProcessSwap) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace velmora::shell::gtk
