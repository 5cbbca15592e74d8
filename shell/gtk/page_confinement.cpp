/*
 * Keeps one flag per window, telling whether the page's current web process has reported itself
 * confined, and ends the client when a page would be shown without that. The process's own message
 * sets or clears the flag, losing the process clears it, and a load's commit checks it. The report
 * therefore has to arrive before the first commit.
 */
#include "shell/gtk/page_confinement.hpp"

#include <string>
#include <string_view>

#include "shell/gtk/application.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/page_guard.hpp"
#include "shell/gtk/web_process/process_confinement.hpp"
#include "shell/gtk/web_process/protocol.hpp"
#include "shell/gtk/webview_window.hpp"

namespace velmora::shell::gtk {

namespace {

using page_guard::ProcessConfinement;

// Zero is tested first, so ids 0 and 0 give "unknown" instead of passing for a match; 7 and 7 give
// "the client's own", 7 and 8 "its own".
std::string shared_or_own(std::uint64_t page, std::uint64_t client) {
  if (page == 0) return "unknown";
  return page == client ? "the client's own" : "its own";
}

ConfinementFailure unconfined_failure(const ProcessConfinement& page, const ProcessConfinement& client) {
  return ConfinementFailure{
      "процесс страницы запущен без изоляции: без фильтра seccomp или в пространствах имён самой программы "
      "(возможно, изоляцию отключает переменная окружения или среда, из которой запущена Velmora)",
      "the page's web process runs unconfined: seccomp mode " + std::to_string(page.seccomp_mode) +
          ", user namespace " + shared_or_own(page.user_namespace, client.user_namespace) + ", mount namespace " +
          shared_or_own(page.mount_namespace, client.mount_namespace)};
}

}  // namespace

PageConfinement::PageConfinement(WebviewWindow& window) : window_(&window), view_(window.view()) {
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_message), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

// The handlers hold a bare pointer to this object, so they are removed by that pointer before it
// dangles; the view must still exist here.
PageConfinement::~PageConfinement() { g_signal_handlers_disconnect_by_data(view_, this); }

void PageConfinement::end_unreported() noexcept {
  guarded<int>(0, [&] {
    webkit_web_view_stop_loading(view_);
    window_->shell_app().end_unconfined(ConfinementFailure{
        "модуль защиты страницы не загрузился в процесс страницы (переустановите Velmora)",
        "the page guard module did not report from the page's web process: it is missing or cannot be loaded"});
    return 0;
  });
}

gboolean PageConfinement::on_message(WebKitWebView* /*view*/, WebKitUserMessage* message, gpointer self) noexcept {
  // FALSE leaves messages of other names to the view's other handlers.
  if (std::string_view(page_guard::confinement_message) != webkit_user_message_get_name(message)) return FALSE;
  auto& me = *static_cast<PageConfinement*>(self);
  const ProcessConfinement page = page_guard::from_variant(webkit_user_message_get_parameters(message));
  const ProcessConfinement& client = client_confinement();
  // Confinement is judged against the client's own state, since a namespace id alone does not show
  // whether it is shared.
  if (page_guard::confined_apart(page, client)) {
    me.confirmed_ = true;
    return TRUE;
  }
  // A later bad report overrides an earlier good one from the same process.
  me.confirmed_ = false;
  guarded<int>(0, [&] {
    webkit_web_view_stop_loading(me.view_);
    me.window_->shell_app().end_unconfined(unconfined_failure(page, client));
    return 0;
  });
  return TRUE;
}

void PageConfinement::on_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason /*reason*/,
                                    gpointer self) noexcept {
  // Without this, a replacement process would inherit the lost one's confirmation and could show a
  // page before reporting.
  static_cast<PageConfinement*>(self)->confirmed_ = false;
}

// Our own pages (recovery) are shown without a response to decide on: the
// commit is the last moment to hold a page back.
void PageConfinement::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
  auto& me = *static_cast<PageConfinement*>(self);
  if (event == WEBKIT_LOAD_COMMITTED && !me.confirmed_) me.end_unreported();
}

}  // namespace velmora::shell::gtk
