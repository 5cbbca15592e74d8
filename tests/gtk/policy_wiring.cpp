// Runs the real GTK backend on the real WebKitGTK engine with recording
// policies and checks that each kind of engine request reaches its policy:
// navigations (including redirect hops), new-window requests (and what an
// allowed one opens), permission
// requests and queries, and downloads (requested, finished with a path,
// finished without one). The engine refuses some of these by itself when no
// handler is installed, so what a user sees cannot prove the wiring; the
// counts here do.
//
// A local HTTP server (libsoup) plays two origins on one port: 127.0.0.1 is
// the application, localhost a foreign site. The program needs a display
// (CTest runs it under xvfb-run) and nothing else; it ends with status 0
// when every check passed.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gtk/frame_scope.hpp"
#include "shell/gtk/webview_window.hpp"
#include "shell/shell.hpp"
#include "tests/gtk/engine_run.hpp"

namespace {

using velmora::shell::DownloadNotice;
using velmora::shell::NewWindowAnswer;
using velmora::shell::PermissionAnswer;
using velmora::shell::PermissionKind;

constexpr const char* app_host = "127.0.0.1";
constexpr const char* foreign_host = "localhost";
// Served for /file.txt and compared byte for byte with the file the engine saved.
constexpr const char* download_body = "velmora download body\n";
// How long one step may take before it counts as failed (a hang guard, not a
// speed requirement: the steps take well under a second each).
constexpr int step_limit_ms = 20000;

// One notice given to the download policy. A finished notice with an empty path is how a failed
// download shows.
struct DownloadRecord {
  DownloadNotice::Kind kind;
  std::string url;
  std::optional<std::filesystem::path> path;
};

// Everything the policies were asked and everything the server was asked.
struct Recorder {
  std::vector<std::string> navigations;
  std::vector<std::string> new_windows;
  std::vector<PermissionKind> permissions;
  std::vector<DownloadRecord> downloads;
  std::vector<std::string> requests;  // "host path?query"
  // Filled by check(). One entry is enough for finish() to end the program with a failure status.
  std::vector<std::string> failures;
  // Zero until the local server runs; main hands this field to run_with_local_server. URLs are
  // therefore put together at run time through origin() and cannot be constants.
  guint port = 0;
};
// Shared by the server callback, the policies and the steps. The policies and the server only
// append to it; the steps and finish() read it to decide what happened.
Recorder recorder;

// Ends without a slash, so callers append a path that begins with one.
std::string origin(const char* host) { return std::string("http://") + host + ":" + std::to_string(recorder.port); }

// Compares the whole text, so the argument must be spelled as href() writes it, with scheme, host,
// port and path.
bool asked_navigation(const std::string& url) {
  for (const auto& seen : recorder.navigations)
    if (seen == url) return true;
  return false;
}

// Matches only at the start of a recorded "host path?query" entry. A short prefix therefore covers
// a family of paths: " /popup" after the host counts /popup-link, /popup-script and /popup-ctrl
// alike, and " /beat" counts every beat whatever its number.
std::size_t count_requests(const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& seen : recorder.requests)
    if (seen.rfind(prefix, 0) == 0) ++n;
  return n;
}

bool asked_permission(PermissionKind kind) {
  for (const auto seen : recorder.permissions)
    if (seen == kind) return true;
  return false;
}

// A failed check is recorded and printed but stops nothing, so one run reports all failures. The
// step runner reports through this function too.
void check(bool condition, const std::string& what) {
  if (!condition) recorder.failures.push_back(what);
  std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
}

// ---- The stand-in server -------------------------------------------------------

