// Drags onto the real GTK backend on the real WebKitGTK engine, with the
// mouse of the X server (xdotool) and a window of another program to drag a
// link from (tests/e2e/dragsource.py). Two windows show the same page, whose
// drop zone reports what it sees to the local server: one with the
// description's drag_drop_handler off, one with it on (its default).
//  - off: a link dragged in from the other program reaches the page's drop
//    handler;
//  - on: the page sees nothing of it (no dragenter, no drop), nothing is
//    asked of the dropped link's address, and the page stays, whether the
//    link lands on the drop zone or where the engine would open it;
//  - on: a drag that starts inside the page still reaches the page.
//
// Usage: velmora_gtk_drag_drop PYTHON DRAGSOURCE, where PYTHON has the GTK
// bindings (python3-gi) and DRAGSOURCE is tests/e2e/dragsource.py. The
// program needs a display (CTest runs it under xvfb-run) and xdotool on PATH;
// it ends with status 0 when every check passed.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/webview_window.hpp"
#include "shell/shell.hpp"
#include "tests/gtk/engine_run.hpp"

namespace {

using velmora::shell::gtk::WebviewWindow;

constexpr const char* app_host = "127.0.0.1";
constexpr const char* foreign_host = "localhost";
// How long one step may take before it counts as failed (a hang guard: the
// drags take a few seconds each on a loaded machine).
constexpr gint64 step_limit_us = 60 * G_USEC_PER_SEC;
// Beats a page makes after a refused drag before the test concludes that
// nothing of the drag reached it (a page beats every 150 ms).
constexpr std::size_t settle_beats = 12;

struct Report {
  std::string window;
  std::string event;
  std::string data;
};

struct Recorder {
  std::vector<std::string> requests;  // "host path"
  std::vector<Report> reports;
  guint port = 0;
};
Recorder recorder;

std::string origin(const char* host) { return std::string("http://") + host + ":" + std::to_string(recorder.port); }

std::size_t count_requests(const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& seen : recorder.requests)
    if (seen.rfind(prefix, 0) == 0) ++n;
  return n;
}

// Reports from `first` on (those of the drag under way).
std::size_t count_reports(std::size_t first, const std::string& window, const std::string& event,
                          const std::string& data = {}) {
  std::size_t n = 0;
  for (std::size_t i = first; i < recorder.reports.size(); ++i) {
    const Report& r = recorder.reports[i];
    if (r.window == window && r.event == event && (data.empty() || r.data.find(data) != std::string::npos)) ++n;
  }
  return n;
}

std::size_t failed = 0;

void check(bool condition, const std::string& what) {
  if (!condition) ++failed;
  std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
}

std::size_t beats(const std::string& window) { return count_requests(std::string(app_host) + " /beat-" + window); }

// ---- The stand-in server -------------------------------------------------------

// The left half is a drop zone with handlers of its own; the right half has
// none, so a link dropped there is the engine's to open; the block below it
// is dragged within the page.
constexpr const char* page = R"(<!doctype html><html><head><style>
body { margin: 0; }
#zone { position: fixed; left: 0; top: 0; width: 50%; height: 100%; background: #cde; }
#item { position: fixed; left: 60%; top: 60%; width: 30%; height: 20%; background: #ec9; }
</style></head><body>
<div id="zone">drop zone</div>
<div id="item" draggable="true">drag me</div>
<script>
const win = new URLSearchParams(location.search).get('win');
function report(event, data) {
  fetch('/report?win=' + win + '&event=' + event + '&data=' + encodeURIComponent(data));
}
document.addEventListener('dragenter', () => report('dragenter', ''));
const zone = document.getElementById('zone');
zone.addEventListener('dragover', e => e.preventDefault());
zone.addEventListener('drop', e => {
  e.preventDefault();
  report('drop', e.dataTransfer.getData('text/uri-list') + ' ' + e.dataTransfer.getData('text/plain'));
});
document.getElementById('item').addEventListener('dragstart', e => e.dataTransfer.setData('text/plain', 'in-page'));
setInterval(() => fetch('/beat-' + win), 150);
</script></body></html>)";

