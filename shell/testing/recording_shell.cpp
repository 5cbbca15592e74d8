/*
 * Keeps a whole shell in memory: its operations are logged first, then fail if the test asked for
 * that, and otherwise work on plain values or the window registry. Start-up is logged in the
 * Session, calls on the application and its windows in the RecordingApp. A test resets the
 * session, fills in its inputs and calls run, which makes the application, passes the failures on
 * and runs the setup hook. The application stays in the session to be examined afterwards.
 */
#include "shell/testing/recording_shell.hpp"

#include <algorithm>
#include <stdexcept>

#ifdef __linux__
#include <pthread.h>
#endif

#include "shell/rules/backend.hpp"

namespace velmora::shell::testing {

std::string refusal(Op op) {
  switch (op) {
    case Op::create_menu_item: return "create_menu_item refused";
    case Op::create_submenu: return "create_submenu refused";
    case Op::append_to_submenu: return "append_to_submenu refused";
    case Op::create_menu_bar: return "create_menu_bar refused";
    case Op::append_to_menu_bar: return "append_to_menu_bar refused";
    case Op::build_window: return "build_window refused";
    case Op::reload: return "reload refused";
    case Op::navigate: return "navigate refused";
  }
  return "refused";
}

std::string describe(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.modifiers & Accelerator::control) text += "Ctrl+";
  if (accelerator.modifiers & Accelerator::alt) text += "Alt+";
  if (accelerator.modifiers & Accelerator::shift) text += "Shift+";
  if (accelerator.modifiers & Accelerator::super) text += "Super+";
  return text + accelerator.key;
}

namespace {
std::string enabled_text(bool enabled) { return enabled ? "enabled" : "disabled"; }
}  // namespace

// ---- RecordingWebview ---------------------------------------------------------

RecordingWebview::RecordingWebview(RecordingApp& app, WebviewWindowBuilder description)
    : app_(&app), description_(std::move(description)), url_(description_.start().url) {}

App& RecordingWebview::app() noexcept { return *app_; }

std::string_view RecordingWebview::label() const noexcept { return description_.label(); }

// Gives url_ as it stands: the start URL at first, later what navigate or set_url left, or the
// error from fail_url.
Result<url::Url> RecordingWebview::url() {
  app_->calls.push_back("url " + std::string(label()));
  return url_;
}

Result<void> RecordingWebview::reload() {
  app_->calls.push_back("reload " + std::string(label()));
  if (app_->fails(Op::reload)) return fail(refusal(Op::reload));
  return {};
}

Result<void> RecordingWebview::navigate(url::Url target) {
  app_->calls.push_back("navigate " + std::string(label()) + " " + target.href());
  // Checked before url_ changes, so a refused navigation keeps the old page; a successful one also
  // replaces an error set by fail_url.
  if (app_->fails(Op::navigate)) return fail(refusal(Op::navigate));
  url_ = std::move(target);
  return {};
}

// ---- RecordingApp ----------------------------------------------------------------

Result<MenuItem> RecordingApp::create_menu_item(std::string id, std::string text, bool enabled,
                                                std::optional<Accelerator> accelerator) {
  calls.push_back("create_menu_item " + id + " " + text + " " + enabled_text(enabled) + " " +
                  (accelerator ? describe(*accelerator) : "no-accelerator"));
  // Qualified because the member fail(Op) hides the free function inside this class.
  if (fails(Op::create_menu_item)) return shell::fail(refusal(Op::create_menu_item));
  return App::create_menu_item(std::move(id), std::move(text), enabled, std::move(accelerator));
}

Result<Submenu> RecordingApp::create_submenu(std::string text, bool enabled) {
  calls.push_back("create_submenu " + text + " " + enabled_text(enabled));
  // Refusing before the base call uses up no generated id. Bars and submenus share one counter, so
  // in a new application a bar and then a submenu get velmora-menu-1 and velmora-menu-2.
  if (fails(Op::create_submenu)) return shell::fail(refusal(Op::create_submenu));
  return App::create_submenu(std::move(text), enabled);
}

Result<void> RecordingApp::append(Submenu& submenu, MenuItem item) {
  calls.push_back("append_to_submenu " + submenu.text + " " + item.id);
  if (fails(Op::append_to_submenu)) return shell::fail(refusal(Op::append_to_submenu));
  return App::append(submenu, std::move(item));
}