constexpr const char* start_page = R"(<!doctype html><html><body>
<h1>start</h1>
<iframe id="frame" src="FOREIGN/frame"></iframe>
<a id="away" href="FOREIGN/away">away</a>
<a id="blank" href="APP/popup-link" target="_blank">new window</a>
<a id="allowed-blank" href="APP/allowed-link" target="_blank">allowed new window</a>
<style>.at { position: fixed; left: 0; width: 200px; height: 20px; display: block; background: #eee; }</style>
<a id="ctrl" class="at" style="top: 500px" href="APP/popup-ctrl">refused with Ctrl</a>
<a id="allowed-ctrl" class="at" style="top: 530px" href="APP/allowed-ctrl">allowed with Ctrl</a>
<a id="allowed-middle" class="at" style="top: 560px" href="APP/allowed-middle">allowed with the middle button</a>
<form id="form" action="FOREIGN/form-target" method="post"><input name="q" value="1"></form>
<script>
let beats = 0;
setInterval(() => fetch('/beat?n=' + (++beats)), 150);
function report(name, value) { fetch('/report?' + name + '=' + encodeURIComponent(value)); }
</script>
</body></html>)";

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: an empty one matches everywhere and the loop
// would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void respond(SoupServerMessage* msg, guint status, const char* type, const std::string& body) {
  soup_server_message_set_status(msg, status, nullptr);
  // The body is copied because the caller's string may be a temporary that is gone before libsoup
  // sends the response.
  soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// A download whose body ends long before its announced length: the
// connection is taken over and closed half-way.
void respond_broken(SoupServerMessage* msg) {
  // From here on libsoup no longer answers this message. The caller owns the stream, which is why
  // the response head is written by hand and the stream is released at the end.
  GIOStream* stream = soup_server_message_steal_connection(msg);
  // Announces 1000000 bytes but carries only the 7 of "partial". The announced length lets the
  // engine tell the closed connection from a normal end of the body.
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
      "Content-Disposition: attachment; filename=\"broken.bin\"\r\nContent-Length: 1000000\r\n\r\npartial";
  GOutputStream* out = g_io_stream_get_output_stream(stream);
  g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
  g_output_stream_flush(out, nullptr, nullptr);
  g_io_stream_close(stream, nullptr, nullptr);
  g_object_unref(stream);
}

// Answers both origins. Which one was meant shows only in the Host header, so that is recorded
// together with the path.
void serve(SoupServer* /*server*/, SoupServerMessage* msg, const char* path, GHashTable* /*query*/,
           gpointer /*data*/) {
  const char* host_header = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Host");
  std::string host = host_header != nullptr ? host_header : "";
  // Cuts off the port: "localhost:8080" becomes "localhost". Without a colon find() returns npos
  // and the whole text stays; a missing header leaves the host empty.
  host = host.substr(0, host.find(':'));
  GUri* uri = soup_server_message_get_uri(msg);
  const char* query = g_uri_get_query(uri);
  // Recorded before the path is looked at, so every request counts, including those that end in a
  // redirect or a broken body. The query pointer is null when the URL has none.
  recorder.requests.push_back(host + " " + path + (query != nullptr ? std::string("?") + query : ""));
  const std::string p = path;

  if (p == "/start") {
    // Works on a copy, since the template has to keep its FOREIGN and APP markers for the next
    // request.
    std::string page = start_page;
    replace_all(page, "FOREIGN", origin(foreign_host));
    replace_all(page, "APP", origin(app_host));
    respond(msg, SOUP_STATUS_OK, "text/html", page);
  } else if (p == "/redirect-out") {
    // The redirect itself comes from the application's origin and is allowed. Only its target is
    // foreign, so a request for /landing would mean that the engine followed the hop against the
    // policy.
    soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, (origin(foreign_host) + "/landing").c_str());
  } else if (p == "/file.txt") {
    // The attachment disposition makes the engine download the text; as plain text alone it would
    // be displayed.
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "Content-Disposition",
                                "attachment; filename=\"file.txt\"");
    respond(msg, SOUP_STATUS_OK, "text/plain", download_body);
  } else if (p == "/broken") {
    respond_broken(msg);
  } else {
    // Every other path succeeds with a small page. A request that should have been refused would
    // thus be answered and counted, and the beats, reports, frame and allowed windows need no
    // handling of their own.
    respond(msg, SOUP_STATUS_OK, "text/html", "<!doctype html><p>" + p + "</p>");
  }
}

// ---- The recording policies ------------------------------------------------------

velmora::shell::Result<void> setup(velmora::shell::App& app);

// All three parts must match. The foreign origin shares scheme and port with the application, so
// the host alone tells them apart.
bool is_app(const velmora::url::Url& url) {
  return url.scheme == "http" && url.host == app_host && url.port == recorder.port;
}