void serve(SoupServer* /*server*/, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer /*data*/) {
  const char* host_header = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Host");
  const std::string host = host_header != nullptr ? host_header : "";
  recorder.requests.push_back(host.substr(0, host.find(':')) + " " + path);
  const std::string p = path;
  if (p == "/report" && query != nullptr) {
    auto field = [query](const char* name) {
      const auto* value = static_cast<const char*>(g_hash_table_lookup(query, name));
      return std::string(value != nullptr ? value : "");
    };
    recorder.reports.push_back({field("win"), field("event"), field("data")});
  }
  const std::string body = p == "/page" ? page : "<!doctype html><p>" + p + "</p>";
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
}

// ---- Windows and the mouse -----------------------------------------------------

struct Windows {
  WebviewWindow* off = nullptr;
  WebviewWindow* on = nullptr;
};
Windows windows;

// The window by its label: "off" or "on", its drag_drop_handler.
WebviewWindow* window_named(const std::string& name) { return name == "on" ? windows.on : windows.off; }

// A point of a web view as a share of its width and height, on the screen.
struct Point {
  int x, y;
};
Point on_screen(WebviewWindow* window, double across, double down) {
  GtkWidget* view = GTK_WIDGET(window->view());
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int left = 0;
  int upper = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &left, &upper);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(view, top, 0, 0, &x, &y);
  return {left + x + static_cast<int>(across * gtk_widget_get_allocated_width(view)),
          upper + y + static_cast<int>(down * gtk_widget_get_allocated_height(view))};
}

struct Tools {
  std::string xdotool;
  std::string python;
  std::string drag_source;
};
Tools tools;

std::optional<std::string> output_of(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr,
                    &status, nullptr)) {
    return std::nullopt;
  }
  std::string text = out != nullptr ? out : "";
  g_free(out);
  if (!g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  return text;
}

std::optional<GPid> start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GPid pid = 0;
  if (!g_spawn_async(nullptr, args.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &pid, nullptr)) {
    return std::nullopt;
  }
  return pid;
}

// One press, move and release of the X server's mouse from `from` to `to`
// (past the drag threshold, then across in small steps, as a hand would),
// run by one xdotool process beside the event loop, which must keep
// answering the drag meanwhile.
std::vector<std::string> drag_gesture(Point from, Point to) {
  std::vector<std::string> argv{tools.xdotool, "mousemove", std::to_string(from.x), std::to_string(from.y),
                                "sleep",       "0.3",       "mousedown",            "1"};
  constexpr int steps = 20;
  for (int i = 1; i <= steps; ++i) {
    argv.insert(argv.end(), {"mousemove", std::to_string(from.x + (to.x - from.x) * i / steps),
                             std::to_string(from.y + (to.y - from.y) * i / steps), "sleep", "0.05"});
  }
  argv.insert(argv.end(), {"sleep", "0.5", "mouseup", "1"});
  return argv;
}

// ---- One drag at a time -----------------------------------------------------------

// A drag from the other program's window, or within a page, and what is
// known of it so far.
struct Drag {
  std::optional<std::string> link;  // dragged from the other program; else within `target`'s page
  std::string target;               // the window's label
  double across = 0;
  double down = 0;
  std::optional<GPid> source;
  std::optional<GPid> gesture;
  bool gesture_ended = false;
  std::size_t beats_at_end = 0;
  std::size_t first_report = 0;  // the first report that may be of this drag
  int motions = 0;               // over the target's web view, as GTK saw them
  std::string failure;
};
Drag drag;

// Counts the drag's motions over its target before any handler of the web
// view runs: a refused drag must have passed over the view for its checks
// to mean anything.
gboolean count_motion(GSignalInvocationHint* /*hint*/, guint count, const GValue* values, gpointer /*data*/) {
  if (count > 0 && !drag.target.empty() &&
      g_value_get_object(&values[0]) == static_cast<gpointer>(window_named(drag.target)->view())) {
    ++drag.motions;
  }
  return TRUE;  // stay
}

std::size_t count_drag_reports(const std::string& window, const std::string& event, const std::string& data = {}) {
  return count_reports(drag.first_report, window, event, data);
}

void on_gesture_end(GPid pid, gint /*status*/, gpointer /*data*/) {
  g_spawn_close_pid(pid);
  if (drag.gesture != pid) return;  // of a drag given up on
  drag.gesture_ended = true;
  drag.beats_at_end = beats(drag.target);
}

