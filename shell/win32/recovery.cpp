#include "shell/win32/recovery.hpp"

#include <netlistmgr.h>

#include <new>
#include <utility>

#include "shell/rules/engine_url.hpp"
#include "shell/win32/error.hpp"
#include "shell/win32/text.hpp"

namespace velmora::shell::win32 {
namespace {

using recovery::LoadFailure;
using recovery::ProcessLoss;

using ProcessFailedHandler = Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                                      ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using NavigationCompletedHandler =
    Callback<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler,
             ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;

std::optional<url::Url> parse_address(const std::wstring& text) { return parse_engine_url(to_utf8(text)); }

// The window's own page, as NavigateToString shows it: the engine names it
// about:blank or by a data: URL, never by an address of the network.
bool is_own_page_address(const std::wstring& uri) {
  return uri == L"about:blank" || uri.starts_with(L"data:");
}

// Hears the system's network list service; every change to a connected state
// becomes a message to the window, on the window's own thread.
class ConnectivitySink final : public ComObject<INetworkListManagerEvents, IID_INetworkListManagerEvents> {
 public:
  explicit ConnectivitySink(HWND window) : window_(window) {}
  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY connectivity) override {
    if (connectivity != NLM_CONNECTIVITY_DISCONNECTED) PostMessageW(window_, network_back_message, 0, 0);
    return S_OK;
  }

 private:
  HWND window_;
};

}  // namespace

ProcessLoss process_loss_of(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                            std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) noexcept {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return ProcessLoss::browser_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      if (reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY) return ProcessLoss::page_memory_limit;
      if (reason == COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED) return ProcessLoss::page_terminated;
      return ProcessLoss::page_crashed;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: return ProcessLoss::page_unresponsive;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED: return ProcessLoss::frame_process_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED:
      break;
  }
  // Kinds of later runtimes name further helper processes, which the
  // runtime restarts itself; the page and the browser have theirs above.
  return ProcessLoss::auxiliary_exited;
}

LoadFailure load_failure_of(COREWEBVIEW2_WEB_ERROR_STATUS status) noexcept {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
    // A connection closed before a whole response came: what a server that
    // is going down or a broken middlebox gives; worth retrying.
    case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
      return LoadFailure::network;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return LoadFailure::certificate;
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED: return LoadFailure::cancelled;
    // The client's own certificate, authentication asked for, a redirect
    // gone wrong: nothing a page of ours or a retry would mend.
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN:
    case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR:
    case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED:
      break;
  }
  return LoadFailure::other;
}

// ---- NetworkWatch ----------------------------------------------------------------

void NetworkWatch::start(HWND window) noexcept {
  if (point_) return;
  ComPtr<INetworkListManager> manager;
  if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                              reinterpret_cast<void**>(manager.put()))) ||
      !manager) {
    return;
  }
  auto container = manager.query<IConnectionPointContainer>(IID_IConnectionPointContainer);
  if (!container) return;
  ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(IID_INetworkListManagerEvents, point.put())) || !point) return;
  auto sink = ComPtr<INetworkListManagerEvents>::adopt(new (std::nothrow) ConnectivitySink(window));
  if (!sink) return;
  DWORD cookie = 0;
  if (FAILED(point->Advise(sink.get(), &cookie))) return;
  point_ = std::move(point);
  cookie_ = cookie;
}

void NetworkWatch::stop() noexcept {
  if (point_) point_->Unadvise(cookie_);
  point_.reset();
  cookie_ = 0;
}

// ---- Recovery --------------------------------------------------------------------

Recovery::Recovery(Window window) : window_(std::move(window)) {}

HRESULT Recovery::attach(ICoreWebView2& webview) {
  webview_ = ComPtr<ICoreWebView2>::share(&webview);
  own_page_requested_ = false;
  own_page_loading_ = false;
  navigations_.clear();
  certificate_failed_.reset();
  EventRegistrationToken token{};
  const HRESULT failures = webview.add_ProcessFailed(
      ProcessFailedHandler::make([this](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
        if (args != nullptr) process_failed(sender, *args);
        return S_OK;
      }).get(),
      &token);
  if (FAILED(failures)) return failures;
  return webview.add_NavigationCompleted(
      NavigationCompletedHandler::make([this](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
        if (args != nullptr) navigation_completed(sender, *args);
        return S_OK;
      }).get(),
      &token);
}

