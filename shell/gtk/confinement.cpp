#include "shell/gtk/confinement.hpp"

#include <unistd.h>

#include <array>
#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"

namespace velmora::shell::gtk {

namespace {

// Where Debian's engine looks for them (fixed when the engine is built); the
// package depends on both.
constexpr const char* bwrap_path = "/usr/bin/bwrap";
constexpr const char* dbus_proxy_path = "/usr/bin/xdg-dbus-proxy";

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

void confine_web_processes(WebKitWebContext* context) { webkit_web_context_set_sandbox_enabled(context, TRUE); }

std::optional<ConfinementFailure> confinement_unavailable() {
  if (access(dbus_proxy_path, X_OK) != 0) {
    return ConfinementFailure{"не установлен или не запускается посредник D-Bus xdg-dbus-proxy (пакет xdg-dbus-proxy)",
                              std::string(dbus_proxy_path) + ": " + g_strerror(errno)};
  }
  // The namespaces the engine's sandbox asks bubblewrap for; an ordinary
  // user's bubblewrap needs a user namespace to make any of them.
  std::array<const char*, 9> argv{bwrap_path, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/",
                                  "--",       "/bin/true",     nullptr};
  gchar* error_output = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                        G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &error_output,
                                        &status, &error);
  const GCharPtr said(error_output);
  if (!spawned) {
    ConfinementFailure failure{"не установлена или не запускается программа изоляции bubblewrap (пакет bubblewrap)",
                               error != nullptr ? error->message : bwrap_path};
    g_clear_error(&error);
    return failure;
  }
  if (!g_spawn_check_wait_status(status, &error)) {
    std::string detail = trimmed(said ? said.get() : "");
    if (detail.empty()) detail = error->message;
    g_clear_error(&error);
    return ConfinementFailure{
        "система не разрешает программе изоляции bubblewrap создать отдельные пространства имён "
        "(user namespaces запрещены или ограничены)",
        detail};
  }
  return std::nullopt;
}

std::string describe(const ConfinementFailure& failure) {
  return "the page's confined web process cannot be started, and the page is never shown unconfined: " +
         failure.detail;
}

void show_confinement_failure(GtkWindow* parent, const ConfinementFailure& failure) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                             "Не удалось запустить защищённый процесс страницы");
  // Our own label: the toolkit's stock one follows the locale, the text above does not.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Закрыть", GTK_RESPONSE_CLOSE);
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "Velmora открывает страницы только в изолированном процессе, а запустить его нельзя: %s.\n\n"
      "Без изоляции страница открыта не будет. Обратитесь к администратору компьютера.\n\n"
      "Подробности: %s",
      failure.reason.c_str(), failure.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Velmora: защищённый процесс не запущен");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace velmora::shell::gtk
