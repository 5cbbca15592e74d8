#include "shell/win32/translate.hpp"

#include <array>
#include <filesystem>
#include <utility>

#include "shell/rules/backend.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/rules/menu_keys.hpp"
#include "shell/rules/refusal.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/menu_bar.hpp"
#include "shell/win32/text.hpp"
#include "url/url.hpp"

namespace velmora::shell::win32 {
namespace {

std::optional<url::Url> parse_engine_url(std::wstring_view text) { return shell::parse_engine_url(to_utf8(text)); }

WindowFeatures read_features(ICoreWebView2NewWindowRequestedEventArgs& args, WebviewHandle opener,
                             const void* environment) {
  WindowFeatures features;
  features.opener = opener;
  features.environment = environment;
  ComPtr<ICoreWebView2WindowFeatures> requested;
  if (FAILED(args.get_WindowFeatures(requested.put())) || !requested) return features;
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
  return args.put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

HRESULT set_authentication_answer(ICoreWebView2BasicAuthenticationRequestedEventArgs& args, AuthenticationAnswer answer) {
  return answer == AuthenticationAnswer::engine_prompt ? S_OK : args.put_Cancel(TRUE);
}

}  // namespace

HRESULT apply_navigation_policy(ICoreWebView2NavigationStartingEventArgs& args, NavigationHandler& policy) {
  CoTaskString uri;
  if (HRESULT hr = args.get_Uri(uri.put()); FAILED(hr)) return policy ? hr : S_OK;
  const auto target = parse_engine_url(uri.str());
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
  if (HRESULT hr = args.get_Uri(uri.put()); FAILED(hr)) return set_new_window_answer(args, NewWindowAnswer::Kind::deny);
  return set_new_window_answer(args, answer_new_window(to_utf8(uri.str()), policy, read_features(args, opener, environment)));
}

HRESULT apply_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs& args, NavigationHandler& navigation) {
  CoTaskString uri;
  std::optional<url::Url> request;
  if (SUCCEEDED(args.get_Uri(uri.put()))) request = parse_engine_url(uri.str());
  // The engine does not say whether a proxy asks: a server is assumed (shell.hpp).
  return set_authentication_answer(args, answer_authentication(Challenger::server, request, navigation));
}

void refuse(ICoreWebView2NavigationStartingEventArgs& args) {
  set_navigation_answer(args, refusing_answer<RequestKind::navigation>);
}

void refuse(ICoreWebView2NewWindowRequestedEventArgs& args) {
  set_new_window_answer(args, refusing_answer<RequestKind::new_window>);
}

void refuse(ICoreWebView2PermissionRequestedEventArgs& args) {
  set_permission_answer(args, refusing_answer<RequestKind::permission>);
}

void refuse(ICoreWebView2DownloadStartingEventArgs& args) {
  // Handled either way: left to the engine, the file would be saved where it likes.
  args.put_Handled(TRUE);
  if (refusing_answer<RequestKind::download> == DownloadVerdict::refuse) args.put_Cancel(TRUE);
}

void refuse(ICoreWebView2BasicAuthenticationRequestedEventArgs& args) {
  set_authentication_answer(args, refusing_answer<RequestKind::authentication>);
}

void refuse(ICoreWebView2SaveAsUIShowingEventArgs& args) {
  args.put_Cancel(refusing_answer<RequestKind::page_save> == PageSaveAnswer::refuse ? TRUE : FALSE);
}

void refuse(ICoreWebView2ScreenCaptureStartingEventArgs& args) {
  args.put_Cancel(refusing_answer<RequestKind::permission> == PermissionAnswer::deny ? TRUE : FALSE);
}

void refuse(ICoreWebView2LaunchingExternalUriSchemeEventArgs& args) {
  args.put_Cancel(refusing_answer<RequestKind::navigation> == NavigationAnswer::cancel ? TRUE : FALSE);
}

void refuse(ICoreWebView2ContextMenuRequestedEventArgs& args) {
  args.put_Handled(refusing_answer<RequestKind::page_save> == PageSaveAnswer::refuse ? TRUE : FALSE);
}

void refuse(ICoreWebView2ServerCertificateErrorDetectedEventArgs& args) {
  args.put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
}

HeldNewWindow::HeldNewWindow(ICoreWebView2NewWindowRequestedEventArgs& args) noexcept
    : args_(ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::share(&args)) {
  args.GetDeferral(deferral_.put());
}

HeldNewWindow::~HeldNewWindow() {
  if (answered_) return;
  try {
    refuse(*args_);
  } catch (...) {
    // Answered as far as the engine's object allows; completed below.
  }
  complete();
}

void HeldNewWindow::answer(NewWindowHandler& policy, WebviewHandle opener, const void* environment) noexcept {
  try {
    apply_new_window_policy(*args_, policy, opener, environment);
  } catch (...) {
    try {
      refuse(*args_);
    } catch (...) {
      // Answered as far as the engine's object allows; completed below.
    }
  }
  complete();
}

void HeldNewWindow::complete() noexcept {
  answered_ = true;
  if (deferral_) deferral_->Complete();
  deferral_.reset();
}

PermissionKind permission_kind(COREWEBVIEW2_PERMISSION_KIND kind) noexcept {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return PermissionKind::microphone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return PermissionKind::camera;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return PermissionKind::location;
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return PermissionKind::notifications;
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return PermissionKind::clipboard_read;
    default: return PermissionKind::other;
  }
}

