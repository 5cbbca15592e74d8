#include "policy/request_policies.hpp"

#include "policy/origin.hpp"

namespace velmora::policy {

bool navigation_policy(const url::Url& target) noexcept { return is_app_url(target); }

shell::NewWindowAnswer new_window_policy(url::Url, shell::WindowFeatures) noexcept {
  // Even a window on the application's origin is refused: the program has
  // one window, and a second one would escape the menu and its policies.
  return shell::NewWindowAnswer::deny();
}

shell::PermissionAnswer permission_policy(shell::WebviewHandle, shell::PermissionKind) noexcept {
  return shell::PermissionAnswer::deny;
}

bool download_policy(shell::WebviewHandle, shell::DownloadNotice notice) noexcept {
  switch (notice.kind) {
    case shell::DownloadNotice::Kind::requested:
      // The destination stays the engine's proposal.
      return is_app_url(notice.url);
    case shell::DownloadNotice::Kind::finished:
      return true;
  }
  return false;
}

}  // namespace velmora::policy
