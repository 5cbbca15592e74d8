/* The floor of the start-up benchmark: what any program that shows a page in
 * a GTK window with WebKitGTK pays at least. One window, one web view with the
 * engine's default context and profile, the start URL loaded: no menu, no
 * policies, no icon, no profile of its own, no application object. The window
 * has the client's inner size so that both draw the same number of pixels.
 * The URL is the client's, fixed at build time like the client's. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdlib.h>

int main(void) {
  if (!gtk_init_check(NULL, NULL)) return EXIT_FAILURE;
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
