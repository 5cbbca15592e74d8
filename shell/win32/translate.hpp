// Between the web view's events and the shell's request policies: each
// function reads one engine event, asks its policy, and sets the answer on
// the event. Nothing here decides anything itself; engine text that is not a
// URL is settled here without asking, always on the refusing side.
#pragma once

#include <optional>
#include <vector>

#include "shell/shell.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

// Before a navigation of the page (every redirect hop too): cancels it when
// the policy says no, or when its text does not parse.
HRESULT apply_navigation_policy(ICoreWebView2NavigationStartingEventArgs& args, NavigationHandler& policy);

// A new-window request, answered from the window's task queue while the
// engine holds it open: the URL (empty asked about as "about:blank") and the
// requested features go to the policy. `allow` leaves the request to the
// engine; every other answer, and text that does not parse, marks it handled
// with no window, so nothing opens and the page stays where it is.
HRESULT apply_new_window_policy(ICoreWebView2NewWindowRequestedEventArgs& args, NewWindowHandler& policy,
                                WebviewHandle opener, const void* environment);

// The engine's permission kinds, as the shell names them.
[[nodiscard]] PermissionKind permission_kind(COREWEBVIEW2_PERMISSION_KIND kind) noexcept;

// A permission request: its state is set to the policy's answer, so a denied
// request is refused at once, without a prompt.
HRESULT apply_permission_policy(ICoreWebView2PermissionRequestedEventArgs& args, PermissionHandler& policy,
                                WebviewHandle view);

// A download about to start. It is always marked handled, so the engine shows
// no download panel; it is cancelled when the policy says no or its URL does
// not parse, and saved where the policy leaves the destination otherwise.
// Returns whether it goes ahead (its end is then worth watching).
bool apply_download_start(ICoreWebView2DownloadStartingEventArgs& args, DownloadHandler& policy,
                          WebviewHandle view);

// A change of a download's state: once it has ended, tells the policy with a
// `finished` notice (the saved path only on success). Returns whether the
// download has ended, so the caller stops watching it. An end whose URL does
// not parse is not reported.
bool report_download_end(ICoreWebView2DownloadOperation& download, DownloadHandler& policy, WebviewHandle view);

// An HTTP authentication challenge (the engine's BasicAuthenticationRequested):
// cancelled unless shell.hpp's rule leaves it to the engine's own prompt.
HRESULT apply_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs& args, NavigationHandler& navigation);

// A key pressed while the web view has the focus: when the menu's table has
// it (with the modifiers held), the engine is told it is handled and the
// command is returned for the window to carry out, on a press and not on
// the repeats of a held key.
std::optional<WORD> apply_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args,
                                          const std::vector<ACCEL>& table, BYTE modifiers);

}  // namespace velmora::shell::win32
