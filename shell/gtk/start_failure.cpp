#include "shell/gtk/start_failure.hpp"

namespace velmora::shell::gtk {

void show_error_dialog(GtkWindow* parent, const char* title, const char* what, const std::string& details) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", what);
  // Our own label: the toolkit's stock one follows the locale, the text above does not.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Закрыть", GTK_RESPONSE_CLOSE);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", details.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void show_start_failure(const Error& error) noexcept {
  try {
    const std::string reason =
        error.user_reason.empty() ? std::string("не удалось подготовить окно программы.") : error.user_reason;
    show_error_dialog(nullptr, "Velmora: ошибка запуска", "Не удалось запустить Velmora",
                      "Причина: " + reason +
                          "\n\nЗапустите Velmora снова. Если ошибка повторится, обратитесь к администратору "
                          "компьютера.\n\nПодробности: " +
                          error.description);
  } catch (...) {
    // Out of memory for the text: the start fails all the same, with its report.
  }
}

}  // namespace velmora::shell::gtk
