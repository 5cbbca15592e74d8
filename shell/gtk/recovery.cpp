#include "shell/gtk/recovery.hpp"

#include <chrono>
#include <utility>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/confinement.hpp"
#include "shell/rules/backend.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/webview_window.hpp"
#include "url/url.hpp"

namespace velmora::shell::gtk {

using recovery::LoadFailure;
using recovery::ProcessLoss;

LoadFailure classify_load_error(const GError* error) noexcept {
  if (error == nullptr) return LoadFailure::other;
  const int code = error->code;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return LoadFailure::cancelled;
      case WEBKIT_NETWORK_ERROR_TRANSPORT:
      case WEBKIT_NETWORK_ERROR_FAILED: return LoadFailure::network;
      default: return LoadFailure::other;  // unknown scheme, missing file
    }
  }
  if (error->domain == WEBKIT_POLICY_ERROR) return LoadFailure::cancelled;
  // No name: neither the resolver nor the system could answer, or the name
  // does not exist where the machine now is (a captive network).
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::network;
  if (error->domain == G_IO_ERROR) {
    switch (code) {
      // Loads the shell, the user or a newer load stop come as the engine's
      // own cancellation; the network library's own means it gave up
      // waiting (a server that accepts and never answers: about 10 s).
      case G_IO_ERROR_CANCELLED:
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_TIMED_OUT:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_HOST_NOT_FOUND:
      case G_IO_ERROR_CONNECTION_CLOSED:  // GIO's name for a broken pipe too
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_PARTIAL_INPUT:  // the connection ended before a whole response
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED: return LoadFailure::network;
      default: return LoadFailure::other;
    }
  }
  if (error->domain == G_TLS_ERROR) {
    // A peer that hangs up during the handshake ("not TLS": the reset came
    // before any TLS record) or answers in plain text (a captive network's
    // login page) is a lost connection; every other TLS failure means the
    // connection could not be made secure.
    return code == G_TLS_ERROR_EOF || code == G_TLS_ERROR_NOT_TLS ? LoadFailure::network : LoadFailure::certificate;
  }
  return LoadFailure::other;
}

ProcessLoss classify_termination(WebKitWebProcessTerminationReason reason) noexcept {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return ProcessLoss::page_crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return ProcessLoss::page_memory_limit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return ProcessLoss::page_terminated;
  }
  return ProcessLoss::page_terminated;
}

WindowRecovery::WindowRecovery(WebviewWindow& window, std::string start_href, std::string product)
    : window_(&window),
      view_(window.view()),
      monitor_(g_network_monitor_get_default()),
      start_href_(std::move(start_href)),
      product_(std::move(product)) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  if (monitor_ != nullptr) g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
}

WindowRecovery::~WindowRecovery() {
  stop_retry();
  g_signal_handlers_disconnect_by_data(view_, this);
  if (monitor_ != nullptr) g_signal_handlers_disconnect_by_data(monitor_, this);
}

bool WindowRecovery::allowed(const char* uri) const {
  if (uri == nullptr) return false;
  auto parsed = url::parse(uri);
  return parsed && navigation_allowed(window_->navigation_handler(), *parsed);
}

std::string WindowRecovery::target_address() const {
  const gchar* last = webkit_web_view_get_uri(view_);
  const bool has_last = last != nullptr && *last != '\0';
  return recovery::reload_target(has_last, has_last && allowed(last)) == recovery::ReloadTarget::last_address
             ? std::string(last)
             : start_href_;
}

void WindowRecovery::load_again() {
  const std::string target = target_address();
  next_load_automatic_ = true;
  const gchar* current = webkit_web_view_get_uri(view_);
  // A reload keeps the page's place in the history; a page of our own
  // reloads as the address it stands for.
  if (current != nullptr && target == current) {
    webkit_web_view_reload(view_);
  } else {
    webkit_web_view_load_uri(view_, target.c_str());
  }
}

void WindowRecovery::show(OwnPage page, const std::string& address, recovery::Clock::duration next_retry) {
  const std::string html =
      own_page_html(page, product_, std::chrono::ceil<std::chrono::seconds>(next_retry));
  ++own_pages_asked_;
  // Under the address that failed: F5, the page's button and our own
  // retries all load that address again. The document's own address is that
  // address too: without one it is about:blank, and the button would reload
  // an empty page. The page has its origin but loads nothing and says
  // nothing it was not built with.
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.c_str(), address.c_str());
}

