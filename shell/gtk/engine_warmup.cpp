#include "shell/gtk/engine_warmup.hpp"

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/page_guard.hpp"

namespace velmora::shell::gtk {

EngineWarmup EngineWarmup::start(WebKitWebContext* context, const url::Url& app_origin) {
  EngineWarmup warmup;
  const bool networked = (app_origin.scheme == "https" || app_origin.scheme == "http") && !app_origin.host.empty();
  // The network process starts with the lookup, so the two run side by side
  // with the web process starting below.
  if (networked) webkit_web_context_prefetch_dns(context, app_origin.host.c_str());

  // The web process starts with a view's first load, not with the view. A
  // hidden view loading an empty local document starts it now; the window's
  // view, created related to this one, then runs in the same, initialised
  // process. Its settings are the ones the window's view gets from the page
  // guard, so the process is prepared the same way.
  const GObjectPtr<WebKitSettings> settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  prepare_settings_for_page_guard(settings.get());
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(), nullptr));
  if (view == nullptr) return warmup;
  warmup.view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));

  // The document asks the engine to open a connection to the application's
  // origin (name lookup, TCP and TLS handshakes; no request is sent), which
  // the window's first load then reuses.
  std::string document = "<!doctype html>";
  if (networked) {
    const GCharPtr href(g_markup_escape_text(app_origin.href().c_str(), -1));
    document += std::string("<link rel=\"preconnect\" href=\"") + href.get() + "\">";
  }
  webkit_web_view_load_html(warmup.view_.get(), document.c_str(), "about:blank");
  return warmup;
}

}  // namespace velmora::shell::gtk
