/*
 * Owns the profile and the list of windows: a new window joins the list only after its label is
 * accepted and its creation succeeds, and lookups by label or by view search that same list.
 */
#include "shell/gtk/gtk_app.hpp"

#include <utility>

#include "shell/gtk/downloads.hpp"

namespace velmora::shell::gtk {

GtkShellApp::GtkShellApp(GtkApplication* application, AppContext context, Profile profile, EngineWarmup warmup)
    : application_(application), context_(std::move(context)), profile_(std::move(profile)), warmup_(std::move(warmup)) {
  connect_downloads(*this, profile_.context.get());
}

GtkShellApp::~GtkShellApp() {
  // Drops the context's handlers that carry this object as data; the context is reference-counted
  // and could outlive it, leaving them a dangling pointer.
  g_signal_handlers_disconnect_by_data(profile_.context.get(), this);
  // Windows first: their web views belong to the profile's context.
  windows_.clear();
}

WebviewWindow* GtkShellApp::get_webview_window(std::string_view label) { return windows_.find(label); }

Result<WebviewWindow*> GtkShellApp::build_window(WebviewWindowBuilder&& description) {
  // Checked before create, so a refused label builds no window.
  if (auto label_free = windows_.check_label(description.label()); !label_free) {
    return std::unexpected(label_free.error());
  }
  auto window = GtkWebviewWindow::create(*this, std::move(description));
  if (!window) return std::unexpected(window.error());
  return windows_.add(std::move(*window));
}

GtkWebviewWindow* GtkShellApp::window_of(WebKitWebView* view) noexcept {
  return windows_.find_if([&](const GtkWebviewWindow& window) { return window.view() == view; });
}

void GtkShellApp::forget(GtkWebviewWindow* window) noexcept { windows_.remove(window); }

}  // namespace velmora::shell::gtk