void start_gesture(Point from) {
  const auto pid = start(drag_gesture(from, on_screen(window_named(drag.target), drag.across, drag.down)));
  if (!pid) {
    drag.failure = "xdotool could not be started";
    return;
  }
  drag.gesture = *pid;
  g_child_watch_add(*pid, on_gesture_end, nullptr);
}

// The other program's window, once it is on the screen.
std::optional<Point> source_window() {
  const auto found = output_of({tools.xdotool, "search", "--onlyvisible", "--name", "^drag source$"});
  if (!found || found->empty()) return std::nullopt;
  const std::string id = found->substr(0, found->find('\n'));
  const auto shape = output_of({tools.xdotool, "getwindowgeometry", "--shell", id});
  if (!shape) return std::nullopt;
  auto value = [&shape](const std::string& name) {
    const auto at = shape->find(name + "=");
    return at == std::string::npos ? 0 : std::atoi(shape->c_str() + at + name.size() + 1);
  };
  return Point{value("X") + value("WIDTH") / 2, value("Y") + value("HEIGHT") / 2};
}

void begin_drag(std::optional<std::string> link, std::string target, double across, double down) {
  drag = Drag{};
  drag.link = std::move(link);
  drag.target = std::move(target);
  drag.across = across;
  drag.down = down;
  drag.first_report = recorder.reports.size();
  if (drag.link) {
    drag.source = start({tools.python, tools.drag_source, *drag.link});
    if (!drag.source) drag.failure = "python3 could not start the drag source";
  } else {
    start_gesture(on_screen(window_named(drag.target), 0.75, 0.7));  // the block to drag within the page
  }
}

// Moves the drag on; true once its gesture has ended.
bool drag_gesture_done() {
  if (!drag.failure.empty()) return true;
  if (!drag.gesture) {
    if (drag.source) {
      int status = 0;
      if (waitpid(*drag.source, &status, WNOHANG) == *drag.source) {
        drag.source.reset();
        drag.failure =
            "the drag source ended before its window showed (does PYTHON have python3-gi and gir1.2-gtk-3.0?)";
        return true;
      }
    }
    if (const auto from = source_window()) start_gesture(*from);
    return false;
  }
  return drag.gesture_ended;
}

void end_drag() {
  if (!drag.gesture && drag.failure.empty()) drag.failure = "the drag source's window never showed";
  if (drag.source) {
    kill(*drag.source, SIGTERM);
    waitpid(*drag.source, nullptr, 0);
    g_spawn_close_pid(*drag.source);
    drag.source.reset();
  }
  check(drag.failure.empty(), drag.failure.empty() ? "the drag ran" : drag.failure);
}

// Long enough after the gesture for anything of the drag to have reached the page.
bool settled() {
  return drag_gesture_done() && beats(drag.target) >= drag.beats_at_end + settle_beats;
}

bool page_stays(const std::string& name) {
  WebKitWebView* view = window_named(name)->view();
  const gchar* shown = webkit_web_view_get_uri(view);
  return shown != nullptr && std::string(shown) == origin(app_host) + "/page?win=" + name &&
         !webkit_web_view_is_loading(view);
}

// ---- The scenario ------------------------------------------------------------------

using velmora::tests::Step;
velmora::tests::StepRunner scenario;

void finish() {
  std::fflush(stdout);
  if (failed != 0) {
    std::printf("%zu check(s) failed\n", failed);
    std::exit(EXIT_FAILURE);
  }
  // Closing the windows ends the run loop, and the shell ends the process
  // with status 0.
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(windows.off->view())));
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(windows.on->view())));
}

// Links dragged from the other program onto a window's page. The drop zone
// takes a drop itself; on the open page (the right half) a link dropped is
// the engine's to open.
struct ExternalDrop {
  const char* where;
  const char* window;  // its label: "off" or "on", its drag_drop_handler
  double across;       // the point dropped on, as a share of the view's width
  const char* link;    // the link's path on the foreign host
};
constexpr ExternalDrop external_drops[] = {
    {"the drop zone with the handler off", "off", 0.25, "/dropped-off"},
    {"the drop zone with the handler on", "on", 0.25, "/dropped-zone"},
    {"the open page with the handler on", "on", 0.75, "/dropped-page"},
};