// Builds the one window of the program with a recording policy for each kind of request. Each
// policy notes what it was asked before it answers, so refused requests are on record too.
velmora::shell::WebviewWindowBuilder describe(velmora::shell::App& app, velmora::url::Url start) {
  velmora::shell::WebviewWindowBuilder window(app, "main", velmora::shell::ExternalUrl{std::move(start)});
  // Developer tools and the size are left unset: their meaning is checked.
  window.title("policy wiring")
      .on_navigation([](const velmora::url::Url& url) {
        // Has to come before the throw below: the step for /policy-fails waits until this URL is
        // on record.
        recorder.navigations.push_back(url.href());
        // A policy with no memory left: the navigation must be refused, not
        // left to the engine.
        if (url.path == "/policy-fails") throw std::bad_alloc();
        return is_app(url);
      })
      .on_new_window([](velmora::url::Url url, velmora::shell::WindowFeatures) {
        recorder.new_windows.push_back(url.href());
        // The program never answers allow; its meaning is checked here.
        return url.path.rfind("/allowed-", 0) == 0 ? NewWindowAnswer::allow() : NewWindowAnswer::deny();
      })
      .on_permission([](velmora::shell::WebviewHandle, PermissionKind kind) {
        // Requests and permission queries both arrive here. The query step relies on that when it
        // expects exactly one entry before any request was made.
        recorder.permissions.push_back(kind);
        return PermissionAnswer::deny;
      })
      .on_download(std::make_shared<std::function<bool(velmora::shell::WebviewHandle, DownloadNotice)>>(
          [](velmora::shell::WebviewHandle, DownloadNotice notice) {
            recorder.downloads.push_back({notice.kind, notice.url.href(), notice.path});
            // A finished notice is a report, so its answer is simply true. A requested one is
            // allowed for the application's origin only; a blob: URL fails is_app by its scheme,
            // even when the page that made it belongs to the application.
            return notice.kind == DownloadNotice::Kind::finished || is_app(notice.url);
          }))
      .disable_drag_drop_handler();
  return window;
}

// ---- The scenario ------------------------------------------------------------------

using velmora::tests::Step;

// State of the running scenario. The window is set in setup() before the runner starts, and the
// helpers below use it without a null check.
struct Scenario {
  velmora::tests::StepRunner runner;
  velmora::shell::gtk::WebviewWindow* window = nullptr;
  // The number of beats the server had seen just before the current step's action, stored by the
  // before_act hook.
  std::size_t beats_at_act = 0;
};
Scenario scenario;

