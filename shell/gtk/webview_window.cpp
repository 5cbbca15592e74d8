#include "shell/gtk/webview_window.hpp"

#include <optional>
#include <utility>

#include "shell/gtk/accessibility.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/drop_guard.hpp"
#include "shell/gtk/fullscreen.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/menu_bar.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/new_window.hpp"
#include "shell/gtk/page_guard.hpp"
#include "shell/gtk/permissions.hpp"
#include "shell/gtk/zoom.hpp"
#include "shell/rules/backend.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/rules/own_page.hpp"
#include "shell/rules/refusal.hpp"
#include "shell/rules/window_fit.hpp"
#include "shell/trace.hpp"

namespace velmora::shell::gtk {

namespace {

// "Inspect Element" exists only with developer extras on; it is taken out
// all the same, so that no path leads to the inspector. The items that open
// new windows stay: they reach the new-window policy (new_window.cpp), and
// no window opens.
bool is_removed_context_action(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT;
}

gboolean on_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* /*hit*/, gpointer /*self*/) noexcept {
  GList* doomed = nullptr;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    if (is_removed_context_action(webkit_context_menu_item_get_stock_action(entry))) {
      doomed = g_list_prepend(doomed, entry);
    }
  }
  for (GList* item = doomed; item != nullptr; item = item->next) {
    webkit_context_menu_remove(menu, static_cast<WebKitContextMenuItem*>(item->data));
  }
  g_list_free(doomed);
  return FALSE;  // show what is left
}

// HTTP authentication as shell.hpp decides it; client certificates (and
// their PINs), the system's matters, stay with the engine.
gboolean on_authenticate(WebKitWebView* /*view*/, WebKitAuthenticationRequest* request, gpointer self) noexcept {
  const WebKitAuthenticationScheme scheme = webkit_authentication_request_get_scheme(request);
  if (scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED ||
      scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED) {
    return FALSE;
  }
  const Challenger challenger =
      webkit_authentication_request_is_for_proxy(request) ? Challenger::proxy : Challenger::server;
  const AuthenticationAnswer answer = answer_or_refuse<RequestKind::authentication>([&] {
    std::optional<url::Url> asking;
    if (challenger == Challenger::server) {
      const BoxedPtr<WebKitSecurityOrigin, webkit_security_origin_unref> origin(
          webkit_authentication_request_get_security_origin(request));
      if (origin) {
        const GCharPtr text(webkit_security_origin_to_string(origin.get()));
        asking = parse_engine_url(text.get());
      }
    }
    return answer_authentication(challenger, asking, static_cast<WebviewWindow*>(self)->navigation_handler());
  });
  if (answer == AuthenticationAnswer::engine_prompt) return FALSE;
  webkit_authentication_request_cancel(request);
  return TRUE;
}

// The work area (the screen less panels) of the monitor `window` is on, or
// of the primary one before it is shown; empty when the display has none.
ScreenRect work_area(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkWindow* shown = gtk_widget_get_window(window);
  GdkMonitor* monitor = shown != nullptr ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return ScreenRect{area.x, area.y, area.width, area.height};
}

// The inner size asked for and the menu bar's height, for fitting the
// window again once its frame is known.
struct Fitting {
  double width;
  double height;
  int menu_height;
};

// The window manager's frame is known only once the window is on the
// screen: a window that does not fit with it is made smaller, and a window
// that lies partly outside the work area, cut or not, is moved in.
gboolean on_first_map(GtkWidget* window, GdkEvent* /*event*/, gpointer data) noexcept {
  const Fitting asked = *static_cast<const Fitting*>(data);  // the handler and its data go now
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(&on_first_map), data);
  GdkWindow* shown = gtk_widget_get_window(window);
  if (shown == nullptr) return FALSE;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(shown, &frame);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  const ScreenRect work = work_area(window);
  const WindowFit fit = fit_window(asked.width, asked.height, 1.0, frame.width - width,
                                   frame.height - height + asked.menu_height, work);
  ScreenRect outer{frame.x, frame.y, frame.width, frame.height};
  if (fit.cut) {
    gtk_window_resize(GTK_WINDOW(window), fit.inner_width, fit.inner_height + asked.menu_height);
    outer.width = fit.inner_width + frame.width - width;
    outer.height = fit.inner_height + asked.menu_height + frame.height - height;
  }
  const ScreenRect placed = keep_inside(outer, work);
  if (placed != outer) gtk_window_move(GTK_WINDOW(window), placed.x, placed.y);
  return FALSE;
}

}  // namespace

WebviewWindow::WebviewWindow(Application& app, WebviewWindowBuilder& description)
    : app_(&app),
      label_(description.label()),
      navigation_(std::move(description.navigation_handler())),
      new_window_(std::move(description.new_window_handler())),
      permission_(std::move(description.permission_handler())),
      download_(std::move(description.download_handler())),
      menu_event_(std::move(description.menu_event_handler())) {}

