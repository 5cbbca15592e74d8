/* The floor of the start-up benchmark: what any program that shows a page in
 * a GTK window with WebKitGTK pays at least. One window, one web view with the
 * engine's default context and profile, the start URL loaded: no menu, no
 * policies, no icon, no profile of its own, no application object. The window
 * has the client's inner size so that both draw the same number of pixels.
 * The URL is the client's, fixed at build time like the client's.
 *
 * `bench_floor --sandbox` turns the engine's web-process sandbox on (bubblewrap
 * and its D-Bus proxy), as the client always does: the two floors give the
 * sandbox's own cost, which the client cannot show since it has no switch. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (!gtk_init_check(NULL, NULL)) return EXIT_FAILURE;
  if (argc > 1 && strcmp(argv[1], "--sandbox") == 0) {
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), FLOOR_URL);
  gtk_widget_show_all(window);
  gtk_main();
  return EXIT_SUCCESS;
}