Result<MenuBar> RecordingApp::create_menu_bar() {
  calls.push_back("create_menu_bar");
  if (fails(Op::create_menu_bar)) return shell::fail(refusal(Op::create_menu_bar));
  return App::create_menu_bar();
}

Result<void> RecordingApp::append(MenuBar& bar, Submenu submenu) {
  calls.push_back("append_to_menu_bar " + submenu.text);
  if (fails(Op::append_to_menu_bar)) return shell::fail(refusal(Op::append_to_menu_bar));
  return App::append(bar, std::move(submenu));
}

WebviewWindow* RecordingApp::get_webview_window(std::string_view label) {
  calls.push_back("get_webview_window " + std::string(label));
  return window(label);
}

Result<WebviewWindow*> RecordingApp::build_window(WebviewWindowBuilder&& description) {
  calls.push_back("build_window " + description.label());
  // The order decides which outcome wins: a refusal over the exception, and both over a label
  // already taken. The label check has to come before description is moved into the window.
  if (fails(Op::build_window)) return shell::fail(refusal(Op::build_window));
  if (throws_on_build_) throw std::runtime_error("build_window threw");
  if (auto free = windows_.check_label(description.label()); !free) return std::unexpected(free.error());
  return windows_.add(std::make_unique<RecordingWebview>(*this, std::move(description)));
}

RecordingWebview* RecordingApp::window(std::string_view label) noexcept { return windows_.find(label); }

void RecordingApp::remove_window(std::string_view label) {
  // The window object is moved to removed_, not destroyed, so pointers to it stay valid while the
  // application lives, even when its own menu handler removes it.
  if (auto closed = windows_.take(windows_.find(label))) removed_.push_back(std::move(closed));
}

void RecordingApp::deliver_menu_event(std::string_view label, std::string id) {
  RecordingWebview* target = window(label);
  if (target == nullptr) {
    // An open window is preferred; among removed ones with the same label, the one removed first
    // gets the event. An unknown label is ignored.
    const auto found = std::ranges::find_if(removed_, [&](const auto& w) { return w->label() == label; });
    if (found == removed_.end()) return;
    target = found->get();
  }
  auto& handler = target->description().menu_event_handler();
  if (handler) handler(*target, MenuEvent{std::move(id)});
}

// ---- The process-wide part: run and the default window icon ----------------------

namespace {
Session& the_session() {
  static Session session;
  return session;
}
}  // namespace

Session& session() { return the_session(); }

Session& reset_session() {
  // Assigning into the same object keeps references from session() valid, but destroys the old
  // application with its windows.
  the_session() = Session{};
  return the_session();
}

}  // namespace velmora::shell::testing

namespace velmora::shell {

std::optional<Image> load_default_window_icon() {
  auto& s = testing::session();
  s.calls.push_back("load_default_window_icon");
  s.icon_thread = std::this_thread::get_id();
#ifdef __linux__
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &s.icon_thread_stack_size);
    // attr is filled only when pthread_getattr_np succeeds, so only then is it destroyed;
    // otherwise the recorded size keeps its value.
    pthread_attr_destroy(&attr);
  }
  // Linux thread names take up to 16 bytes with the terminating null, and a smaller buffer can
  // make the call fail.
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0) s.icon_thread_name = name;
#endif
  return s.icon;
}

Result<void> run(Builder builder, AppContext context) {
  auto& s = testing::session();
  s.calls.push_back("run");
  s.context = std::move(context);
  // The context is already stored by now, but no application is made: s.app keeps what it held,
  // null after a reset.
  if (s.run_error) return std::unexpected(*s.run_error);

  // The ready event: the record declares no window for creation at start
  // (a declared one would be made here), then the hook runs once.
  s.app = std::make_unique<testing::RecordingApp>();
  // Failures have to be in place before the hook runs, since the hook is the first code to use the
  // application.
  for (const testing::Op op : s.failing) s.app->fail(op);
  if (s.build_throws) s.app->throw_on_build();
  for (const WindowConfig& declared : s.context->config.windows) {
    // Only logged: no window is built, so window_count() stays 0 until the hook builds one.
    if (declared.create) s.calls.push_back("create declared window " + declared.label);
  }
  s.calls.push_back("setup hook");
  if (auto failure = call_setup_hook(builder.setup_hook(), *s.app)) fail_setup(*failure);
  // Stands in for the event loop ending after the last window closed.
  return {};
}

}  // namespace velmora::shell
