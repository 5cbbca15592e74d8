// Between the web view's events and the shell's request policies: each
// function reads one engine event, asks its policy, and sets the answer on
// the event. Nothing here decides anything itself: engine text that is not a
// URL is settled by shell/engine_url.hpp's rules, always on the refusing side.
// A call on the event that fails (a read or the answer itself) makes the
// function return that failed HRESULT, and its caller then answers the event
// with the refusal of its kind (engine_handlers.hpp): never the engine's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/system_proxy.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

// Before a navigation of the page (every redirect hop too): cancels it when
// the policy says no, or when its text does not parse or cannot be read
// (with or without a policy).
HRESULT apply_navigation_policy(ICoreWebView2NavigationStartingEventArgs& args, NavigationHandler& policy);

// A new-window request, answered from the window's task queue while the
// engine holds it open: the URL (empty asked about as "about:blank") and the
// requested features go to the policy. `allow` leaves the request to the
// engine; every other answer, text that does not parse and a window without
// a policy mark it handled with no window, so nothing opens and the page
// stays where it is.
HRESULT apply_new_window_policy(ICoreWebView2NewWindowRequestedEventArgs& args, NewWindowHandler& policy,
                                WebviewHandle opener, const void* environment);

// The engine's permission kinds, as the shell names them.
[[nodiscard]] PermissionKind permission_kind(COREWEBVIEW2_PERMISSION_KIND kind) noexcept;

// A permission request: its state is set to the policy's answer, so a denied
// request is refused at once, without a prompt. One whose kind cannot be
// read is not put to the policy.
HRESULT apply_permission_policy(ICoreWebView2PermissionRequestedEventArgs& args, PermissionHandler& policy,
                                WebviewHandle view);

// Screen sharing (getDisplayMedia), which the engine asks by an event of its
// own: the policy is asked with the screen_capture kind; deny cancels it
// before the engine shows its picker, allow and the engine's default leave
// it to the engine, as does a window without a policy.
HRESULT apply_screen_capture_policy(ICoreWebView2ScreenCaptureStartingEventArgs& args, PermissionHandler& policy,
                                    WebviewHandle view);

// Pointer lock, which the engine grants without asking: whether the policy
// refuses it to the web view's pages (asked once, when the web view is made;
// a policy that cannot answer refuses it, a window without one does not).
[[nodiscard]] bool refuses_pointer_lock(PermissionHandler& policy, WebviewHandle view) noexcept;

// A download about to start. It is always marked handled, so the engine shows
// no download panel; it is cancelled when the policy says no, when there is
// no policy to ask or its URL does not parse, and saved where the policy
// leaves the destination otherwise.
// Returns whether it goes ahead (its end is then worth watching).
enum class DownloadStart : std::uint8_t { saving, refused };
std::expected<DownloadStart, HRESULT> apply_download_start(ICoreWebView2DownloadStartingEventArgs& args,
                                                          DownloadHandler& policy, WebviewHandle view);

// A change of a download's state: once it has ended, tells the policy with a
// `finished` notice (the saved path only on success). Returns whether the
// download has ended, so the caller stops watching it. An end whose URL does
// not parse is not reported.
bool report_download_end(ICoreWebView2DownloadOperation& download, DownloadHandler& policy, WebviewHandle view);

// An HTTP authentication challenge (the engine's BasicAuthenticationRequested):
// cancelled unless shell.hpp's rule leaves it to the engine's own prompt.
// A password challenge: the engine's prompt for the application's origin and
// for the proxy `system_proxy` reads (asked only when the challenger is not
// the application's), cancelled for anything else.
HRESULT apply_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs& args, NavigationHandler& navigation,
                             const SystemProxyReader& system_proxy);

// The refusal of each event's request kind (shell/refusal.hpp), set on the
// event when its handler cannot answer it: the navigation cancelled, the new
// window handled with none, the permission denied, the download handled and
// cancelled, the authentication cancelled, the page's "Save as" cancelled,
// screen sharing refused as a permission, another program's scheme cancelled
// as a navigation, the context menu not shown (it could offer a save), an
// invalid certificate not passed, a refused document answered with an empty
// 204 made in `environment`. Where the event does not take the answer, what
// is left is done (a download's operation cancelled, a context menu emptied)
// and the failed HRESULT returned: the event was not answered as it should
// be. They throw only where the engine's object does (no engine object
// does; a test's may).
HRESULT refuse(ICoreWebView2NavigationStartingEventArgs& args);
HRESULT refuse(ICoreWebView2NewWindowRequestedEventArgs& args);
HRESULT refuse(ICoreWebView2PermissionRequestedEventArgs& args);
HRESULT refuse(ICoreWebView2DownloadStartingEventArgs& args);
HRESULT refuse(ICoreWebView2BasicAuthenticationRequestedEventArgs& args);
HRESULT refuse(ICoreWebView2SaveAsUIShowingEventArgs& args);
HRESULT refuse(ICoreWebView2ScreenCaptureStartingEventArgs& args);
HRESULT refuse(ICoreWebView2LaunchingExternalUriSchemeEventArgs& args);
HRESULT refuse(ICoreWebView2ContextMenuRequestedEventArgs& args);
HRESULT refuse(ICoreWebView2ServerCertificateErrorDetectedEventArgs& args);
HRESULT refuse(ICoreWebView2WebResourceRequestedEventArgs& args, ICoreWebView2Environment* environment);

