/*
 * Carries the program's policies into the web view's events: reads an event's arguments, converts
 * them to the shell's own types, asks the policy and writes the answer back. Each kind of request
 * has an apply or answer function, and most have a refuse overload that sets the refusing answer
 * without asking anyone. A failed HRESULT tells the caller that no answer was reliably set, so it
 * must refuse the request itself. Two classes hold state between events: HeldNewWindow keeps a
 * new-window request open until it is answered, and RefusedDocuments remembers refused navigations
 * so that a later request for the same document can be answered with nothing.
 */
#include "shell/win32/translate.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/rules/backend.hpp"
#include "shell/rules/download_destination.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/rules/menu_keys.hpp"
#include "shell/rules/proxy_challenge.hpp"
#include "shell/rules/refusal.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/menu_bar.hpp"
#include "shell/win32/text.hpp"
#include "url/url.hpp"

namespace velmora::shell::win32 {
namespace {

// None when the text is not a URL the shell accepts; the callers pass that on as an absent target
// instead of failing.
std::optional<url::Url> parse_engine_url(std::wstring_view text) { return shell::parse_engine_url(to_utf8(text)); }

// Whatever cannot be read is left unset, so a failure here never stops the request from being
// judged; opener and environment are filled in first and are present in any case.
WindowFeatures read_features(ICoreWebView2NewWindowRequestedEventArgs& args, WebviewHandle opener,
                             const void* environment) {
  WindowFeatures features;
  features.opener = opener;
  features.environment = environment;
  ComPtr<ICoreWebView2WindowFeatures> requested;
  if (FAILED(args.get_WindowFeatures(requested.put())) || !requested) return features;
  // Shared by both blocks below. Each block stores its pair only after both reads succeed, so a
  // half-read size or position is never used.
  BOOL has = FALSE;
  UINT32 a = 0;
  UINT32 b = 0;
  if (SUCCEEDED(requested->get_HasSize(&has)) && has && SUCCEEDED(requested->get_Width(&a)) &&
      SUCCEEDED(requested->get_Height(&b))) {
    features.size = WindowFeatures::Size{static_cast<double>(a), static_cast<double>(b)};
  }
  if (SUCCEEDED(requested->get_HasPosition(&has)) && has && SUCCEEDED(requested->get_Left(&a)) &&
      SUCCEEDED(requested->get_Top(&b))) {
    features.position = WindowFeatures::Position{static_cast<double>(a), static_cast<double>(b)};
  }
  return features;
}

HRESULT set_navigation_answer(ICoreWebView2NavigationStartingEventArgs& args, NavigationAnswer answer) {
  // Proceeding writes nothing: the event is left as it came, and only a cancel can fail.
  return answer == NavigationAnswer::cancel ? args.put_Cancel(TRUE) : S_OK;
}

HRESULT set_new_window_answer(ICoreWebView2NewWindowRequestedEventArgs& args, NewWindowAnswer::Kind answer) {
  // This shell makes no windows for the engine, so `create` gets none either.
  return args.put_Handled(answer == NewWindowAnswer::Kind::allow ? FALSE : TRUE);
}

HRESULT set_permission_answer(ICoreWebView2PermissionRequestedEventArgs& args, PermissionAnswer answer) {
  switch (answer) {
    case PermissionAnswer::allow: return args.put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
    case PermissionAnswer::deny: return args.put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
    case PermissionAnswer::engine_default: return args.put_State(COREWEBVIEW2_PERMISSION_STATE_DEFAULT);
  }
  // Reached only by a value outside the enumeration; it is denied.
  return args.put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

HRESULT set_authentication_answer(ICoreWebView2BasicAuthenticationRequestedEventArgs& args, AuthenticationAnswer answer) {
  // Any answer other than the engine's own prompt cancels the challenge, so no credentials are
  // sent from here.
  return answer == AuthenticationAnswer::engine_prompt ? S_OK : args.put_Cancel(TRUE);
}

}  // namespace

HRESULT apply_navigation_policy(ICoreWebView2NavigationStartingEventArgs& args, NavigationHandler& policy) {
  CoTaskString uri;
  // Unread text is no URL: refused, with a policy or without (the caller's refusal).
  if (HRESULT hr = args.get_Uri(uri.put()); FAILED(hr)) return hr;
  const auto target = parse_engine_url(uri.str());
  // The rule gets only two facts, whether the URL parsed and whether there is a policy. `target`
  // is dereferenced, and the policy called, only on the ask_handler path.
  switch (navigation_step(target.has_value(), static_cast<bool>(policy))) {
    case NavigationStep::cancel: return set_navigation_answer(args, NavigationAnswer::cancel);
    case NavigationStep::engine_default: return S_OK;
    case NavigationStep::ask_handler: break;
  }
  return set_navigation_answer(args, policy(*target) ? NavigationAnswer::proceed : NavigationAnswer::cancel);
}

HRESULT apply_new_window_policy(ICoreWebView2NewWindowRequestedEventArgs& args, NewWindowHandler& policy,
                                WebviewHandle opener, const void* environment) {
  CoTaskString uri;
  // Unlike the navigation case, an unreadable URI is answered here with a denial, so a failed
  // result means that the denial itself could not be set.
  if (HRESULT hr = args.get_Uri(uri.put()); FAILED(hr)) return set_new_window_answer(args, NewWindowAnswer::Kind::deny);
  return set_new_window_answer(args, answer_new_window(to_utf8(uri.str()), policy, read_features(args, opener, environment)));
}

HRESULT apply_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs& args, NavigationHandler& navigation,
                             const SystemProxyReader& system_proxy) {
  CoTaskString uri;
  // Unread, the challenger is nobody: cancelled (the rule, with no URI).
  std::optional<url::Url> challenger;
  // A URI that is read but does not parse also leaves the challenger empty.
  if (SUCCEEDED(args.get_Uri(uri.put()))) challenger = parse_engine_url(uri.str());
  // The event's URI is the proxy's for a proxy's challenge and the
  // request's for a server's. The system's proxy is read only for a
  // challenger the origin rule would cancel: the application's own needs
  // no script run.
  const bool own_origin = challenger && navigation_allowed(navigation, *challenger);
  // Without an own-origin match, a challenger and a reader, the rule is given a direct connection,
  // which names no proxy for the challenger to be matched with.
  const SystemProxy proxy =
      own_origin || !challenger || !system_proxy ? SystemProxy{DirectConnection{}} : system_proxy();
  // The policy was asked about this challenger once already: the rule gets that answer.
  NavigationHandler asked = [own_origin](const url::Url&) { return own_origin; };
  return set_authentication_answer(args, answer_challenge(ChallengeAtUri{challenger, proxy}, asked));
}

HRESULT refuse(ICoreWebView2NavigationStartingEventArgs& args) {
  return set_navigation_answer(args, refusing_answer<RequestKind::navigation>);
}

HRESULT refuse(ICoreWebView2NewWindowRequestedEventArgs& args) {
  return set_new_window_answer(args, refusing_answer<RequestKind::new_window>);
}

HRESULT refuse(ICoreWebView2PermissionRequestedEventArgs& args) {
  return set_permission_answer(args, refusing_answer<RequestKind::permission>);
}

HRESULT refuse(ICoreWebView2DownloadStartingEventArgs& args) {
  // Handled either way: left to the engine, the file would be saved where it likes.
  const HRESULT handled = args.put_Handled(TRUE);
  // Stays S_OK when no cancel is attempted, so the result then depends on put_Handled alone.
  HRESULT cancelled = S_OK;
  if (refusing_answer<RequestKind::download> == DownloadVerdict::refuse) {
    cancelled = args.put_Cancel(TRUE);
    // The event would not take it: the download itself is stopped instead.
    ComPtr<ICoreWebView2DownloadOperation> download;
    if (FAILED(cancelled) && SUCCEEDED(args.get_DownloadOperation(download.put())) && download) download->Cancel();
  }
  // The cancel's failure is reported even if the download was stopped directly, and comes before a
  // failure of put_Handled.
  return FAILED(cancelled) ? cancelled : handled;
}

HRESULT refuse(ICoreWebView2BasicAuthenticationRequestedEventArgs& args) {
  return set_authentication_answer(args, refusing_answer<RequestKind::authentication>);
}

HRESULT refuse(ICoreWebView2SaveAsUIShowingEventArgs& args) {
  // The refusing answer is a constant of the rules, translated here to the event's flag, so
  // changing the rule changes this handler with it.
  return args.put_Cancel(refusing_answer<RequestKind::page_save> == PageSaveAnswer::refuse ? TRUE : FALSE);
}

HRESULT refuse(ICoreWebView2ScreenCaptureStartingEventArgs& args) {
  // Screen capture has no request kind of its own here; it follows the refusing answer for
  // permissions.
  return args.put_Cancel(refusing_answer<RequestKind::permission> == PermissionAnswer::deny ? TRUE : FALSE);
}

HRESULT refuse(ICoreWebView2LaunchingExternalUriSchemeEventArgs& args) {
  // Opening another program through a URL scheme follows the refusing answer for navigations.
  return args.put_Cancel(refusing_answer<RequestKind::navigation> == NavigationAnswer::cancel ? TRUE : FALSE);
}

HRESULT refuse(ICoreWebView2ContextMenuRequestedEventArgs& args) {
  const HRESULT handled =
      args.put_Handled(refusing_answer<RequestKind::page_save> == PageSaveAnswer::refuse ? TRUE : FALSE);
  if (SUCCEEDED(handled)) return handled;
  // The engine would show its menu all the same: it is left with no item.
  ComPtr<ICoreWebView2ContextMenuItemCollection> items;
  UINT32 count = 0;
  if (SUCCEEDED(args.get_MenuItems(items.put())) && items && SUCCEEDED(items->get_Count(&count))) {
    // Removes from the last index down, so the remaining indexes stay valid: with three items, 2,
    // 1, then 0. Stops at the first item that cannot be removed.
    while (count-- > 0 && SUCCEEDED(items->RemoveValueAtIndex(count))) {
    }
  }
  // Still the failure of put_Handled, even when the menu was emptied, so the caller learns that
  // the event did not take the answer.
  return handled;
}

HRESULT refuse(ICoreWebView2ServerCertificateErrorDetectedEventArgs& args) {
  return args.put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
}

HRESULT refuse(ICoreWebView2WebResourceRequestedEventArgs& args, ICoreWebView2Environment* environment) {
  // Only the environment can create a response, so without one there is no way to answer and the
  // caller is told.
  if (environment == nullptr) return E_POINTER;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  // A 204 has no body, and a browser that gets one for a navigation stays on the page it was
  // showing.
  if (HRESULT hr = environment->CreateWebResourceResponse(nullptr, 204, L"No Content", L"", response.put());
      FAILED(hr) || !response) {
    return FAILED(hr) ? hr : E_POINTER;
  }
  return args.put_Response(response.get());
}

// The deferral lets the event be answered after its handler has returned. If none is given there
// is nothing to hold, and the caller has to answer within the event.
std::expected<std::shared_ptr<HeldNewWindow>, HRESULT> HeldNewWindow::hold(
    ICoreWebView2NewWindowRequestedEventArgs& args) {
  ComPtr<ICoreWebView2Deferral> deferral;
  if (HRESULT hr = args.GetDeferral(deferral.put()); FAILED(hr) || !deferral) {
    return std::unexpected(FAILED(hr) ? hr : E_POINTER);
  }
  return std::shared_ptr<HeldNewWindow>(new HeldNewWindow(args, std::move(deferral)));
}

HeldNewWindow::HeldNewWindow(ICoreWebView2NewWindowRequestedEventArgs& args,
                             ComPtr<ICoreWebView2Deferral> deferral) noexcept
    : args_(ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::share(&args)), deferral_(std::move(deferral)) {}

HeldNewWindow::~HeldNewWindow() {
  // Dropped without an answer, the request is refused: E_ABORT is a failure, which finish() turns
  // into a refusal.
  if (!answered_) finish(E_ABORT);
}

void HeldNewWindow::answer(NewWindowHandler& policy, WebviewHandle opener, const void* environment) noexcept {
  // Starts as a failure, so a policy that throws leads to the refusal in finish(). Call this once
  // for each object, since finish() gives up the deferral.
  HRESULT answered = E_UNEXPECTED;
  try {
    answered = apply_new_window_policy(*args_, policy, opener, environment);
  } catch (...) {
    // Refused below.
  }
  finish(answered);
}

void HeldNewWindow::finish(HRESULT answered) noexcept {
  // Set before anything else, so that the destructor does not finish the request a second time.
  answered_ = true;
  if (FAILED(answered)) {
    try {
      // Second chance: a failed policy answer is replaced by a refusal, and only if that fails too
      // does the deferral stay uncompleted.
      answered = refuse(*args_);
    } catch (...) {
      answered = E_UNEXPECTED;
    }
  }
  if (SUCCEEDED(answered)) {
    deferral_->Complete();
    // Complete() comes after the answer is in the arguments, because it is what lets the engine
    // act on them.
    deferral_.reset();
    return;
  }
  // Completed with no answer set, the request would go to the engine, which
  // opens a window of its own without any of the program's handlers. Kept
  // open instead, for the process's life: the page gets no window.
  try {
    static std::vector<ComPtr<ICoreWebView2Deferral>> never_completed;
    never_completed.push_back(std::move(deferral_));
  } catch (...) {
    // No memory left to keep it: it is let go uncompleted.
  }
}

PermissionKind permission_kind(COREWEBVIEW2_PERMISSION_KIND kind) noexcept {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return PermissionKind::microphone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return PermissionKind::camera;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return PermissionKind::location;
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return PermissionKind::notifications;
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return PermissionKind::clipboard_read;
    // Kinds without a counterpart are still put to the policy, as `other`, not decided here.
    default: return PermissionKind::other;
  }
}

