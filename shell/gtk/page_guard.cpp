#include "shell/gtk/page_guard.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velmora::shell::gtk {

namespace {

constexpr const char* module_file = "libvelmora-page-guard.so";
constexpr std::string_view navigation_api = "NavigationAPI";
constexpr std::string_view process_swap = "ProcessSwapOnCrossSiteNavigation";

// The build tree's module serves only programs of that build tree (the client
// and its test programs): an installed program must never pick up a module
// from wherever a build happens to be. Both folders are fixed at build time and
// /proc/self/exe is the kernel's answer, so nothing in the user's environment
// can point the engine at another module.
bool runs_from_build_tree() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return false;
  for (std::filesystem::path folder = self.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (std::filesystem::equivalent(folder, VELMORA_BUILD_TREE, error)) return true;
    if (folder == folder.root_path()) break;
  }
  return false;
}

}  // namespace

const page_guard::ProcessConfinement& client_confinement() noexcept {
  static const page_guard::ProcessConfinement own = page_guard::read_own_confinement();
  return own;
}

std::optional<ConfinementFailure> load_page_guard(WebKitWebContext* context) {
  const std::filesystem::path folder =
      runs_from_build_tree() ? VELMORA_PAGE_GUARD_BUILD_DIR : VELMORA_PAGE_GUARD_INSTALL_DIR;
  const std::filesystem::path module = folder / module_file;
  std::error_code error;
  if (!std::filesystem::is_regular_file(module, error)) {
    return ConfinementFailure{"не найден модуль защиты страницы " + module.string() + " (переустановите Velmora)",
                              "the page guard module " + module.string() + " is missing"};
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 page_guard::to_variant(client_confinement()));
  return std::nullopt;
}

void prepare_settings_for_page_guard(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    if (id == navigation_api) webkit_settings_set_feature_enabled(settings, feature, TRUE);
    if (id == process_swap) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace velmora::shell::gtk