Result<std::unique_ptr<WebviewWindow>> WebviewWindow::create(Application& app,
                                                                   WebviewWindowBuilder&& description) {
  std::unique_ptr<WebviewWindow> self(new WebviewWindow(app, description));

  const GObjectPtr<WebKitSettings> settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), description.devtools_enabled() ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  prepare_settings_for_page_guard(settings.get());

  // The web view is created floating and owned by the window it is packed into.
  self->view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "settings", settings.get(), nullptr));
  if (self->view_ == nullptr) return fail("the web engine could not create a web view");
  // The view holds the window's promises before it is asked for anything:
  // every answer to the page and the engine's recovery are connected first.
  // Then the start URL goes to the engine at once, so that its processes
  // start and the request is on its way while the toolkit builds the menu
  // and the window (about a tenth of a second). The engine answers only
  // from the main loop, which runs after all of this.
  self->confinement_ = std::make_unique<PageConfinement>(*self);
  g_signal_connect(self->view_, "context-menu", G_CALLBACK(on_context_menu), self.get());
  g_signal_connect(self->view_, "authenticate", G_CALLBACK(on_authenticate), self.get());
  connect_navigation(*self);
  connect_new_window(*self);
  connect_permissions(*self);
  connect_drop_guard(self->view_, description.drag_drop_handler());
  self->recovery_ = std::make_unique<WindowRecovery>(*self, description.start().url.href(),
                                                     own_page_product(description.title(), description.start().url));
  trace_mark("load-started");
  webkit_web_view_load_uri(self->view_, description.start().url.href().c_str());

  self->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(self->window_), description.title().value_or("").c_str());
  self->accelerators_ = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(self->window_), self->accelerators_);
  g_object_unref(self->accelerators_);  // the window keeps it

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  int menu_height = 0;
  GtkWidget* menu_bar = nullptr;
  if (description.menu()) {
    Application* owner = &app;
    const std::string label = self->label_;
    // The menu outlives nothing: it is destroyed with the window. It reaches
    // the window through the application, by label, so it never calls into
    // a window object that is gone.
    menu_bar = build_menu_bar(*description.menu(), self->accelerators_,
                                         [owner, label](const std::string& item_id) {
                                           auto* window = static_cast<WebviewWindow*>(owner->get_webview_window(label));
                                           if (window != nullptr) window->deliver_menu_event(item_id);
                                         });
    fire_accelerators_once(self->window_, *description.menu());
    gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar);
    gtk_widget_get_preferred_height(menu_bar, nullptr, &menu_height);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(self->view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(self->window_), box);

  // The size asked for is the web view's area; the menu bar comes on top of it.
  const auto size = description.inner_size_or_default();
  // Where it does not fit the work area, the menu bar is all that is known
  // around it yet; the frame is counted once the window is shown.
  const WindowFit fit = fit_window(size.width, size.height, 1.0, 0, menu_height, work_area(self->window_));
  gtk_window_set_default_size(GTK_WINDOW(self->window_), fit.inner_width, fit.inner_height + menu_height);
  g_signal_connect_data(self->window_, "map-event", G_CALLBACK(on_first_map),
                        new Fitting{size.width, size.height, menu_height},
                        [](gpointer data, GClosure*) { delete static_cast<Fitting*>(data); }, GConnectFlags{});

  connect_fullscreen(self->window_, self->view_, menu_bar);
  connect_zoom(self->window_, self->view_);
  connect_accessibility(self->window_, self->view_, menu_bar, app.context().config.product_name);
  g_signal_connect(self->window_, "destroy", G_CALLBACK(on_destroy), self.get());

  gtk_widget_show_all(self->window_);
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
  return self;
}

WebviewWindow::~WebviewWindow() {
  recovery_.reset();
  confinement_.reset();
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

App& WebviewWindow::app() noexcept { return *app_; }

Result<url::Url> WebviewWindow::url() { return shown_url(webkit_web_view_get_uri(view_)); }

Result<void> WebviewWindow::reload() {
  webkit_web_view_reload(view_);
  return {};
}

Result<void> WebviewWindow::navigate(url::Url target) {
  webkit_web_view_load_uri(view_, target.href().c_str());
  return {};
}

void WebviewWindow::deliver_menu_event(const std::string& item_id) {
  if (menu_event_) menu_event_(*this, MenuEvent{item_id});
}

void WebviewWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) noexcept {
  auto* window = static_cast<WebviewWindow*>(self);
  window->recovery_.reset();
  window->confinement_.reset();
  // GTK is destroying the widgets already: the object must not destroy them again.
  g_signal_handlers_disconnect_by_data(window->window_, window);
  g_signal_handlers_disconnect_by_data(window->view_, window);
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->app_->forget(window);
}

}  // namespace velmora::shell::gtk