std::optional<HRESULT> Recovery::navigation_starting(ICoreWebView2NavigationStartingEventArgs& args) {
  CoTaskString uri;
  if (FAILED(args.get_Uri(uri.put()))) return std::nullopt;
  const std::wstring address = uri.str();
  UINT64 id = 0;
  const bool has_id = SUCCEEDED(args.get_NavigationId(&id));
  if (has_id && navigations_.size() >= 32) navigations_.erase(navigations_.begin());  // reports that never came

  if (is_own_page_address(address)) {
    if (own_page_requested_) {
      // The page NavigateToString was just asked for: ours, not the policy's.
      own_page_requested_ = false;
      own_page_loading_ = true;
      own_page_navigation_ = has_id ? std::optional<UINT64>(id) : std::nullopt;
      return S_OK;
    }
    if (controller_.showing()) {
      // Our page reloads itself ("Повторить"): try its address instead.
      window_.post([this] { (void)retry(); });
      return args.put_Cancel(TRUE);
    }
    return std::nullopt;
  }
  if (has_id) navigations_[id] = address;
  return std::nullopt;
}

void Recovery::certificate_error(ICoreWebView2ServerCertificateErrorDetectedEventArgs& args) {
  CoTaskString uri;
  if (SUCCEEDED(args.get_RequestUri(uri.put()))) certificate_failed_ = uri.str();
}

std::optional<url::Url> Recovery::shown_address() const {
  if (controller_.lost()) return lost_address_;
  if (controller_.showing()) return shown_address_;
  return std::nullopt;
}

url::Url Recovery::retry_address() const { return shown_address().value_or(window_.start); }

void Recovery::process_failed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs& args) {
  // Reports of a web view already replaced, and repeats (an unresponsive
  // page is reported every few seconds) while a recovery is queued.
  if (sender != webview_.get() || recovering_) return;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args.get_ProcessFailedKind(&kind))) return;
  std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;
  if (auto args2 = ComPtr<ICoreWebView2ProcessFailedEventArgs>::share(&args).query<ICoreWebView2ProcessFailedEventArgs2>(
          IID_ICoreWebView2ProcessFailedEventArgs2)) {
    COREWEBVIEW2_PROCESS_FAILED_REASON r{};
    if (SUCCEEDED(args2->get_Reason(&r))) reason = r;
  }
  Target target = recovery_target();
  const recovery::Actions actions = controller_.handle(
      recovery::Event::lost(process_loss_of(kind, reason),
                            target.last ? recovery::ReloadTarget::last_address : recovery::ReloadTarget::start_address),
      recovery::Clock::now());
  if (actions.empty()) return;
  // Carried out from the window's queue: closing and creating a web view
  // inside the engine's own event is not safe.
  recovering_ = true;
  window_.post([this, actions, address = std::move(target.address)] {
    recovering_ = false;
    if (window_.hwnd != nullptr) (void)carry_out(actions, address);  // not once the window has stopped
  });
}

Recovery::Target Recovery::recovery_target() {
  std::optional<url::Url> last = shown_address();
  if (!last && webview_) {
    CoTaskString source;
    if (SUCCEEDED(webview_->get_Source(source.put()))) last = parse_address(source.str());
  }
  const bool allowed = last && window_.allowed(*last);
  if (recovery::reload_target(last.has_value(), allowed) == recovery::ReloadTarget::last_address) return {*last, true};
  return {window_.start, false};
}

