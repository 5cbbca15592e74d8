// The run operation on GTK: check the display, make the profile, run the
// toolkit's event loop and call the setup hook at its ready event.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <utility>

#include "shell/gtk/accessibility.hpp"
#include "shell/gtk/confinement.hpp"
#include "shell/gtk/desktop_style.hpp"
#include "shell/gtk/engine_warmup.hpp"
#include "shell/gtk/environment.hpp"
#include "shell/gtk/page_guard.hpp"
#include "shell/gtk/start_failure.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/profile.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/rules/backend.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"

namespace velmora::shell {

namespace {

// A window whose page process could not be started confined again: the
// program cannot go on, as when it cannot start.
constexpr int unconfined_status = 101;

struct RunState {
  SetupHook setup;
  gtk::Application* app;
};

// The loop's ready event: its first event, before anything else it has to
// do, since nothing else is pending at a higher priority. It comes once.
gboolean on_ready(gpointer user_data) noexcept {
  auto& state = *static_cast<RunState*>(user_data);
  trace_mark("loop");
  if (const std::optional<Error> failure = call_setup_hook(state.setup, *state.app)) {
    gtk::show_start_failure(*failure);
    fail_setup(*failure);
  }
  // A hook that built no window leaves nothing to wait for.
  if (!state.app->has_windows()) gtk::Application::quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

Result<void> run(Builder builder, AppContext context) {
  // First of all, while the process has one thread: nothing the engine
  // reads by itself from the environment may undo what follows.
  gtk::drop_engine_switches();
  // The window belongs to the desktop entry named after the identifier: the
  // program name is the Wayland application id and, with the class, the X11
  // WM_CLASS that docks match against the entry's StartupWMClass. GTK's
  // start-up derives a capitalised class from the name, so the class is set
  // after it.
  g_set_prgname(context.config.identifier.c_str());
  // What screen readers call the application; without it they read the
  // identifier.
  g_set_application_name(context.config.product_name.c_str());
  // Whether the page's process can run confined is tried while the toolkit
  // and the profile get ready; nothing may start a web process before the answer.
  gtk::ConfinementProbe confinement = gtk::ConfinementProbe::start();
  // GTK's own start-up ends the process with status 1 when there is no
  // display; asking first lets the caller report it (the engine, too, ends
  // the program without one). GTK gets no arguments, so nothing on the
  // command line changes its behaviour.
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail("cannot open a display: no windowing system is reachable (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  trace_mark("toolkit");
  gdk_set_program_class(context.config.identifier.c_str());
  gtk::name_application_for_screen_readers();
  // The engine's network work comes next, before anything else is made:
  // the network process starts and looks the application's host up while
  // the confinement answer is awaited and the window is built. No web
  // process starts here.
  auto profile = gtk::make_profile(context.config.identifier);
  if (!profile) {
    gtk::show_start_failure(profile.error());
    return std::unexpected(profile.error());
  }
  // No page without its guard, which also checks, from inside, the
  // confinement each web process really got (page_confinement.hpp).
  if (const auto missing = gtk::load_page_guard(profile->context.get())) {
    gtk::show_confinement_failure(nullptr, *missing);
    return fail(gtk::describe(*missing));
  }
  gtk::start_network_work(profile->context.get(), context.config.frontend);
  trace_mark("engine");
  // The engine would end the program at its first web process without a
  // word; no page is ever shown unconfined instead.
  if (const auto unconfined = confinement.result()) {
    gtk::show_confinement_failure(nullptr, *unconfined);
    return fail(gtk::describe(*unconfined));
  }
  // After the engine's network work has started: the toolkit's settings,
  // which this reads first, take tens of milliseconds to load the theme,
  // work the window would do anyway. Lives until the process ends: the main
  // loop, which runs its callbacks, ends before it does.
  const std::unique_ptr<gtk::DesktopStyle> desktop_style = gtk::DesktopStyle::follow();
  gtk::set_default_window_icon(context.default_window_icon);

  // No application object of the toolkit's: every start is an independent
  // process with its own window, nothing is registered on the session bus,
  // and the loop ends with the last window (application.cpp), as on Windows.
  int status = 0;
  {
    gtk::Application app(std::move(context), std::move(*profile));
    RunState state{builder.setup_hook(), &app};
    g_idle_add_full(G_PRIORITY_HIGH, on_ready, &state, nullptr);
    gtk_main();
    if (app.ended_unconfined()) status = unconfined_status;
  }
  // The loop ends when the last window has closed: the process ends here.
  end_process(status);
}

}  // namespace velmora::shell
