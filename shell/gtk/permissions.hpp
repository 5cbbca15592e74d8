// Permission requests and permission queries of a web view, answered by the
// window's permission policy without asking the user.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/shell.hpp"

namespace velmora::shell::gtk {

class WebviewWindow;

// The kind of an engine permission request; `other` for one the shell does not know.
[[nodiscard]] PermissionKind permission_kind(WebKitPermissionRequest* request) noexcept;
// The kind named by a Permissions API query ("geolocation", "camera", ...).
[[nodiscard]] PermissionKind permission_kind(std::string_view query_name) noexcept;

void connect_permissions(WebviewWindow& window);

}  // namespace velmora::shell::gtk