// Each script runs in a block of its own: the page's global scope is shared
// between evaluations, and a second `const a` would not compile.
void run_script(const std::string& script) {
  const std::string block = "{" + script + "}";
  // The length of -1 means the script is null-terminated. No callback is given, so results and
  // script errors are dropped; a step sees its effect only through the policies, the server's
  // records or the open windows.
  webkit_web_view_evaluate_javascript(scenario.window->view(), block.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Clicks the web view at (x, y) as the user would, through GTK's event path:
// the engine ignores the modifier keys of clicks a script makes.
void click_view(double x, double y, guint button, GdkModifierType held) {
  GtkWidget* view = GTK_WIDGET(scenario.window->view());
  // The GDK window that receives the event. For a widget without a window of its own this is the
  // parent's, hence the shift of the coordinates below.
  GdkWindow* target = gtk_widget_get_window(view);
  // With no window of its own, the view's top left corner lies at its allocation inside the
  // parent's window. For a view placed at (0, 30), a click at (10, 510) must be sent to (10, 540).
  if (!gtk_widget_get_has_window(view)) {
    GtkAllocation at;
    gtk_widget_get_allocation(view, &at);
    x += at.x;
    y += at.y;
  }
  // An event made by gdk_event_new names no device, so the seat's pointer is attached to it below
  // as for a real click.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view)));
  // The engine takes a press followed by a release at the same place as a click; one of them alone
  // follows no link.
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops the event's reference to its window, so each event needs a reference of
    // its own.
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    event->button.state = held;
    gdk_event_set_device(event, pointer);
    // Delivers the event before returning, so it can be freed right after.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// The page beats while it is alive; two beats after an action mean the page
// that was there before the action is still running.
bool page_alive_since_act() { return count_requests(std::string(app_host) + " /beat") >= scenario.beats_at_act + 2; }

std::size_t count_downloads(DownloadNotice::Kind kind, const std::string& url) {
  std::size_t n = 0;
  for (const auto& d : recorder.downloads)
    if (d.kind == kind && d.url == url) ++n;
  return n;
}

// Returns the first finished notice for the URL, whether the download succeeded or failed; the
// caller must look at the path. The pointer leads into the recorder's vector and is valid only
// until the next notice is appended.
const DownloadRecord* finished_download(const std::string& url) {
  for (const auto& d : recorder.downloads)
    if (d.kind == DownloadNotice::Kind::finished && d.url == url) return &d;
  return nullptr;
}

// An <a download> click is a navigation first: the navigation policy sees a
// blob: URL before any download starts, and refuses it there; an engine that
// started the download would ask the download policy instead.
// A download that no web view of a window started (the context's own): no
// policy can be asked, so nothing may be saved.
struct OrphanDownload {
  // Set by the "finished" signal, which WebKit emits after a failure or a refusal as well. It says
  // that the download is over, not that anything was saved.
  bool ended = false;
};
OrphanDownload orphan;

void start_orphan_download(const std::string& url) {
  // Uses the window's own web context but no web view, so the download runs in the same engine
  // set-up without belonging to a window.
  WebKitDownload* download = webkit_web_context_download_uri(webkit_web_view_get_context(scenario.window->view()), url.c_str());
  // The call above returned a reference that nobody else holds; the handler gives it up once the
  // download is over. The plus sign turns the lambda into the plain function pointer that
  // G_CALLBACK casts.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                     orphan.ended = true;
                     g_object_unref(d);
                   }), nullptr);
}

// Takes error codes instead of exceptions: a root that cannot be opened, or an error on the way,
// ends the walk and the answer is false.
bool file_named_anywhere_under(const std::filesystem::path& root, const std::string& name) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == name) return true;
  }
  return false;
}

// Accepts either policy, because engines differ in which one they ask first. Only the scheme is
// compared, since the rest of a blob: URL is generated by the engine. Finished notices do not
// count: they are no question.
bool blob_asked() {
  for (const auto& url : recorder.navigations)
    if (url.rfind("blob:", 0) == 0) return true;
  for (const auto& d : recorder.downloads)
    if (d.url.rfind("blob:", 0) == 0 && d.kind == DownloadNotice::Kind::requested) return true;
  return false;
}

// Opened in binary mode to get the exact bytes. A file that cannot be opened reads as empty and so
// fails the comparison with the expected body.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The web view of the visible window that is not the program's, if any.
WebKitWebView* engine_window_view() {
  WebKitWebView* found = nullptr;
  // The program's own window, which the loop has to skip because it holds a web view as well.
  GtkWidget* main = gtk_widget_get_toplevel(GTK_WIDGET(scenario.window->view()));
  // The list belongs to the caller but the windows in it do not, so only the list is freed.
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w != nullptr; w = w->next) {
    GtkWidget* window = GTK_WIDGET(w->data);
    if (window == main || !gtk_widget_get_visible(window) || !GTK_IS_BIN(window)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    // With several matches the last one would win. The steps avoid that by closing each engine
    // window before the next one opens.
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) found = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(all);
  return found;
}

// Counts exact matches, so a request put to the policy twice shows as 2 where a plain yes or no
// would hide it.
std::size_t count_new_windows(const std::string& url) {
  std::size_t n = 0;
  for (const auto& seen : recorder.new_windows)
    if (seen == url) ++n;
  return n;
}

bool engine_window_shows(const std::string& url) {
  WebKitWebView* view = engine_window_view();
  const gchar* shown = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  // A missing view leaves `shown` null, so the first test also keeps a null view away from
  // webkit_web_view_is_loading. Waiting for the load to end makes sure that the page can run the
  // closing script of the next step.
  return shown != nullptr && url == shown && !webkit_web_view_is_loading(view);
}

