#include "shell/gtk/profile.hpp"

#include <cerrno>
#include <string>

#include "shell/gtk/confinement.hpp"
#include "shell/rules/profile_folder.hpp"

namespace velmora::shell::gtk {

Result<Profile> make_profile(std::string_view identifier) {
  if (auto checked = check_profile_folder_name(identifier); !checked) return std::unexpected(checked.error());
  const std::string name(identifier);
  const GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  const GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
  // The engine creates the folders lazily; creating the data folder now lets
  // the cookie database be opened at once.
  if (g_mkdir_with_parents(data_dir.get(), 0700) != 0) {
    const int saved = errno;
    return std::unexpected(Error{std::string("cannot create the profile folder ") + data_dir.get() + ": " +
                                     g_strerror(saved),
                                 std::string("не удалось создать папку профиля ") + data_dir.get() + " (" +
                                     g_strerror(saved) + ")."});
  }

  Profile profile;
  profile.data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  if (!profile.data_manager) {
    return std::unexpected(Error{"the web engine could not create its data manager",
                                 "веб-движок не смог открыть хранилище данных профиля."});
  }
  // A certificate error ends the load; nothing in the program ever allows a
  // host with a bad certificate.
  webkit_website_data_manager_set_tls_errors_policy(profile.data_manager.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);

  profile.context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(profile.data_manager.get()));
  if (!profile.context) {
    return std::unexpected(Error{"the web engine could not create its web context", "веб-движок не запустился."});
  }
  // Before anything can start a web process: every page of the program runs
  // confined, the new windows' included (they share this context). The
  // engine makes the page guard's folder (page_guard.hpp, loaded by the
  // caller) and the profile visible inside by itself.
  confine_web_processes(profile.context.get());

  // Without a file the engine keeps cookies in memory only, and the user's
  // sign-in would not survive a restart.
  const GCharPtr cookie_file(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(profile.data_manager.get());
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return profile;
}

}  // namespace velmora::shell::gtk
