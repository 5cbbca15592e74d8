// Downloads of the profile's web views: the owning window's download policy
// decides at the start whether and where the file is saved, and is told once
// when a download it let start has ended.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace velmora::shell::gtk {

class Application;

// Where the engine's own choice would save a file: the user's download folder
// (the home folder where there is none), with a number added to the name
// when the file exists already.
[[nodiscard]] std::filesystem::path proposed_destination(std::string_view suggested_name);

void connect_downloads(Application& app, WebKitWebContext* context);

}  // namespace velmora::shell::gtk