void close_engine_window() {
  if (WebKitWebView* view = engine_window_view()) {
    // Closed by the page and not by destroying the widget, because what the next condition checks
    // is that the window goes when its page closes it.
    webkit_web_view_evaluate_javascript(view, "window.close()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

int visible_toplevels() {
  int n = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w != nullptr; w = w->next) {
    // Popup-type windows, such as menus and tooltips, are left out; they may appear without any
    // new window having been opened.
    if (gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      ++n;
  }
  g_list_free(all);
  return n;
}

// Runs when the steps are over and judges the whole record. Checks that something did not happen
// belong here and not in a step, because a late request would still be counted by now.
void finish() {
  const std::string app = origin(app_host);
  const std::string foreign = origin(foreign_host);
  std::printf("engine reports target frames: %s\n",
              velmora::shell::gtk::engine_reports_frame_scope() ? "yes" : "no (2.50 fallback)");

  const auto icon = velmora::shell::load_default_window_icon();
  // 32 by 32 pixels with four bytes each make 4096 bytes; any other size means that the pixels and
  // the stated dimensions do not fit together.
  check(icon && icon->width == 32 && icon->height == 32 && icon->rgba.size() == 32 * 32 * 4,
        "the default window icon loads from the executable's resource at 32 px");
  // As with the toplevels, the returned list is the caller's to free, while the images in it are
  // not.
  GList* icons = gtk_window_get_default_icon_list();
  check(icons != nullptr, "the configuration record's icon became the default window icon");
  g_list_free(icons);

  WebKitWebView* view = scenario.window->view();
  check(!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)),
        "developer tools left unset are off");
  // Measures the web view and not the window around it, so decorations do not enter into the size.
  check(gtk_widget_get_allocated_width(GTK_WIDGET(view)) == 800 &&
            gtk_widget_get_allocated_height(GTK_WIDGET(view)) == 600,
        "a size left unset gives the web view 800 x 600");

  check(asked_navigation(app + "/start"), "the start URL reached the navigation policy");
  // The frame is foreign and still has to load, exactly once: the navigation policy's refusal of
  // foreign pages must not reach into frames.
  check(count_requests(std::string(foreign_host) + " /frame") == 1, "the cross-origin frame loaded");
  check(asked_navigation(foreign + "/away"), "a link to another origin reached the navigation policy");
  // Being asked is not enough: the pair of checks shows that the policy saw the link and that the
  // refusal came before anything was sent.
  check(count_requests(std::string(foreign_host) + " /away") == 0, "the refused link sent no request");
  check(asked_navigation(app + "/redirect-out"), "the redirecting navigation reached the policy");
  check(asked_navigation(foreign + "/landing"), "its redirect hop reached the policy");
  check(count_requests(std::string(foreign_host) + " /landing") == 0, "the refused redirect hop sent no request");
  check(count_requests(std::string(foreign_host) + " /policy-fails") == 0,
        "the link whose policy failed sent no request");
  check(asked_navigation(foreign + "/form-target"), "a form posting to another origin reached the policy");
  check(count_requests(std::string(foreign_host) + " /unannounced") == 0,
        "a refused navigation the page did not start sent no request");
  check(count_requests(std::string(foreign_host) + " /form-target") == 0, "the refused form sent no request");
  const char* shown = webkit_web_view_get_uri(scenario.window->view());
  // After all the refused navigations above, the view must still name the first page. The
  // downloads must not have replaced it either.
  check(shown != nullptr && std::string(shown) == app + "/start", "the page stayed on the start URL");

  bool link_asked = false;
  bool script_asked = false;
  bool blank_asked = false;
  // Collects over all entries with |=, so the order in which the engine asked does not matter.
  for (const auto& url : recorder.new_windows) {
    link_asked |= url == app + "/popup-link";
    script_asked |= url == app + "/popup-script";
    blank_asked |= url == "about:blank";
  }
  check(link_asked, "a target=_blank link reached the new-window policy");
  check(script_asked, "window.open reached the new-window policy");
  check(blank_asked, "window.open('') was asked about as about:blank");
  // The prefix covers every refused target at once, the link, the script and the Ctrl-click, since
  // all their paths begin with /popup.
  check(count_requests(std::string(app_host) + " /popup") == 0, "no new-window request loaded anything");
  // One path for each way to ask for a window: a script, a target=_blank link, a Ctrl-click and a
  // middle click. Exactly one question and one page load are expected of each, so a window opened
  // twice fails too.
  for (const char* path : {"/allowed-script", "/allowed-link", "/allowed-ctrl", "/allowed-middle"}) {
    check(count_new_windows(app + path) == 1, std::string("the allowed new window ") + path + " was asked about once");
    check(count_requests(std::string(app_host) + " " + path) == 1,
          std::string("the allowed new window ") + path + " loaded its page once");
  }
  check(visible_toplevels() == 1, "exactly one window is open");

  check(asked_permission(PermissionKind::location), "geolocation reached the permission policy");
  check(asked_permission(PermissionKind::notifications), "notifications reached the permission policy");
  check(asked_permission(PermissionKind::camera), "the camera reached the permission policy");
  check(asked_permission(PermissionKind::microphone), "the microphone reached the permission policy");
  // WebKit reports "prompt" for a denied permission until the page has made
  // a request of that kind (a fingerprinting countermeasure of the engine);
  // from then on the policy's answer shows.
  check(count_requests(std::string(app_host) + " /report?query=denied") == 1,
        "navigator.permissions.query reads denied once a request was refused");
  // Printed for information and not checked, since either reading is acceptable before the page
  // has made a request.
  std::printf("a query before any request read: %s\n",
              count_requests(std::string(app_host) + " /report?first=denied") == 1 ? "denied" : "prompt");

  const std::string file = app + "/file.txt";
  check(count_downloads(DownloadNotice::Kind::requested, file) == 1, "a download start reached the policy");
  const DownloadRecord* saved = finished_download(file);
  check(saved != nullptr && saved->path.has_value(), "its end was reported with the saved path");
  // The path is tested before it is dereferenced, because a failed download is reported without
  // one.
  check(saved != nullptr && saved->path && read_file(*saved->path) == download_body, "the saved file is complete");
  check(count_downloads(DownloadNotice::Kind::finished, file) == 1, "the end was reported once");
  bool blob_finished = false;
  // The kind matters here: a requested notice for the blob: URL is fine, a finished one would mean
  // that the refused download had run after all.
  for (const auto& d : recorder.downloads)
    blob_finished |= d.url.rfind("blob:", 0) == 0 && d.kind == DownloadNotice::Kind::finished;
  check(blob_asked(), "a blob: download reached a policy");
  check(!blob_finished, "the refused blob: download brought no end notice");
  const DownloadRecord* broken = finished_download(app + "/broken");
  // Both halves are needed: no notice at all would leave the application waiting, and a notice
  // with a path would present the truncated file as complete.
  check(broken != nullptr && !broken->path.has_value(), "a failed download ended with a notice without a path");
  check(orphan.ended, "a download of no window ended");
  // Searches by name through the whole home directory, because with no window involved there is no
  // reported path to look at.
  check(!file_named_anywhere_under(g_get_home_dir(), "orphan.txt"), "a download of no window saved nothing");
  check(count_downloads(DownloadNotice::Kind::requested, app + "/orphan.txt") == 0,
        "a download of no window reached no window's policy");

  std::fflush(stdout);
  if (!recorder.failures.empty()) {
    std::printf("%zu check(s) failed\n", recorder.failures.size());
    // Leaves at once with a failure status, without going through the shell's normal shutdown,
    // which would end the process with status 0.
    std::exit(EXIT_FAILURE);
  }
  // Closing the only window ends the run loop, and the shell ends the process
  // with status 0.
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(scenario.window->view())));
}