HRESULT apply_permission_policy(ICoreWebView2PermissionRequestedEventArgs& args, PermissionHandler& policy,
                                WebviewHandle view) {
  // No policy: the state is not touched and the engine's default applies.
  if (!policy) return S_OK;
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  // A request whose kind is unknown is not put to the policy: refused.
  if (HRESULT hr = args.get_PermissionKind(&kind); FAILED(hr)) return hr;
  return set_permission_answer(args, policy(view, permission_kind(kind)));
}

HRESULT apply_screen_capture_policy(ICoreWebView2ScreenCaptureStartingEventArgs& args, PermissionHandler& policy,
                                    WebviewHandle view) {
  if (!policy) return S_OK;
  const PermissionAnswer answer =
      answer_or_refuse<RequestKind::permission>([&] { return policy(view, PermissionKind::screen_capture); });
  // Only a denial is written. The event can be cancelled but not granted, so allow and
  // engine_default both leave it to go on.
  return answer == PermissionAnswer::deny ? args.put_Cancel(TRUE) : S_OK;
}

bool refuses_pointer_lock(PermissionHandler& policy, WebviewHandle view) noexcept {
  if (!policy) return false;
  // The policy runs inside answer_or_refuse, so that a policy that fails gives the refusing
  // answer, as for screen capture. Without a policy nothing is refused.
  return answer_or_refuse<RequestKind::permission>([&] { return policy(view, PermissionKind::pointer_lock); }) ==
         PermissionAnswer::deny;
}

