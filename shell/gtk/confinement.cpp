/*
 * Finds out whether bubblewrap can make its namespaces by really running it on /bin/true, and
 * words the answer for the user and for standard error. A probe carries either a failure found
 * before anything ran, or a child together with the read end of its error pipe. result() turns
 * that child into a verdict, and the destructor cleans up after a child whose result was not asked
 * for.
 */
#include "shell/gtk/confinement.hpp"

#include "shell/gtk/start_failure.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

namespace velmora::shell::gtk {

namespace {

// Where Debian's engine looks for them (fixed when the engine is built); the
// package depends on both.
constexpr const char* bwrap_path = "/usr/bin/bwrap";
constexpr const char* dbus_proxy_path = "/usr/bin/xdg-dbus-proxy";

// Drops only trailing newlines and spaces: "denied \n" becomes "denied". Text made of nothing else
// becomes empty, which result() treats as nothing said.
std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

void confine_web_processes(WebKitWebContext* context) { webkit_web_context_set_sandbox_enabled(context, TRUE); }

ConfinementProbe ConfinementProbe::start() {
  ConfinementProbe probe;
  if (access(dbus_proxy_path, X_OK) != 0) {
    probe.failed_ = ConfinementFailure{
        "не установлен или не запускается посредник D-Bus xdg-dbus-proxy (пакет xdg-dbus-proxy)",
        std::string(dbus_proxy_path) + ": " + g_strerror(errno)};
    return probe;
  }
  // The namespaces the engine's sandbox asks bubblewrap for; an ordinary
  // user's bubblewrap needs a user namespace to make any of them.
  std::array<const char*, 9> argv{bwrap_path, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/",
                                  "--",       "/bin/true",     nullptr};
  // Descriptors left open: GLib then starts the child with posix_spawn
  // instead of a fork that copies this process's mappings first. It runs
  // before the toolkit opens anything, when every descriptor the process has
  // is the standard three or close-on-exec, and the child runs /bin/true.
  GError* error = nullptr;
  // GLib must leave the child unreaped, because result() or the destructor collects it with
  // waitpid. The probe owns the read end of the error pipe from here on.
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                            G_SPAWN_CLOEXEC_PIPES | G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
                                nullptr, nullptr, &probe.pid_, nullptr, nullptr, &probe.error_output_, &error)) {
    // Zero stands for no child: result() then hands back failed_ and the destructor does not wait.
    probe.pid_ = 0;
    probe.failed_ = ConfinementFailure{
        "не установлена или не запускается программа изоляции bubblewrap (пакет bubblewrap)",
        error != nullptr ? error->message : bwrap_path};
    g_clear_error(&error);
  }
  return probe;
}

// The source is left with process 0 and descriptor -1, so its destructor neither closes the pipe
// nor waits for the child a second time.
ConfinementProbe::ConfinementProbe(ConfinementProbe&& other) noexcept
    : failed_(std::move(other.failed_)),
      pid_(std::exchange(other.pid_, 0)),
      error_output_(std::exchange(other.error_output_, -1)) {}

ConfinementProbe::~ConfinementProbe() {
  // Closed before the wait: a child still writing then gets an error instead of blocking on a full
  // pipe, which would keep waitpid from returning.
  if (error_output_ >= 0) close(error_output_);
  if (pid_ != 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::optional<ConfinementFailure> ConfinementProbe::result() {
  // Both early ends of start() leave pid_ at 0, so there is no pipe to read and no child to wait
  // for.
  if (failed_ || pid_ == 0) return std::move(failed_);
  std::string said;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t got = read(error_output_, chunk.data(), chunk.size());
    if (got > 0) {
      // Output past the limit is still read, only not kept, so that the child never blocks on a
      // full pipe. A size of 4095 still takes one more chunk, which bounds the text at 4607 bytes.
      if (said.size() < 4096) said.append(chunk.data(), static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  // Both members are emptied as they are used up, or the destructor would close and wait again on
  // numbers that may by then belong to something else.
  close(std::exchange(error_output_, -1));
  const GPid child = std::exchange(pid_, 0);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  GError* error = nullptr;
  // Only exit code 0 counts as success; another code or death by a signal fills `error`. A failed
  // wait leaves it null, hence the fixed text below.
  if (waited >= 0 && g_spawn_check_wait_status(status, &error)) return std::nullopt;
  std::string detail = trimmed(said);
  if (detail.empty()) detail = error != nullptr ? error->message : "bubblewrap could not be waited for";
  g_clear_error(&error);
  return ConfinementFailure{
      "система не разрешает программе изоляции bubblewrap создать отдельные пространства имён "
      "(user namespaces запрещены или ограничены)",
      detail};
}

std::optional<ConfinementFailure> confinement_unavailable() { return ConfinementProbe::start().result(); }

std::string describe(const ConfinementFailure& failure) {
  return "the page's confined web process cannot be started, and the page is never shown unconfined: " +
         failure.detail;
}

void show_confinement_failure(GtkWindow* parent, const ConfinementFailure& failure) {
  show_error_dialog(parent, "Velmora: защищённый процесс не запущен", "Не удалось запустить защищённый процесс страницы",
                    "Velmora открывает страницы только в изолированном процессе, а запустить его нельзя: " +
                        failure.reason +
                        ".\n\nБез изоляции страница открыта не будет. Обратитесь к администратору компьютера.\n\n"
                        "Подробности: " +
                        failure.detail);
}

}  // namespace velmora::shell::gtk
