#include "shell/gtk/application.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/spelling.hpp"
#include "shell/gtk/web_process/protocol.hpp"

namespace velmora::shell::gtk {

Application::Application(AppContext context, Profile profile)
    : context_(std::move(context)), profile_(std::move(profile)) {
  connect_downloads(*this, profile_.context.get());
  start_spell_checking(profile_.context.get());
}

Application::~Application() {
  if (unconfined_source_ != 0) g_source_remove(unconfined_source_);
  g_signal_handlers_disconnect_by_data(profile_.context.get(), this);
  // Windows first: their web views belong to the profile's context.
  windows_.clear();
}

shell::WebviewWindow* Application::get_webview_window(std::string_view label) { return windows_.find(label); }

Result<shell::WebviewWindow*> Application::build_window(WebviewWindowBuilder&& description) {
  if (auto label_free = windows_.check_label(description.label()); !label_free) {
    return std::unexpected(label_free.error());
  }
  auto window = WebviewWindow::create(*this, std::move(description));
  if (!window) return std::unexpected(window.error());
  g_signal_connect((*window)->view(), "user-message-received", G_CALLBACK(on_spelling_wanted), this);
  return windows_.add(std::move(*window));
}

// The message comes from the page's process and is taken as no more than a
// wish: whatever it carries, it can only have the dictionaries loaded, once.
// Loading them takes the UI thread about 0.2 s, at the first click into a
// field, before the first word is finished.
gboolean Application::on_spelling_wanted(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer self) noexcept {
  if (std::string_view(page_guard::spelling_wanted_message) != webkit_user_message_get_name(message)) return FALSE;
  auto& app = *static_cast<Application*>(self);
  if (app.dictionaries_loaded_) return TRUE;
  app.dictionaries_loaded_ = true;
  guarded<int>(0, [&] {
    load_spelling_dictionaries(app.profile_.context.get());
    return 0;
  });
  return TRUE;
}

WebviewWindow* Application::window_of(WebKitWebView* view) noexcept {
  return windows_.find_if([&](const WebviewWindow& window) { return window.view() == view; });
}

void Application::forget(WebviewWindow* window) noexcept {
  windows_.remove(window);
  if (windows_.empty()) quit();
}

void Application::quit() noexcept {
  if (gtk_main_level() > 0) gtk_main_quit();
}

void Application::end_unconfined(ConfinementFailure failure) {
  if (ended_unconfined_) return;
  ended_unconfined_ = true;
  std::fputs(("Velmora stopped: " + describe(failure) + "\n").c_str(), stderr);
  unconfined_ = std::move(failure);
  // The dialog's own loop must not run inside the engine's signal.
  unconfined_source_ = g_idle_add(on_unconfined, this);
}

gboolean Application::on_unconfined(gpointer self) noexcept {
  auto& app = *static_cast<Application*>(self);
  app.unconfined_source_ = 0;
  guarded<int>(0, [&] {
    show_confinement_failure(nullptr, app.unconfined_);
    return 0;
  });
  quit();
  return G_SOURCE_REMOVE;
}

}  // namespace velmora::shell::gtk
