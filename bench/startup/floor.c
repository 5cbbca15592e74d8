/* The floor of the start-up benchmark: what any program that shows a page in
 * a GTK window with WebKitGTK pays at least. One window, one web view with the
 * engine's default context and profile, the start URL loaded: no menu, no
 * policies, no icon, no profile of its own, no application object. The window
 * has the client's inner size so that both draw the same number of pixels.
 * The URL is the client's, fixed at build time like the client's.
 *
 * `bench_floor --sandbox` turns the engine's web-process sandbox on (bubblewrap
 * and its D-Bus proxy), as the client always does: the two floors give the
 * sandbox's own cost, which the client cannot show since it has no switch.
 *
 * With VELMORA_TRACE naming a file it notes the same start-up marks as the
 * client (shell/trace.hpp), so the benchmark can set the two side by side. */
#define _POSIX_C_SOURCE 200809L  /* clock_gettime, O_CLOEXEC */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int trace_file = -1;

static void trace_mark(const char *name) {
  if (trace_file < 0) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  int length = snprintf(line, sizeof line, "%s %lld\n", name, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  if (length > 0 && (size_t)length < sizeof line && write(trace_file, line, (size_t)length) < 0) trace_file = -1;
}

static gboolean on_loop_ready(gpointer unused) {
  (void)unused;
  trace_mark("loop");
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  const char *trace = getenv("VELMORA_TRACE");
  if (trace != NULL && *trace != '\0') trace_file = open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  trace_mark("main");
  if (!gtk_init_check(NULL, NULL)) return EXIT_FAILURE;
  trace_mark("toolkit");
  if (argc > 1 && strcmp(argv[1], "--sandbox") == 0) {
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  trace_mark("load-started");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), FLOOR_URL);
  gtk_widget_show_all(window);
  trace_mark("window");
  if (trace_file >= 0) g_idle_add(on_loop_ready, NULL);
  gtk_main();
  return EXIT_SUCCESS;
}
