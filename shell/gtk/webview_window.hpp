// One native window holding a menu bar and a web view, with the request
// policies of its description attached to the web view's signals.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/page_confinement.hpp"
#include "shell/gtk/recovery.hpp"
#include "shell/shell.hpp"

namespace velmora::shell::gtk {

class Application;

class WebviewWindow final : public shell::WebviewWindow {
 public:
  // Makes the window from the description, starts loading its start URL and
  // shows it.
  [[nodiscard]] static Result<std::unique_ptr<WebviewWindow>> create(Application& app,
                                                                       WebviewWindowBuilder&& description);
  ~WebviewWindow() override;
  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;

  App& app() noexcept override;
  std::string_view label() const noexcept override { return label_; }
  Result<url::Url> url() override;
  Result<void> reload() override;
  Result<void> navigate(url::Url target) override;

  [[nodiscard]] WebKitWebView* view() const noexcept { return view_; }
  [[nodiscard]] Application& shell_app() const noexcept { return *app_; }
  [[nodiscard]] WebviewHandle handle() const noexcept { return WebviewHandle{view_}; }

  // The description's handlers, as the signal handlers reach them; each may
  // be empty when the description installed none.
  NavigationHandler& navigation_handler() noexcept { return navigation_; }
  NewWindowHandler& new_window_handler() noexcept { return new_window_; }
  PermissionHandler& permission_handler() noexcept { return permission_; }
  const DownloadHandler& download_handler() const noexcept { return download_; }
  MainFrameTracker& main_frame() noexcept { return main_frame_; }
  PageConfinement& page_confinement() noexcept { return *confinement_; }

 private:
  WebviewWindow(Application& app, WebviewWindowBuilder& description);
  void deliver_menu_event(const std::string& item_id);
  static void on_destroy(GtkWidget* widget, gpointer self) noexcept;

  Application* app_;
  std::string label_;
  GtkWidget* window_ = nullptr;  // owned by GTK's list of toplevels
  WebKitWebView* view_ = nullptr;
  GtkAccelGroup* accelerators_ = nullptr;
  NavigationHandler navigation_;
  NewWindowHandler new_window_;
  PermissionHandler permission_;
  DownloadHandler download_;
  MenuEventHandler menu_event_;
  MainFrameTracker main_frame_;
  // Released before the web view is: they hold signals on it.
  std::unique_ptr<PageConfinement> confinement_;
  std::unique_ptr<WindowRecovery> recovery_;
};

}  // namespace velmora::shell::gtk