std::expected<DownloadStart, HRESULT> apply_download_start(ICoreWebView2DownloadStartingEventArgs& args,
                                                          DownloadHandler& policy, WebviewHandle view) {
  // Handled whatever comes: left to the engine, the file would be saved
  // where it likes, without a policy's word.
  if (HRESULT hr = args.put_Handled(TRUE); FAILED(hr)) return std::unexpected(hr);
  // From here on the event is already marked as handled, so each failed return leaves a download
  // that the caller still has to cancel.
  ComPtr<ICoreWebView2DownloadOperation> download;
  CoTaskString uri;
  CoTaskString proposed;
  if (HRESULT hr = args.get_DownloadOperation(download.put()); FAILED(hr) || !download) {
    return std::unexpected(FAILED(hr) ? hr : E_POINTER);
  }
  if (HRESULT hr = download->get_Uri(uri.put()); FAILED(hr)) return std::unexpected(hr);
  if (HRESULT hr = args.get_ResultFilePath(proposed.put()); FAILED(hr)) return std::unexpected(hr);
  std::filesystem::path destination(proposed.str());
  // The runtime's folder, under a name made harmless as on every platform
  // (download_destination.hpp), numbered should that name be taken.
  const std::string suggested = to_utf8(destination.filename().wstring());
  // A name that is already harmless is left exactly as the runtime chose it, with no search for a
  // free one.
  if (const std::string safe = safe_download_name(suggested); safe != suggested) {
    destination = free_destination(destination.parent_path(), std::filesystem::path(to_wide(safe)),
                                   [](const std::filesystem::path& candidate) {
                                     std::error_code error;
                                     // The link itself is examined, not its target, so a dangling
                                     // link counts as taken. So does a path whose status cannot be
                                     // read: its type is then `none`, not `not_found`.
                                     return std::filesystem::symlink_status(candidate, error).type() !=
                                            std::filesystem::file_type::not_found;
                                   });
  }
  // The runtime's original proposal, not the cleaned name. Comparing with it below writes the path
  // back if the cleaning changed it, the policy changed it, or both did.
  const std::filesystem::path before(proposed.str());
  // The URL may be absent if it did not parse; the download is then still put to the rule, without
  // one.
  if (ask_download_start(parse_engine_url(uri.str()), policy, view, destination) == DownloadVerdict::refuse) {
    if (HRESULT hr = args.put_Cancel(TRUE); FAILED(hr)) return std::unexpected(hr);
    return DownloadStart::refused;
  }
  // Saved anywhere but where the policy said, it is not saved at all.
  if (destination != before) {
    if (HRESULT hr = args.put_ResultFilePath(destination.c_str()); FAILED(hr)) return std::unexpected(hr);
  }
  return DownloadStart::saving;
}

