// The running application on GTK: owns the profile (one web context for all
// windows) and the web-view windows, and builds windows from descriptions.
// It lives as long as the toolkit's event loop, which ends with its last
// window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/gtk/confinement.hpp"
#include "shell/gtk/profile.hpp"
#include "shell/gtk/webview_window.hpp"
#include "shell/shell.hpp"
#include "shell/rules/window_registry.hpp"

namespace velmora::shell::gtk {

class Application final : public App {
 public:
  Application(AppContext context, Profile profile);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  shell::WebviewWindow* get_webview_window(std::string_view label) override;
  Result<shell::WebviewWindow*> build_window(WebviewWindowBuilder&& description) override;

  [[nodiscard]] WebKitWebContext* web_context() const noexcept { return profile_.context.get(); }
  [[nodiscard]] const AppContext& context() const noexcept { return context_; }

  // The window showing this web view, or null.
  [[nodiscard]] WebviewWindow* window_of(WebKitWebView* view) noexcept;
  // Called when the native window is gone: the window object is released,
  // and with the last window the event loop ends.
  void forget(WebviewWindow* window) noexcept;
  // Ends the event loop (run.cpp) once the current event has been handled.
  static void quit() noexcept;
  [[nodiscard]] bool has_windows() const noexcept { return !windows_.empty(); }

  // A page process is to be started anew and its confinement cannot start
  // (confinement.hpp): says so on standard error and, once the engine's
  // signal has returned, in a dialog, then ends the event loop; nothing
  // loads meanwhile.
  void end_unconfined(ConfinementFailure failure);
  [[nodiscard]] bool ended_unconfined() const noexcept { return ended_unconfined_; }

 private:
  AppContext context_;
  Profile profile_;
  WindowRegistry<WebviewWindow> windows_;
  bool dictionaries_loaded_ = false;
  bool ended_unconfined_ = false;
  ConfinementFailure unconfined_;
  guint unconfined_source_ = 0;

  static gboolean on_unconfined(gpointer self) noexcept;
  static gboolean on_spelling_wanted(WebKitWebView* view, WebKitUserMessage* message, gpointer self) noexcept;
};

}  // namespace velmora::shell::gtk