HRESULT apply_permission_policy(ICoreWebView2PermissionRequestedEventArgs& args, PermissionHandler& policy,
                                WebviewHandle view) {
  if (!policy) return S_OK;
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  if (FAILED(args.get_PermissionKind(&kind))) kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  return set_permission_answer(args, policy(view, permission_kind(kind)));
}

HRESULT apply_screen_capture_policy(ICoreWebView2ScreenCaptureStartingEventArgs& args, PermissionHandler& policy,
                                    WebviewHandle view) {
  if (!policy) return S_OK;
  const PermissionAnswer answer =
      answer_or_refuse<RequestKind::permission>([&] { return policy(view, PermissionKind::screen_capture); });
  return answer == PermissionAnswer::deny ? args.put_Cancel(TRUE) : S_OK;
}

bool refuses_pointer_lock(PermissionHandler& policy, WebviewHandle view) noexcept {
  if (!policy) return false;
  return answer_or_refuse<RequestKind::permission>([&] { return policy(view, PermissionKind::pointer_lock); }) ==
         PermissionAnswer::deny;
}

bool apply_download_start(ICoreWebView2DownloadStartingEventArgs& args, DownloadHandler& policy,
                          WebviewHandle view) {
  // Handled whatever comes: left to the engine, the file would be saved
  // where it likes, without a policy's word.
  args.put_Handled(TRUE);
  ComPtr<ICoreWebView2DownloadOperation> download;
  CoTaskString uri;
  CoTaskString proposed;
  if (FAILED(args.get_DownloadOperation(download.put())) || !download || FAILED(download->get_Uri(uri.put())) ||
      FAILED(args.get_ResultFilePath(proposed.put()))) {
    args.put_Cancel(TRUE);
    return false;
  }
  std::filesystem::path destination(proposed.str());
  const std::filesystem::path before = destination;
  if (ask_download_start(parse_engine_url(uri.str()), policy, view, destination) == DownloadVerdict::refuse) {
    args.put_Cancel(TRUE);
    return false;
  }
  if (destination != before) args.put_ResultFilePath(destination.c_str());
  return true;
}