// A new-window request held open by the engine (its deferral taken) until it
// is answered from the window's task queue. It is answered once, whatever
// happens: by answer(), with the refusal when the policy throws or its
// answer cannot be set, or when the last copy goes unanswered (the task
// could not be queued, or its window went first). Its deferral is completed
// once an answer is set on it; a request that takes no answer at all is
// never completed, so the engine never acts on it.
class HeldNewWindow {
 public:
  // Takes the request's deferral; the failure when the engine gives none
  // (the request must then be answered within its event).
  [[nodiscard]] static std::expected<std::shared_ptr<HeldNewWindow>, HRESULT> hold(
      ICoreWebView2NewWindowRequestedEventArgs& args);
  HeldNewWindow(const HeldNewWindow&) = delete;
  HeldNewWindow& operator=(const HeldNewWindow&) = delete;
  ~HeldNewWindow();

  void answer(NewWindowHandler& policy, WebviewHandle opener, const void* environment) noexcept;

 private:
  HeldNewWindow(ICoreWebView2NewWindowRequestedEventArgs& args, ComPtr<ICoreWebView2Deferral> deferral) noexcept;
  void finish(HRESULT answered) noexcept;
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args_;
  ComPtr<ICoreWebView2Deferral> deferral_;
  bool answered_ = false;
};

// A key pressed while the web view has the focus: when the menu's table has
// it (with the modifiers held), the engine is told it is handled and the
// command is returned for the window to carry out, on a press and not on
// the repeats of a held key.
std::optional<WORD> apply_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args,
                                          const std::vector<ACCEL>& table, BYTE modifiers);

// Context-menu items that write a file without a download event, so the
// download policy would never be asked: the page's "Save as", the web
// capture (screenshot) tool, and printing, whose preview offers "Save as PDF".
// Items that save through a download ("Save image as", "Save link as", the
// PDF viewer's save) stay: their file goes through DownloadStarting.
[[nodiscard]] bool saves_without_download(std::wstring_view item_name) noexcept;

// Removes those items from the engine's context menu, in submenus too. An
// item whose name cannot be read is removed as well.
HRESULT remove_saves_without_download(ICoreWebView2ContextMenuItemCollection& items);

// Main-frame URLs whose navigation was refused. The engine may already be
// sending a refused navigation's request; that document request is answered
// locally (see answer_refused_document), once, and then forgotten. A few are
// kept for refusals in quick succession; the oldest goes first.
class RefusedDocuments {
 public:
  // After the navigation policy has answered (`answered`: what setting its
  // answer gave): remembers the URL when the navigation was cancelled, or
  // its answer could not be set or read back.
  void note(ICoreWebView2NavigationStartingEventArgs& args, HRESULT answered);
  // Whether `request_uri` is a remembered URL; it is forgotten if so.
  [[nodiscard]] bool take(std::wstring_view request_uri);
  void clear() noexcept { urls_.clear(); }
  [[nodiscard]] std::size_t size() const noexcept { return urls_.size(); }

 private:
  static constexpr std::size_t kept = 8;
  std::deque<std::wstring> urls_;
};

// A document request (the filter is on documents): when it is for a refused
// navigation, it is answered here with an empty 204 response, so nothing
// leaves the machine; every other request goes on untouched. One that
// cannot be read, or whose response cannot be made, fails (and is refused).
HRESULT answer_refused_document(ICoreWebView2WebResourceRequestedEventArgs& args, RefusedDocuments& refused,
                                ICoreWebView2Environment* environment);

// Added to every document before its own scripts where the policy refuses
// pointer lock (refuses_pointer_lock): requestPointerLock fails
// as a refused request does (a rejected promise with NotSupportedError and a
// pointerlockerror event on the document). It defines nothing else and
// reaches nothing of the program.
extern const wchar_t pointer_lock_refusal_script[];

}  // namespace velmora::shell::win32