// Tells whether the download is over, not whether the policy heard of it: false while it runs or
// its state cannot be read, true once it has ended, even without a policy or a readable URI.
bool report_download_end(ICoreWebView2DownloadOperation& download, DownloadHandler& policy, WebviewHandle view) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  if (FAILED(download.get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return false;
  if (!policy || !*policy) return true;
  CoTaskString uri;
  if (FAILED(download.get_Uri(uri.put()))) return true;
  // Stays empty for an interrupted download, and also for a completed one whose path cannot be
  // read, so a path is passed on only with a finished file.
  std::optional<std::filesystem::path> saved;
  if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
    CoTaskString path;
    if (SUCCEEDED(download.get_ResultFilePath(path.put()))) saved = std::filesystem::path(path.str());
  }
  (void)notify_download_end(parse_engine_url(uri.str()), policy, view, std::move(saved));
  return true;
}

// Returns a command only when it should be carried out now. An empty result has two meanings for
// the page: a key that matches nothing still reaches it, a repeated menu key does not.
std::optional<WORD> apply_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args,
                                          const std::vector<ACCEL>& table, BYTE modifiers) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT key = 0;
  if (FAILED(args.get_KeyEventKind(&kind)) || FAILED(args.get_VirtualKey(&key))) return std::nullopt;
  // Key-up events pass through untouched. Combinations with Alt arrive as system key-downs, so
  // both kinds of key-down count.
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
    return std::nullopt;
  }
  const auto command = match_accelerator(table, key, modifiers);
  if (!command) return std::nullopt;
  // A repeat of a held menu key is still ours (the page does not get it),
  // but carries out nothing.
  args.put_Handled(TRUE);
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
  // If the key's status cannot be read, the stroke counts as a first press and the command is
  // carried out.
  const bool repeat = SUCCEEDED(args.get_PhysicalKeyStatus(&status)) && status.WasKeyDown;
  if (!fires_accelerator(repeat ? KeyStroke::repeat : KeyStroke::press)) return std::nullopt;
  return command;
}

