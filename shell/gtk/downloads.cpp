#include "shell/gtk/downloads.hpp"

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "shell/gtk/application.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/object_data.hpp"
#include "shell/rules/download_destination.hpp"
#include "shell/rules/engine_url.hpp"
#include "shell/rules/refusal.hpp"

namespace velmora::shell::gtk {

namespace {

// What the shell remembers about one download between its start and its end.
struct DownloadWatch {
  DownloadHandler policy;  // shared: the download may outlive its window
  WebviewHandle view;
  std::optional<url::Url> url;  // absent when the engine's URL does not parse
  bool refused = false;         // never started, so no end is reported
  bool failed = false;
  bool reported = false;        // its end was reported already
};

constexpr ObjectDataKey<DownloadWatch> download_watch_key{"velmora-download-watch"};

DownloadWatch* watch_of(WebKitDownload* download) { return object_data(download, download_watch_key); }

std::optional<std::filesystem::path> path_of_uri(const gchar* uri) {
  if (uri == nullptr) return std::nullopt;
  const GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
  if (!path) return std::nullopt;
  return std::filesystem::path(path.get());
}

void refuse(WebKitDownload* download, DownloadWatch& watch) {
  watch.refused = true;
  webkit_download_cancel(download);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_filename, gpointer /*unused*/) noexcept {
  DownloadWatch* watch = watch_of(download);
  if (watch == nullptr) return FALSE;
  // No memory for the destination, or a policy that throws: the download is
  // refused (refusal.hpp), never left to the engine's own destination.
  GCharPtr uri;
  const DownloadVerdict verdict = answer_or_refuse<RequestKind::download>([&] {
    std::filesystem::path destination =
        proposed_destination(suggested_filename != nullptr ? suggested_filename : "");
    if (ask_download_start(watch->url, watch->policy, watch->view, destination) == DownloadVerdict::refuse) {
      return DownloadVerdict::refuse;
    }
    std::error_code ignored;
    std::filesystem::create_directories(destination.parent_path(), ignored);
    uri.reset(g_filename_to_uri(destination.c_str(), nullptr, nullptr));
    return uri ? DownloadVerdict::save : DownloadVerdict::refuse;
  });
  if (verdict == DownloadVerdict::refuse) {
    refuse(download, *watch);
  } else {
    webkit_download_set_destination(download, uri.get());
  }
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* /*error*/, gpointer /*unused*/) noexcept {
  if (DownloadWatch* watch = watch_of(download)) watch->failed = true;
}

// The engine emits `failed` before `finished` for a download that did not
// complete, so by now the outcome is known; one notice is given either way.
void on_finished(WebKitDownload* download, gpointer /*unused*/) noexcept {
  DownloadWatch* watch = watch_of(download);
  if (watch == nullptr || watch->refused || watch->reported) return;
  guarded<int>(0, [&] {
    std::optional<std::filesystem::path> saved;
    if (!watch->failed) saved = path_of_uri(webkit_download_get_destination(download));
    (void)notify_download_end(watch->url, watch->policy, watch->view, std::move(saved));
    return 0;
  });
  // Reported once, even if the engine were to repeat itself.
  watch->reported = true;
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer app) noexcept {
  const bool watched = guarded<bool>(false, [&] {
    WebKitWebView* view = webkit_download_get_web_view(download);
    WebviewWindow* window = view != nullptr ? static_cast<Application*>(app)->window_of(view) : nullptr;
    if (window == nullptr || !window->download_handler() || !*window->download_handler()) return false;

    auto watch = std::make_unique<DownloadWatch>(window->download_handler(), window->handle());
    watch->url = parse_engine_url(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    give_to_object(download, download_watch_key, std::move(watch));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
    return true;
  });
  // Left alone, the engine would save the file where it likes: a download
  // that no window's policy can decide about is refused.
  if (!watched) webkit_download_cancel(download);
}

}  // namespace

std::filesystem::path proposed_destination(std::string_view suggested_name) {
  const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const std::filesystem::path folder =
      download_folder(configured != nullptr ? configured : "", std::filesystem::path(g_get_home_dir()));
  return free_destination(folder, std::filesystem::path(safe_download_name(suggested_name)), [](const std::filesystem::path& candidate) {
    std::error_code error;
    // Free only when known not to be there: a name that cannot be looked at counts as taken.
    return std::filesystem::symlink_status(candidate, error).type() != std::filesystem::file_type::not_found;
  });
}

void connect_downloads(Application& app, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace velmora::shell::gtk