Step external_drag(const ExternalDrop& c) {
  const std::string window = c.window;
  const std::string link = origin(foreign_host) + c.link;
  const std::string asked = std::string(foreign_host) + " " + c.link;
  const bool page_sees = window == "off";
  Step step{std::string("a link dragged from another program onto ") + c.where,
            [link, window, across = c.across] { begin_drag(link, window, across, 0.5); }, nullptr, nullptr};
  if (page_sees) {
    step.done = [window, link] {
      return drag_gesture_done() && (!drag.failure.empty() || count_drag_reports(window, "drop", link) >= 1);
    };
  } else {
    step.done = [] { return settled(); };
  }
  step.verify = [window, link, asked, page_sees] {
    end_drag();
    check(drag.motions > 0, "the drag passed over the web view");
    if (page_sees) {
      check(count_drag_reports(window, "dragenter") >= 1, "the page saw the drag enter");
      check(count_drag_reports(window, "drop", link) >= 1, "the page's drop handler got the link");
    } else {
      check(count_drag_reports(window, "dragenter") == 0, "the page saw no drag enter");
      check(count_drag_reports(window, "drop") == 0, "the page saw no drop");
    }
    check(count_requests(asked) == 0, "nothing was asked of the dropped link");
    check(page_stays(window), "the page stayed");
  };
  return step;
}

void build_scenario() {
  scenario.steps = {{"both pages load and beat", nullptr, [] { return beats("off") >= 2 && beats("on") >= 2; },
                     nullptr}};
  for (const auto& c : external_drops) scenario.steps.push_back(external_drag(c));
  scenario.steps.push_back(
      {"a drag within the page with the handler on", [] { begin_drag(std::nullopt, "on", 0.25, 0.5); },
       [] {
         return drag_gesture_done() && (!drag.failure.empty() || count_drag_reports("on", "drop", "in-page") >= 1);
       },
       [] {
         end_drag();
         check(count_drag_reports("on", "drop", "in-page") >= 1, "the page's drop handler got the page's own drag");
       }});
}

velmora::shell::Result<WebviewWindow*> make_window(velmora::shell::App& app, const std::string& name, int left,
                                                    bool drag_drop_handler) {
  auto start = velmora::url::parse(origin(app_host) + "/page?win=" + name);
  if (!start) return velmora::shell::fail("the page's URL does not parse");
  velmora::shell::WebviewWindowBuilder window(app, name, velmora::shell::ExternalUrl{std::move(*start)});
  window.title("drag drop " + name).inner_size(600, 400);
  if (!drag_drop_handler) window.disable_drag_drop_handler();
  auto built = std::move(window).build();
  if (!built) return std::unexpected(built.error());
  auto* made = static_cast<WebviewWindow*>(*built);
  // Beside each other, below the other program's window (at the top left).
  gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(made->view()))), left, 250);
  return made;
}

velmora::shell::Result<void> setup(velmora::shell::App& app) {
  auto off = make_window(app, "off", 0, false);
  if (!off) return std::unexpected(off.error());
  auto on = make_window(app, "on", 700, true);
  if (!on) return std::unexpected(on.error());
  windows = {*off, *on};
  g_signal_add_emission_hook(g_signal_lookup("drag-motion", GTK_TYPE_WIDGET), 0, count_motion, nullptr, nullptr);
  build_scenario();
  scenario.limit_us = step_limit_us;
  scenario.check = check;
  scenario.finish = finish;
  scenario.start();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PYTHON DRAGSOURCE\n", argv[0]);
    return EXIT_FAILURE;
  }
  tools.python = argv[1];
  tools.drag_source = argv[2];
  for (const auto& file : {tools.python, tools.drag_source}) {
    if (!g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
      std::fprintf(stderr, "%s does not exist\n", file.c_str());
      return EXIT_FAILURE;
    }
  }
  gchar* xdotool = g_find_program_in_path("xdotool");
  if (xdotool == nullptr) {
    std::fprintf(stderr, "xdotool is not on PATH (bash scripts/install-deps.sh test installs it)\n");
    return EXIT_FAILURE;
  }
  tools.xdotool = xdotool;
  g_free(xdotool);

  velmora::shell::AppContext context;
  context.config.identifier = "ru.velmora.gtk-drag-test";
  return velmora::tests::run_with_local_server(serve, recorder.port, std::move(context), &setup);
}
