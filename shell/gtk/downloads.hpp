// Downloads of the profile's web views: the owning window's download policy
// decides at the start whether and where the file is saved, and is told once
// when a download it let start has ended.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace velmora::shell::gtk {

class Application;

// Where a download is saved (download_destination.hpp): the user's download
// folder, ~/Downloads where none is configured or it is the home folder
// itself, under the suggested name made harmless and numbered when taken.
[[nodiscard]] std::filesystem::path proposed_destination(std::string_view suggested_name);

void connect_downloads(Application& app, WebKitWebContext* context);

}  // namespace velmora::shell::gtk
