// The page's web process runs confined: the engine starts it under
// bubblewrap, in user, mount, PID, network and IPC namespaces of its own with
// a seccomp filter, seeing only the system's libraries and data, the page
// guard's folder and the profile; its D-Bus traffic goes through
// xdg-dbus-proxy. The network process stays outside, as the engine has it.
//
// Where the confinement cannot start (no user namespaces, bubblewrap or the
// proxy missing) WebKitGTK 2.50 does not fall back to an unconfined process:
// it ends the whole program with a fatal log message (SIGTRAP), telling the
// user nothing. So the program asks first, before any web process exists and
// again before it starts one anew, and says itself why it cannot go on.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace velmora::shell::gtk {

// Why a confined web process cannot start here.
struct ConfinementFailure {
  std::string reason;  // a Russian sentence fragment for the user
  std::string detail;  // what the system or bubblewrap said, as it said it
};

// Turns the web-process sandbox on for `context`; it must come before the
// context's first web process.
void confine_web_processes(WebKitWebContext* context);

// Tries the confinement the engine will use: the proxy is there and
// bubblewrap can make its namespaces (it runs /bin/true in them). The try
// runs beside the caller from start() until result(), so that the start-up
// does not wait for it while the toolkit and the profile get ready.
class ConfinementProbe {
 public:
  [[nodiscard]] static ConfinementProbe start();
  ~ConfinementProbe();
  ConfinementProbe(ConfinementProbe&& other) noexcept;
  ConfinementProbe(const ConfinementProbe&) = delete;
  ConfinementProbe& operator=(const ConfinementProbe&) = delete;
  ConfinementProbe& operator=(ConfinementProbe&&) = delete;

  // Waits for the try: nullopt when a confined web process can start. Once only.
  [[nodiscard]] std::optional<ConfinementFailure> result();

 private:
  ConfinementProbe() = default;
  std::optional<ConfinementFailure> failed_;  // known before anything ran
  GPid pid_ = 0;
  int error_output_ = -1;  // bubblewrap's standard error
};

// The same, waited for at once.
[[nodiscard]] std::optional<ConfinementFailure> confinement_unavailable();

// The report for the start-failure line on standard error (English, as the
// other start failures).
[[nodiscard]] std::string describe(const ConfinementFailure& failure);

// Tells the user, in a modal dialog over `parent` (or alone when null), that
// the page's protected process cannot be started and why; returns once it is
// dismissed.
void show_confinement_failure(GtkWindow* parent, const ConfinementFailure& failure);

}  // namespace velmora::shell::gtk
