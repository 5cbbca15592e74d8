// Holds one window's page to a web process that said, from inside, that it
// runs confined (web_process/process_confinement.hpp). The engine decides
// how to start its web processes from more than the program's own call:
// whatever it decided, a process whose report is missing or says
// "unconfined" shows no page, and the client ends as when its confinement
// cannot start. Each new web process (after a loss) must say it again.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora::shell::gtk {

class WebviewWindow;

class PageConfinement {
 public:
  explicit PageConfinement(WebviewWindow& window);
  ~PageConfinement();
  PageConfinement(const PageConfinement&) = delete;
  PageConfinement& operator=(const PageConfinement&) = delete;

  // Whether the page's current web process reported itself confined.
  [[nodiscard]] bool confirmed() const noexcept { return confirmed_; }
  // The page is about to be shown by a process that never reported: its
  // page guard did not load. Ends the client.
  void end_unreported() noexcept;

 private:
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self) noexcept;
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;

  WebviewWindow* window_;
  WebKitWebView* view_;
  bool confirmed_ = false;
};

}  // namespace velmora::shell::gtk