// Each step has a name, an action and a condition that the runner waits for. The order matters:
// the first permission query expects an empty permission record, and the engine-window steps come
// in pairs of opening and closing.
void build_scenario() {
  // The steps run after this function has returned, so their lambdas capture these strings by
  // value.
  const std::string app = origin(app_host);
  const std::string foreign = origin(foreign_host);
  // The first step has no action, because building the window already started its load. Where a
  // refusal is expected, the condition also asks for two more beats: a navigation that went
  // through would replace the page and silence them.
  scenario.runner.steps = {
      {"the start page and its frame load", nullptr,
       [] { return count_requests(std::string(foreign_host) + " /frame") == 1 && page_alive_since_act(); }},
      {"a link to another origin is refused", [] { run_script("document.getElementById('away').click()"); },
       [foreign] { return asked_navigation(foreign + "/away") && page_alive_since_act(); }},
      {"a redirect to another origin is refused", [] { run_script("location.href = '/redirect-out'"); },
       [foreign] { return asked_navigation(foreign + "/landing") && page_alive_since_act(); }},
      {"a link whose policy has no memory left is refused",
       [foreign] { run_script("location.href = '" + foreign + "/policy-fails'"); },
       [foreign] { return asked_navigation(foreign + "/policy-fails") && page_alive_since_act(); }},
      {"a form posting to another origin is refused", [] { run_script("document.getElementById('form').submit()"); },
       [foreign] { return asked_navigation(foreign + "/form-target") && page_alive_since_act(); }},
      {"new-window requests are refused",
       [] {
         // Three requests in one script, for a link, a named target and an empty one. The step
         // waits until the policy has been asked three times, and finish() then looks for each
         // URL.
         run_script("document.getElementById('blank').click(); window.open('/popup-script'); window.open('');");
       },
       [] { return recorder.new_windows.size() >= 3; }},
      // An allowed answer: the engine's own window, showing the target, gone
      // when its page closes it.
      {"window.open under an allowed answer opens a window of its own",
       [] { run_script("window.open('/allowed-script')"); },
       [app] { return visible_toplevels() == 2 && engine_window_shows(app + "/allowed-script"); }},
      {"the allowed window closes with its page", [] { close_engine_window(); },
       [] { return visible_toplevels() == 1; }},
      {"a target=_blank link under an allowed answer opens a window of its own",
       [] { run_script("document.getElementById('allowed-blank').click()"); },
       [app] { return visible_toplevels() == 2 && engine_window_shows(app + "/allowed-link"); }},
      {"the second allowed window closes with its page", [] { close_engine_window(); },
       [] { return visible_toplevels() == 1; }},
      // A Ctrl-click or a middle click on a link asks for a new window too.
      {"a Ctrl-click on a link under a refusing answer opens nothing",
       [] { click_view(10, 510, GDK_BUTTON_PRIMARY, GDK_CONTROL_MASK); },
       [app] { return count_new_windows(app + "/popup-ctrl") == 1 && page_alive_since_act(); }},
      {"a Ctrl-click on a link under an allowed answer opens a window of its own",
       [] { click_view(10, 540, GDK_BUTTON_PRIMARY, GDK_CONTROL_MASK); },
       [app] { return visible_toplevels() == 2 && engine_window_shows(app + "/allowed-ctrl"); }},
      {"the Ctrl-click's window closes with its page", [] { close_engine_window(); },
       [] { return visible_toplevels() == 1; }},
      {"a middle click on a link under an allowed answer opens a window of its own",
       [] { click_view(10, 570, GDK_BUTTON_MIDDLE, GdkModifierType{}); },
       [app] { return visible_toplevels() == 2 && engine_window_shows(app + "/allowed-middle"); }},
      {"the middle click's window closes with its page", [] { close_engine_window(); },
       [] { return visible_toplevels() == 1; }},
      {"a permission query reaches the policy",
       [] { run_script("navigator.permissions.query({name: 'geolocation'}).then(s => report('first', s.state));"); },
       [] {
         // The size of 1 shows that the query alone reached the policy, once, with no request
         // behind it. This holds only while no earlier step touches permissions.
         return count_requests(std::string(app_host) + " /report?first=") == 1 &&
                recorder.permissions.size() == 1 && recorder.permissions[0] == PermissionKind::location;
       }},
      {"permission requests are refused",
       [] {
         // The page reports every outcome to the server, but the step waits only for the four
         // kinds to reach the policy, since that is the wiring under test.
         run_script(
             "navigator.geolocation.getCurrentPosition(() => report('geo', 'granted'), e => report('geo', e.code));"
             "Notification.requestPermission().then(p => report('notification', p));"
             "navigator.mediaDevices.getUserMedia({video: true}).then(() => report('camera', 'granted'),"
             "  e => report('camera', e.name));"
             "navigator.mediaDevices.getUserMedia({audio: true}).then(() => report('microphone', 'granted'),"
             "  e => report('microphone', e.name));");
       },
       [] {
         return asked_permission(PermissionKind::location) && asked_permission(PermissionKind::notifications) &&
                asked_permission(PermissionKind::camera) && asked_permission(PermissionKind::microphone);
       }},
      {"a permission query after a refused request reads denied",
       [] { run_script("navigator.permissions.query({name: 'geolocation'}).then(s => report('query', s.state));"); },
       [] { return count_requests(std::string(app_host) + " /report?query=") == 1; }},
      {"a same-origin download is saved",
       [] { run_script("const a = document.createElement('a'); a.href = '/file.txt'; a.download = ''; a.click();"); },
       [app] { return finished_download(app + "/file.txt") != nullptr; }},
      {"a blob: download is refused",
       [] {
         // The download attribute makes the click a download of data that exists only in the page,
         // so no server request can show it. Only the policies' records can.
         run_script(
             "const b = URL.createObjectURL(new Blob(['made in the page'], {type: 'text/plain'}));"
             "const a = document.createElement('a'); a.href = b; a.download = 'made.txt'; a.click();");
       },
       [] { return blob_asked(); }},
      {"a failing download ends", [] { run_script("location.href = '/broken'"); },
       [app] { return finished_download(app + "/broken") != nullptr; }},
      {"a download of no window is refused", [app] { start_orphan_download(app + "/orphan.txt"); },
       [] { return orphan.ended; }},
      // A load the page did not start (as a dropped link would be) is
      // announced by nobody.
      {"a navigation the page did not start is refused",
       [foreign] { webkit_web_view_load_uri(scenario.window->view(), (foreign + "/unannounced").c_str()); },
       [foreign] { return asked_navigation(foreign + "/unannounced") && page_alive_since_act(); }},
  };
}