bool report_download_end(ICoreWebView2DownloadOperation& download, DownloadHandler& policy, WebviewHandle view) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  if (FAILED(download.get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return false;
  if (!policy || !*policy) return true;
  CoTaskString uri;
  if (FAILED(download.get_Uri(uri.put()))) return true;
  std::optional<std::filesystem::path> saved;
  if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
    CoTaskString path;
    if (SUCCEEDED(download.get_ResultFilePath(path.put()))) saved = std::filesystem::path(path.str());
  }
  (void)notify_download_end(parse_engine_url(uri.str()), policy, view, std::move(saved));
  return true;
}

std::optional<WORD> apply_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args,
                                          const std::vector<ACCEL>& table, BYTE modifiers) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT key = 0;
  if (FAILED(args.get_KeyEventKind(&kind)) || FAILED(args.get_VirtualKey(&key))) return std::nullopt;
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
    return std::nullopt;
  }
  const auto command = match_accelerator(table, key, modifiers);
  if (!command) return std::nullopt;
  // A repeat of a held menu key is still ours (the page does not get it),
  // but carries out nothing.
  args.put_Handled(TRUE);
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
  const bool repeat = SUCCEEDED(args.get_PhysicalKeyStatus(&status)) && status.WasKeyDown;
  if (!fires_accelerator(repeat ? KeyStroke::repeat : KeyStroke::press)) return std::nullopt;
  return command;
}

bool saves_without_download(std::wstring_view item_name) noexcept {
  // The engine's unlocalized item names (lower camel case of the English label).
  static constexpr std::array<std::wstring_view, 5> names{L"saveAs", L"savePageAs", L"webCapture", L"screenshot",
                                                           L"print"};
  for (const auto name : names) {
    if (item_name == name) return true;
  }
  return false;
}

HRESULT remove_saves_without_download(ICoreWebView2ContextMenuItemCollection& items) {
  UINT32 count = 0;
  if (HRESULT hr = items.get_Count(&count); FAILED(hr)) return hr;
  for (UINT32 i = count; i-- > 0;) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    CoTaskString name;
    if (FAILED(items.GetValueAtIndex(i, item.put())) || !item || FAILED(item->get_Name(name.put())) ||
        saves_without_download(name.str())) {
      if (HRESULT hr = items.RemoveValueAtIndex(i); FAILED(hr)) return hr;
      continue;
    }
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    ComPtr<ICoreWebView2ContextMenuItemCollection> children;
    if (SUCCEEDED(item->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU &&
        SUCCEEDED(item->get_Children(children.put())) && children) {
      if (HRESULT hr = remove_saves_without_download(*children); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

namespace {

// A request never carries the fragment its navigation had.
std::wstring_view without_fragment(std::wstring_view uri) noexcept { return uri.substr(0, uri.find(L'#')); }

}  // namespace

void RefusedDocuments::note(ICoreWebView2NavigationStartingEventArgs& args) {
  BOOL cancelled = FALSE;
  CoTaskString uri;
  if (FAILED(args.get_Cancel(&cancelled)) || !cancelled || FAILED(args.get_Uri(uri.put()))) return;
  if (urls_.size() == kept) urls_.pop_front();
  urls_.emplace_back(without_fragment(uri.str()));
}

bool RefusedDocuments::take(std::wstring_view request_uri) {
  for (auto it = urls_.begin(); it != urls_.end(); ++it) {
    if (*it == without_fragment(request_uri)) {
      urls_.erase(it);
      return true;
    }
  }
  return false;
}

HRESULT answer_refused_document(ICoreWebView2WebResourceRequestedEventArgs& args, RefusedDocuments& refused,
                                ICoreWebView2Environment* environment) {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoTaskString uri;
  if (FAILED(args.get_ResourceContext(&context)) || context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT ||
      FAILED(args.get_Request(request.put())) || !request || FAILED(request->get_Uri(uri.put())) ||
      !refused.take(uri.str())) {
    return S_OK;
  }
  if (environment == nullptr) return E_UNEXPECTED;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (HRESULT hr = environment->CreateWebResourceResponse(nullptr, 204, L"No Content", L"", response.put());
      FAILED(hr) || !response) {
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  return args.put_Response(response.get());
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