void WindowRecovery::arm_retry(std::chrono::seconds wait) {
  stop_retry();
  retrying_ = true;
  retry_source_ = g_timeout_add(static_cast<guint>(std::chrono::milliseconds(wait).count()), on_retry_due, this);
}

void WindowRecovery::stop_retry() noexcept {
  if (retry_source_ != 0) g_source_remove(std::exchange(retry_source_, 0));
}

void WindowRecovery::stop_retrying() noexcept {
  stop_retry();
  retrying_ = false;
  network_back_ = false;
}

void WindowRecovery::on_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                   gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  guarded<int>(0, [&] {
    // The view itself outlives its web process here: only the page is lost,
    // so there is never an engine to create anew on this backend.
    const auto decision = recovery::decide_process_loss(classify_termination(reason), me.budget_,
                                                        recovery::Clock::now());
    // Whatever comes next starts a web process (our own pages too), which the
    // engine would refuse by ending the program where its confinement cannot
    // start any more.
    if (decision.then != recovery::LossDecision::Then::nothing) {
      if (const auto unconfined = confinement_unavailable()) {
        me.stop_retrying();
        me.window_->shell_app().end_unconfined(std::move(*unconfined));
        return 0;
      }
    }
    switch (decision.then) {
      case recovery::LossDecision::Then::nothing: break;
      case recovery::LossDecision::Then::load_page:
        me.stop_retrying();
        me.load_again();
        break;
      case recovery::LossDecision::Then::show_stopped_page:
        me.stop_retrying();
        me.show(OwnPage::stopped, me.target_address());
        break;
    }
    return 0;
  });
}

gboolean WindowRecovery::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* failing_uri,
                                        GError* error, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  me.failed_ = true;
  return guarded<gboolean>(FALSE, [&] { return me.handle_failure(classify_load_error(error), failing_uri); });
}

gboolean WindowRecovery::on_tls_errors(WebKitWebView* /*view*/, gchar* failing_uri, GTlsCertificate* /*certificate*/,
                                       GTlsCertificateFlags /*errors*/, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  me.failed_ = true;
  // The certificate is never accepted; the page only says why nothing loaded.
  return guarded<gboolean>(FALSE, [&] { return me.handle_failure(LoadFailure::certificate, failing_uri); });
}

bool WindowRecovery::handle_failure(LoadFailure failure, const char* failing_uri) {
  switch (recovery::decide_load_failure(failure, allowed(failing_uri))) {
    case recovery::FailureAction::engine_default:
      return false;
    case recovery::FailureAction::show_offline_page: {
      // A load the user asked for starts the schedule afresh, and so does a
      // network that came back while a try was under way.
      if (!load_automatic_ || std::exchange(network_back_, false)) schedule_.reset();
      const auto wait = schedule_.next();
      show(OwnPage::offline, failing_uri, wait);
      arm_retry(wait);
      return true;
    }
    case recovery::FailureAction::show_insecure_page:
      stop_retrying();
      show(OwnPage::insecure, failing_uri);
      return true;
  }
  return false;
}

void WindowRecovery::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (me.own_pages_asked_ > 0) {
        --me.own_pages_asked_;
        me.load_ = LoadKind::own_page;
      } else {
        me.load_ = LoadKind::page;
        me.load_automatic_ = std::exchange(me.next_load_automatic_, false);
      }
      me.committed_ = false;
      me.failed_ = false;
      break;
    case WEBKIT_LOAD_COMMITTED:
      me.committed_ = true;
      break;
    case WEBKIT_LOAD_FINISHED:
      // A page of the application's own came: whatever it says (an HTTP
      // error page too), the server was reached.
      if (me.load_ == LoadKind::page && me.committed_ && !me.failed_) {
        me.schedule_.reset();
        me.stop_retrying();
      }
      break;
    default:
      break;
  }
}

void WindowRecovery::on_network_changed(GNetworkMonitor* /*monitor*/, gboolean available, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  if (available == FALSE || !me.retrying_) return;
  if (me.retry_source_ == 0) {
    me.network_back_ = true;  // a try is under way: should it fail, the next one comes soon
    return;
  }
  guarded<int>(0, [&] {
    // The network the last tries failed on is gone: try now, and should it
    // still fail, try again soon.
    me.stop_retry();
    me.schedule_.reset();
    me.load_again();
    return 0;
  });
}

gboolean WindowRecovery::on_retry_due(gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  me.retry_source_ = 0;
  guarded<int>(0, [&] {
    me.load_again();
    return 0;
  });
  return G_SOURCE_REMOVE;
}

}  // namespace velmora::shell::gtk