// Runs as the application's setup hook, when the server already has its port. An error returned
// here, from the parser or from build(), is passed to the shell in place of a running scenario.
velmora::shell::Result<void> setup(velmora::shell::App& app) {
  auto start = velmora::url::parse(origin(app_host) + "/start");
  if (!start) return velmora::shell::fail("the start URL does not parse");
  auto built = describe(app, std::move(*start)).build();
  if (!built) return std::unexpected(built.error());
  // The shell hands out its general window type. With the GTK backend the object behind it is this
  // class, and the cast gives access to view(), which the steps need.
  scenario.window = static_cast<velmora::shell::gtk::WebviewWindow*>(*built);
  build_scenario();
  // The runner counts in microseconds: 20000 ms become 20,000,000. The widening to gint64 comes
  // before the multiplication, so a larger limit cannot overflow an int.
  scenario.runner.limit_us = gint64{step_limit_ms} * 1000;
  // Step results go through the same function as the final checks, so a step that runs out of time
  // also decides the exit status.
  scenario.runner.check = check;
  // Must run before each action. Taken afterwards, the count could already include beats that the
  // action's own page sent.
  scenario.runner.before_act = [] { scenario.beats_at_act = count_requests(std::string(app_host) + " /beat"); };
  scenario.runner.finish = finish;
  // Comes last, because the steps, the limit and the callbacks must all be in place before the
  // first step starts.
  scenario.runner.start();
  return {};
}

}  // namespace

int main() {
  velmora::shell::AppContext context;
  context.config.identifier = "ru.velmora.gtk-test";
  // Put into the context here so that finish() can check both that the icon loads and that the
  // shell made it the default for windows.
  context.default_window_icon = velmora::shell::load_default_window_icon();
  // Ties the parts together: serve answers the requests, the port field receives the server's
  // port, and setup builds the window and the steps once the shell is ready.
  return velmora::tests::run_with_local_server(serve, recorder.port, std::move(context), &setup);
}
