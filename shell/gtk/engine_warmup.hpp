// Readies the engine for the first window while GTK and the setup hook are
// still preparing it: the web process is started and initialised, the
// application host's name is looked up and a connection to it is opened.
// Nothing is shown and nothing is requested from the host; the first window's
// web view takes the warmed process over and finds the connection waiting.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "url/url.hpp"

namespace velmora::shell::gtk {

class EngineWarmup {
 public:
  EngineWarmup() = default;

  // Called as soon as the profile's web context exists. `app_origin` is the
  // application's own URL from the configuration record; a URL without a
  // network host gets the web process started and nothing else.
  [[nodiscard]] static EngineWarmup start(WebKitWebContext* context, const url::Url& app_origin);

  // The view whose web process the first window's web view should share
  // ("related-view"), or null once released or when nothing was warmed.
  [[nodiscard]] WebKitWebView* view() const noexcept { return view_.get(); }

  // Drops the hidden view once a window's web view has taken its process
  // over; the process lives on with that view.
  void release() noexcept { view_.reset(); }

 private:
  GObjectPtr<WebKitWebView> view_;
};

}  // namespace velmora::shell::gtk