bool saves_without_download(std::wstring_view item_name) noexcept {
  // The engine's unlocalized item names (lower camel case of the English label).
  static constexpr std::array<std::wstring_view, 5> names{L"saveAs", L"savePageAs", L"webCapture", L"screenshot",
                                                           L"print"};
  // The whole name must match, in the same case; a name that merely contains one of these is kept.
  for (const auto name : names) {
    if (item_name == name) return true;
  }
  return false;
}

HRESULT remove_saves_without_download(ICoreWebView2ContextMenuItemCollection& items) {
  UINT32 count = 0;
  if (HRESULT hr = items.get_Count(&count); FAILED(hr)) return hr;
  // Goes backwards because a removal shifts the later items down. With four items, removing index
  // 2 moves item 3 to 2, which has been seen already, and the walk goes on with 1.
  for (UINT32 i = count; i-- > 0;) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    CoTaskString name;
    // An item that cannot be fetched or named is removed as well, since it cannot be told apart
    // from a saving one.
    if (FAILED(items.GetValueAtIndex(i, item.put())) || !item || FAILED(item->get_Name(name.put())) ||
        saves_without_download(name.str())) {
      // Stops at the first failed removal: the menu may still hold a saving item, and the caller
      // must know it.
      if (HRESULT hr = items.RemoveValueAtIndex(i); FAILED(hr)) return hr;
      continue;
    }
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    ComPtr<ICoreWebView2ContextMenuItemCollection> children;
    if (SUCCEEDED(item->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU &&
        SUCCEEDED(item->get_Children(children.put())) && children) {
      // Submenus are filtered in the same way, to any depth. One that ends up empty stays in its
      // parent.
      if (HRESULT hr = remove_saves_without_download(*children); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

namespace {

// A request never carries the fragment its navigation had.
std::wstring_view without_fragment(std::wstring_view uri) noexcept { return uri.substr(0, uri.find(L'#')); }

}  // namespace

// Call this after the navigation's answer was set, with that call's result: the event's Cancel
// flag is read back here to see what was really decided.
void RefusedDocuments::note(ICoreWebView2NavigationStartingEventArgs& args, HRESULT answered) {
  // An answer that could not be set is refused by the handler all the same,
  // and one that cannot be read back counts as refused.
  BOOL cancelled = TRUE;
  // Only a navigation that was answered without failure and reads back as not cancelled is left
  // out of the list.
  if (SUCCEEDED(answered) && SUCCEEDED(args.get_Cancel(&cancelled)) && !cancelled) return;
  CoTaskString uri;
  if (FAILED(args.get_Uri(uri.put()))) return;
  // The list is bounded: the oldest entry makes room for the new one, so refusals that no request
  // ever follows cannot pile up.
  if (urls_.size() == kept) urls_.pop_front();
  urls_.emplace_back(without_fragment(uri.str()));
}

bool RefusedDocuments::take(std::wstring_view request_uri) {
  for (auto it = urls_.begin(); it != urls_.end(); ++it) {
    if (*it == without_fragment(request_uri)) {
      // Each refusal is used up by one request. A URL refused twice is in the list twice and
      // answers two requests; a later navigation to it that is allowed then goes through.
      urls_.erase(it);
      return true;
    }
  }
  return false;
}

HRESULT answer_refused_document(ICoreWebView2WebResourceRequestedEventArgs& args, RefusedDocuments& refused,
                                ICoreWebView2Environment* environment) {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  if (HRESULT hr = args.get_ResourceContext(&context); FAILED(hr)) return hr;
  // Checked before take(), so that an image or script with the same URL is left alone and does not
  // use up the entry meant for the document.
  if (context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT) return S_OK;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (HRESULT hr = args.get_Request(request.put()); FAILED(hr) || !request) return FAILED(hr) ? hr : E_POINTER;
  CoTaskString uri;
  if (HRESULT hr = request->get_Uri(uri.put()); FAILED(hr)) return hr;
  // Not a refused document: no response is set, and the request goes on to the network as usual.
  if (!refused.take(uri.str())) return S_OK;
  return refuse(args, environment);
}

// Kept short and self-contained: it runs in every frame before the page's
// own scripts, as an engine-level refusal would behave.
const wchar_t pointer_lock_refusal_script[] =
    LR"js((() => {
  const refuse = function requestPointerLock() {
    const document = this.ownerDocument;
    queueMicrotask(() => document.dispatchEvent(new Event("pointerlockerror")));
    return Promise.reject(new DOMException("Pointer lock is not allowed.", "NotSupportedError"));
  };
  Object.defineProperty(Element.prototype, "requestPointerLock",
                        {value: refuse, writable: true, enumerable: true, configurable: true});
})();
)js";

}  // namespace velmora::shell::win32