void Recovery::navigation_completed(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs& args) {
  if (sender != webview_.get()) return;
  UINT64 id = 0;
  const bool has_id = SUCCEEDED(args.get_NavigationId(&id));
  if (own_page_loading_ && (!has_id || !own_page_navigation_ || *own_page_navigation_ == id)) {
    own_page_loading_ = false;
    return;
  }
  std::optional<std::wstring> address;
  if (has_id) {
    if (auto known = navigations_.find(id); known != navigations_.end()) {
      address = std::move(known->second);
      navigations_.erase(known);
    }
  }
  if (!address) {
    CoTaskString source;
    if (SUCCEEDED(webview_->get_Source(source.put()))) address = source.str();
    // The window's own page, where the engine gave no NavigationStarting.
    if (own_page_requested_ && address && is_own_page_address(*address)) {
      own_page_requested_ = false;
      return;
    }
  }
  const bool certificate = address && certificate_failed_ == address;
  certificate_failed_.reset();
  int http_status = 0;
  if (auto args2 = ComPtr<ICoreWebView2NavigationCompletedEventArgs>::share(&args)
                       .query<ICoreWebView2NavigationCompletedEventArgs2>(IID_ICoreWebView2NavigationCompletedEventArgs2)) {
    args2->get_HttpStatusCode(&http_status);
  }

  BOOL success = FALSE;
  if (FAILED(args.get_IsSuccess(&success))) return;
  // A server that answered, whatever the status (404, 500, 503), gave the
  // application's own page: it is shown as it is, and the network works.
  if (success || (http_status > 0 && !certificate)) {
    (void)handle(recovery::Event::of(recovery::Event::Kind::load_succeeded), window_.start);
    return;
  }
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args.get_WebErrorStatus(&status);
  const LoadFailure failure = certificate ? LoadFailure::certificate : load_failure_of(status);
  const std::optional<url::Url> target = address ? parse_address(*address) : std::nullopt;
  const bool allowed = target && window_.allowed(*target);
  (void)handle(recovery::Event::failed(failure, allowed), target.value_or(window_.start));
}

Result<void> Recovery::handle(const recovery::Event& event, const url::Url& address) {
  return carry_out(controller_.handle(event, recovery::Clock::now()), address);
}

Result<void> Recovery::carry_out(const recovery::Actions& actions, const url::Url& address) {
  using Kind = recovery::Action::Kind;
  Result<void> result;
  for (const recovery::Action& action : actions) {
    switch (action.kind) {
      case Kind::show_page:
        show(action.page, address, action.wait);
        break;
      case Kind::load_target:
        if (auto loaded = load(address); !loaded) result = std::move(loaded);
        break;
      case Kind::reload:
        // The engine put its error page in the lost page's place under the
        // page's own address: a reload loads that address again.
        if (webview_) webview_->Reload();
        break;
      case Kind::renew_web_view:
      case Kind::renew_environment:
        if (auto renewed = renew(action.kind == Kind::renew_environment, address); !renewed) return renewed;
        break;
      case Kind::arm_timer:
        SetTimer(window_.hwnd, retry_timer, static_cast<UINT>(std::chrono::milliseconds(action.wait).count()), nullptr);
        network_.start(window_.hwnd);
        break;
      case Kind::stop:
        if (window_.hwnd != nullptr) KillTimer(window_.hwnd, retry_timer);
        break;
    }
  }
  return result;
}

Result<void> Recovery::renew(bool new_environment, const url::Url& address) {
  webview_.reset();
  auto made = window_.recreate(new_environment);
  if (made && webview_) return {};
  // The reload command names the lost page and tries again.
  lost_address_ = address;
  (void)handle(recovery::Event::of(recovery::Event::Kind::renewal_failed), address);
  if (!made) return std::unexpected(made.error());
  return fail("the web view could not be created anew");
}

void Recovery::show(OwnPage page, const url::Url& address, std::chrono::seconds next) {
  if (!webview_) return;
  shown_address_ = address;
  own_page_requested_ = true;
  if (FAILED(webview_->NavigateToString(to_wide(own_page_html(page, window_.product, next)).c_str()))) {
    own_page_requested_ = false;
  }
}

Result<void> Recovery::load(const url::Url& address) {
  if (!webview_) return fail("the web view is gone");
  if (HRESULT hr = webview_->Navigate(to_wide(address.href()).c_str()); FAILED(hr)) {
    return std::unexpected(error_from("could not navigate", hr));
  }
  return {};
}

Result<void> Recovery::retry() {
  const url::Url address = retry_address();
  return handle(recovery::Event::retry(), address);
}

void Recovery::timer(UINT_PTR id) {
  if (id != retry_timer) return;
  if (window_.hwnd != nullptr) KillTimer(window_.hwnd, retry_timer);
  (void)handle(recovery::Event::of(recovery::Event::Kind::timer_fired), retry_address());
}

void Recovery::network_back() {
  (void)handle(recovery::Event::of(recovery::Event::Kind::network_back), retry_address());
}

void Recovery::stop() noexcept {
  (void)controller_.handle(recovery::Event::of(recovery::Event::Kind::window_closing), recovery::Clock::now());
  if (window_.hwnd != nullptr) KillTimer(window_.hwnd, retry_timer);
  network_.stop();
  webview_.reset();
  window_.hwnd = nullptr;
}

}  // namespace velmora::shell::win32
