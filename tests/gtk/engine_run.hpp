// What the programs that run the GTK backend on the real engine share: a
// private home, a local HTTP server, and the shell's run.
#pragma once

#include <glib.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "shell/shell.hpp"

namespace velmora::tests {

// A private home for the run: the profile, the cache and the download folder
// all land in it, and nothing of the user's is touched. Empty on failure.
inline std::filesystem::path make_private_home() {
  gchar* dir = g_dir_make_tmp("velmora-gtk-test-XXXXXX", nullptr);
  if (dir == nullptr) return {};
  std::filesystem::path home(dir);
  g_free(dir);
  g_setenv("HOME", home.c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", (home / "data").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (home / "cache").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (home / "config").c_str(), TRUE);
  return home;
}

// An HTTP server on a free port of 127.0.0.1 that answers every path with
// `serve`; its port, or 0 when it could not start (the reason is printed).
inline guint start_local_server(SoupServerCallback serve) {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "cannot start the local server: %s\n", error->message);
    g_error_free(error);
    return 0;
  }
  GSList* uris = soup_server_get_uris(server);
  const auto port = static_cast<guint>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;  // the server runs as long as the program
}

// A private home, the server and the shell running `setup`: the program's
// status, which is the shell's once its windows close, or a failure when
// any of them could not start.
inline int run_with_local_server(SoupServerCallback serve, guint& port, shell::AppContext context,
                                 shell::Result<void> (*setup)(shell::App&)) {
  if (make_private_home().empty()) {
    std::fprintf(stderr, "cannot make a private home folder\n");
    return EXIT_FAILURE;
  }
  port = start_local_server(serve);
  if (port == 0) return EXIT_FAILURE;
  auto result = shell::run(shell::Builder::create().setup(setup), std::move(context));
  // run() comes back only when the shell could not start.
  std::fprintf(stderr, "could not start the shell: %s\n", result ? "" : result.error().description.c_str());
  return EXIT_FAILURE;
}

}  // namespace velmora::tests
