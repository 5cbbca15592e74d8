// How a GTK window heals itself: it turns the engine's reports of a lost web
// process and of page loads, and the system's network state, into the events
// of the shared recovery controller (shell/recovery_controller.hpp) and
// carries its actions out on the web view.
#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include "shell/rules/own_page.hpp"
#include "shell/rules/recovery.hpp"
#include "shell/rules/recovery_controller.hpp"

namespace velmora::shell::gtk {

class WebviewWindow;

// What a failed load's error means to the rules: the engine reports the
// network library's own errors (resolver, socket, TLS, HTTP session) next to
// its own.
[[nodiscard]] recovery::LoadFailure classify_load_error(const GError* error) noexcept;

// What a lost web process means to the rules.
[[nodiscard]] recovery::ProcessLoss classify_termination(WebKitWebProcessTerminationReason reason) noexcept;

// One window's recovery: its controller, the retry timer it arms and which
// loads are pages of its own. Lives exactly as long as the window's web view; its
// destructor disconnects every signal and removes every source, so no
// callback ever reaches a window that is gone.
class WindowRecovery {
 public:
  // Made once the window's navigation handlers are connected, so that their
  // load-failed rules (loads the shell cancelled itself) answer first.
  WindowRecovery(WebviewWindow& window, std::string start_href, std::string product);
  ~WindowRecovery();
  WindowRecovery(const WindowRecovery&) = delete;
  WindowRecovery& operator=(const WindowRecovery&) = delete;

 private:
  // Which kind of main-frame load is under way.
  enum class LoadKind : unsigned char { none, page, own_page };

  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) noexcept;
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri, GError* error,
                                 gpointer self) noexcept;
  static gboolean on_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self) noexcept;
  static gboolean on_retry_due(gpointer self) noexcept;

  // The address a recovery or a retry loads (shell/recovery.hpp's reload_target).
  [[nodiscard]] std::string target_address() const;
  [[nodiscard]] bool allowed(const char* uri) const;
  // Hands an event to the controller and carries its actions out; a page of
  // ours shows under `address`, loads go to target_address(). Says whether a
  // page of ours took the engine's place.
  bool handle(const recovery::Event& event, const std::string& address = {});
  void carry_out(const recovery::Actions& actions, const std::string& address);
  // Loads the address anew without a key pressed.
  void load(const std::string& address);
  void show(OwnPage page, const std::string& address, recovery::Clock::duration next_retry = {});
  void stop_timer() noexcept;

  WebviewWindow* window_;
  WebKitWebView* view_;
  GNetworkMonitor* monitor_;  // the process-wide default; never released
  std::string start_href_;
  std::string product_;
  recovery::Controller controller_;
  guint retry_source_ = 0;
  // The page loads of our own the view has yet to start (load_alternate_html).
  unsigned own_pages_asked_ = 0;
  LoadKind load_ = LoadKind::none;
  // The next load is one the window starts by itself.
  bool next_load_automatic_ = false;
};

}  // namespace velmora::shell::gtk
