#include "shell/gtk/gtk_app.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "shell/gtk/downloads.hpp"

namespace velmora::shell::gtk {

GtkShellApp::GtkShellApp(GtkApplication* application, AppContext context, Profile profile, EngineWarmup warmup)
    : application_(application), context_(std::move(context)), profile_(std::move(profile)), warmup_(std::move(warmup)) {
  connect_downloads(*this, profile_.context.get());
}

GtkShellApp::~GtkShellApp() {
  g_signal_handlers_disconnect_by_data(profile_.context.get(), this);
  // Windows first: their web views belong to the profile's context.
  windows_.clear();
}

WebviewWindow* GtkShellApp::get_webview_window(std::string_view label) {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const auto& window) { return window->label() == label; });
  return found == windows_.end() ? nullptr : found->get();
}

Result<WebviewWindow*> GtkShellApp::build_window(WebviewWindowBuilder&& description) {
  if (get_webview_window(description.label()) != nullptr) {
    return fail("a window labelled \"" + description.label() + "\" exists already");
  }
  auto window = GtkWebviewWindow::create(*this, std::move(description));
  if (!window) return std::unexpected(window.error());
  windows_.push_back(std::move(*window));
  return windows_.back().get();
}

GtkWebviewWindow* GtkShellApp::window_of(WebKitWebView* view) noexcept {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const auto& window) { return window->view() == view; });
  return found == windows_.end() ? nullptr : found->get();
}

void GtkShellApp::forget(GtkWebviewWindow* window) noexcept {
  std::erase_if(windows_, [&](const auto& owned) { return owned.get() == window; });
}

}  // namespace velmora::shell::gtk
