// The browser profile: one web context whose data (cookies, local storage,
// IndexedDB, service workers) and cache live in per-user folders named after
// the application identifier.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/result.hpp"

namespace velmora::shell::gtk {

struct Profile {
  GObjectPtr<WebKitWebsiteDataManager> data_manager;
  GObjectPtr<WebKitWebContext> context;
};

// $XDG_DATA_HOME/<identifier> and $XDG_CACHE_HOME/<identifier>; the
// identifier must be a plain folder name (profile_folder.hpp).
[[nodiscard]] Result<Profile> make_profile(std::string_view identifier);

}  // namespace velmora::shell::gtk
