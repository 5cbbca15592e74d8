#include "shell/gtk/recovery.hpp"

#include <chrono>
#include <utility>

#include "shell/gtk/application.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/confinement.hpp"
#include "shell/gtk/webview_window.hpp"
#include "shell/rules/backend.hpp"
#include "shell/rules/engine_url.hpp"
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
  (void)controller_.handle(recovery::Event::of(recovery::Event::Kind::window_closing), recovery::Clock::now());
  stop_timer();
  g_signal_handlers_disconnect_by_data(view_, this);
  if (monitor_ != nullptr) g_signal_handlers_disconnect_by_data(monitor_, this);
}

bool WindowRecovery::allowed(const char* uri) const {
  auto parsed = parse_engine_url(uri);
  return parsed && navigation_allowed(window_->navigation_handler(), *parsed);
}

std::string WindowRecovery::target_address() const {
  const gchar* last = webkit_web_view_get_uri(view_);
  const bool has_last = last != nullptr && *last != '\0';
  return recovery::reload_target(has_last, has_last && allowed(last)) == recovery::ReloadTarget::last_address
             ? std::string(last)
             : start_href_;
}

bool WindowRecovery::handle(const recovery::Event& event, const std::string& address) {
  const recovery::Actions actions = controller_.handle(event, recovery::Clock::now());
  carry_out(actions, address);
  return actions.contains(recovery::Action::Kind::show_page);
}

void WindowRecovery::carry_out(const recovery::Actions& actions, const std::string& address) {
  using Kind = recovery::Action::Kind;
  for (const recovery::Action& action : actions) {
    switch (action.kind) {
      case Kind::show_page:
        show(action.page, address, action.wait);
        break;
      case Kind::load_target:
        load(target_address());
        break;
      case Kind::reload:
        next_load_automatic_ = true;
        webkit_web_view_reload(view_);
        break;
      case Kind::renew_web_view:
      case Kind::renew_environment:
        // The view outlives its web process, and the next load starts a new
        // one; the engine reports no loss that would need more.
        break;
      case Kind::arm_timer:
        stop_timer();
        retry_source_ =
            g_timeout_add(static_cast<guint>(std::chrono::milliseconds(action.wait).count()), on_retry_due, this);
        break;
      case Kind::stop:
        stop_timer();
        break;
    }
  }
}

void WindowRecovery::load(const std::string& address) {
  next_load_automatic_ = true;
  // A new load, not a reload: the engine reloads a page of ours shown in a
  // failed load's place as that page itself, and a reload during a load
  // under way may repeat the page before it.
  webkit_web_view_load_uri(view_, address.c_str());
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

void WindowRecovery::stop_timer() noexcept {
  if (retry_source_ != 0) g_source_remove(std::exchange(retry_source_, 0));
}

void WindowRecovery::on_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                   gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  guarded<int>(0, [&] {
    using Kind = recovery::Action::Kind;
    const gchar* last = webkit_web_view_get_uri(me.view_);
    const bool has_last = last != nullptr && *last != '\0';
    const auto target = recovery::reload_target(has_last, has_last && me.allowed(last));
    // The view itself outlives its web process here: only the page is lost.
    const recovery::Actions actions =
        me.controller_.handle(recovery::Event::lost(classify_termination(reason), target), recovery::Clock::now());
    // Whatever comes next starts a web process (our own pages too), which the
    // engine would refuse by ending the program where its confinement cannot
    // start any more.
    if (actions.contains(Kind::show_page) || actions.contains(Kind::load_target) || actions.contains(Kind::reload)) {
      if (const auto unconfined = confinement_unavailable()) {
        (void)me.controller_.handle(recovery::Event::of(recovery::Event::Kind::window_closing), recovery::Clock::now());
        me.stop_timer();
        me.window_->shell_app().end_unconfined(std::move(*unconfined));
        return 0;
      }
    }
    me.carry_out(actions, me.target_address());
    return 0;
  });
}

gboolean WindowRecovery::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* failing_uri,
                                        GError* error, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  const LoadFailure failure = classify_load_error(error);
  return guarded<gboolean>(FALSE, [&] {
    return me.handle(recovery::Event::failed(failure, me.allowed(failing_uri)),
                     failing_uri != nullptr ? failing_uri : "");
  });
}

gboolean WindowRecovery::on_tls_errors(WebKitWebView* /*view*/, gchar* failing_uri, GTlsCertificate* /*certificate*/,
                                       GTlsCertificateFlags /*errors*/, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  // The certificate is never accepted; the page only says why nothing loaded.
  return guarded<gboolean>(FALSE, [&] {
    return me.handle(recovery::Event::failed(LoadFailure::certificate, me.allowed(failing_uri)),
                     failing_uri != nullptr ? failing_uri : "");
  });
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
        // A load the window did not start while a page of ours shows is the
        // user's retry (F5, the page's button), already under way.
        if (!std::exchange(me.next_load_automatic_, false) && me.controller_.owns_reload()) {
          guarded<int>(0, [&] {
            (void)me.handle(recovery::Event::retry(true));
            return 0;
          });
        }
      }
      break;
    case WEBKIT_LOAD_COMMITTED:
      // A page of the application's own came: whatever it says (an HTTP
      // error page too), the server was reached. Known at once, so that a
      // network that comes back meanwhile does not replace a try that has
      // its answer already.
      if (me.load_ == LoadKind::page) {
        guarded<int>(0, [&] {
          (void)me.handle(recovery::Event::of(recovery::Event::Kind::load_succeeded));
          return 0;
        });
      }
      break;
    default:
      break;
  }
}

void WindowRecovery::on_network_changed(GNetworkMonitor* /*monitor*/, gboolean available, gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  if (available == FALSE) return;
  guarded<int>(0, [&] {
    (void)me.handle(recovery::Event::of(recovery::Event::Kind::network_back));
    return 0;
  });
}

gboolean WindowRecovery::on_retry_due(gpointer self) noexcept {
  auto& me = *static_cast<WindowRecovery*>(self);
  me.retry_source_ = 0;
  guarded<int>(0, [&] {
    (void)me.handle(recovery::Event::of(recovery::Event::Kind::timer_fired));
    return 0;
  });
  return G_SOURCE_REMOVE;
}

}  // namespace velmora::shell::gtk
