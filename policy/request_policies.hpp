// The answers to the web view's requests that hold it to the application's
// origin: navigations stay on it, no window opens, no permission is granted,
// downloads come only from it. Stateless; the shell calls them on its
// event-loop thread.
#pragma once

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace velmora::policy {

// Before each navigation of the page: true lets it proceed, false cancels it.
[[nodiscard]] bool navigation_policy(const url::Url& target) noexcept;

// A page asked for a new window: never one.
[[nodiscard]] shell::NewWindowAnswer new_window_policy(url::Url target, shell::WindowFeatures features) noexcept;

// A page asked for a permission: refused without asking the user.
[[nodiscard]] shell::PermissionAnswer permission_policy(shell::WebviewHandle webview,
                                                        shell::PermissionKind kind) noexcept;

// A download is about to start (true saves it where the engine proposes,
// false cancels it) or has ended (the answer is not used).
[[nodiscard]] bool download_policy(shell::WebviewHandle webview, shell::DownloadNotice notice) noexcept;

}  // namespace velmora::policy
