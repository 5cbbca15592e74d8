// What the programs that run the GTK backend on the real engine share: a
// private home, a local HTTP server, the shell's run, and the steps of a
// scenario run one at a time from the event loop.
#pragma once

#include <glib.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// One step: act (none for a step that only waits), then wait until `done`
// holds or the step's time is up; `verify`, when there is one, checks what
// the step left behind.
struct Step {
  std::string name;
  std::function<void()> act;
  std::function<bool()> done;
  std::function<void()> verify = {};
};

// Runs its steps in order from a timeout of the event loop, which must keep
// turning meanwhile for the engine. Each step's outcome goes to `check`;
// `before_act` (optional) runs before every act, and `finish` once the last
// step is over.
struct StepRunner {
  std::vector<Step> steps;
  gint64 limit_us = 0;  // a hang guard per step, not a speed requirement
  std::function<void(bool, const std::string&)> check;
  std::function<void()> before_act;
  std::function<void()> finish;

  void start() { g_timeout_add(50, &StepRunner::on_tick, this); }

 private:
  std::size_t current_ = 0;
  gint64 started_ = 0;
  bool acted_ = false;

  static gboolean on_tick(gpointer self) { return static_cast<StepRunner*>(self)->tick(); }

  gboolean tick() {
    if (current_ == steps.size()) {
      finish();
      return G_SOURCE_REMOVE;
    }
    Step& step = steps[current_];
    const gint64 now = g_get_monotonic_time();
    if (!acted_) {
      if (before_act) before_act();
      started_ = now;
      acted_ = true;
      if (step.act) step.act();
      return G_SOURCE_CONTINUE;
    }
    const bool done = step.done();
    if (!done && now - started_ < limit_us) return G_SOURCE_CONTINUE;
    check(done, "step: " + step.name);
    if (step.verify) step.verify();
    ++current_;
    acted_ = false;
    return G_SOURCE_CONTINUE;
  }
};

}  // namespace velmora::tests
