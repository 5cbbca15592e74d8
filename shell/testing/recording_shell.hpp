// The recording shell: an in-memory stand-in for a backend in unit tests. It
// writes every call it gets into a log, in order, and lets a test make any
// operation fail, deliver menu events, set or break the web view's URL and
// remove a window.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/rules/window_registry.hpp"
#include "shell/shell.hpp"

namespace velmora::shell::testing {

// The operations a test can make fail.
enum class Op {
  create_menu_item,
  create_submenu,
  append_to_submenu,
  create_menu_bar,
  append_to_menu_bar,
  build_window,
  reload,
  navigate,
};

// The error a failing operation gives: "<operation> refused".
[[nodiscard]] std::string refusal(Op op);

class RecordingApp;

class RecordingWebview final : public WebviewWindow {
 public:
  RecordingWebview(RecordingApp& app, WebviewWindowBuilder description);

  App& app() noexcept override;
  std::string_view label() const noexcept override;
  Result<url::Url> url() override;
  Result<void> reload() override;
  Result<void> navigate(url::Url target) override;

  // What the web view shows; starts as the description's start URL.
  void set_url(url::Url shown) { url_ = std::move(shown); }
  // Makes reading the URL fail with this description.
  void fail_url(std::string description) { url_ = fail(std::move(description)); }
  // The description the window was built from, with its handlers.
  [[nodiscard]] WebviewWindowBuilder& description() noexcept { return description_; }

 private:
  RecordingApp* app_;
  WebviewWindowBuilder description_;
  Result<url::Url> url_;
};

class RecordingApp final : public App {
 public:
  // Every call, in order, e.g. "create_menu_item reload Перезагрузить enabled F5".
  std::vector<std::string> calls;

  void fail(Op op) { failing_.insert(op); }
  [[nodiscard]] bool fails(Op op) const { return failing_.contains(op); }
  // Makes building a window throw instead of failing, as a handler's code
  // might (out of memory).
  void throw_on_build() { throws_on_build_ = true; }

  Result<MenuItem> create_menu_item(std::string id, std::string text, bool enabled,
                                    std::optional<Accelerator> accelerator) override;
  Result<Submenu> create_submenu(std::string text, bool enabled) override;
  Result<void> append(Submenu& submenu, MenuItem item) override;
  Result<MenuBar> create_menu_bar() override;
  Result<void> append(MenuBar& bar, Submenu submenu) override;
  WebviewWindow* get_webview_window(std::string_view label) override;
  Result<WebviewWindow*> build_window(WebviewWindowBuilder&& description) override;

  // The open window with this label, without recording a call.
  [[nodiscard]] RecordingWebview* window(std::string_view label) noexcept;
  [[nodiscard]] std::size_t window_count() const noexcept { return windows_.size(); }
  // Closes the window: lookups no longer find it, but its menu-event handler
  // can still be reached, as for an event already on its way.
  void remove_window(std::string_view label);
  // Delivers a menu event to the window's menu-event handler, open or removed.
  void deliver_menu_event(std::string_view label, std::string id);

 private:
  std::set<Op> failing_;
  bool throws_on_build_ = false;
  // As every backend keeps them: one label names one window.
  WindowRegistry<RecordingWebview> windows_;
  std::vector<std::unique_ptr<RecordingWebview>> removed_;
};

// The whole process's recording shell, for shell::run and
// shell::load_default_window_icon, which are free functions.
struct Session {
  // Set by a test before the start-up runs.
  std::optional<Error> run_error;          // run() comes back with it before the loop starts
  std::optional<Image> icon;               // what load_default_window_icon gives
  std::set<Op> failing;                    // applied to the application that run() makes
  bool build_throws = false;               // RecordingApp::throw_on_build for that application

  // Filled in by the recording shell: "load_default_window_icon", "run",
  // "setup hook", in order.
  std::vector<std::string> calls;
  // The thread that loaded the icon, its stack size and its name (Linux).
  std::optional<std::thread::id> icon_thread;
  std::size_t icon_thread_stack_size = 0;
  std::string icon_thread_name;
  std::optional<AppContext> context;       // the record run() was given
  std::unique_ptr<RecordingApp> app;       // the application run() made
};

// Resets the session to its initial state and returns it.
Session& reset_session();
Session& session();

// "Ctrl+Shift+R", "F5": how the log writes an accelerator.
[[nodiscard]] std::string describe(const Accelerator& accelerator);

}  // namespace velmora::shell::testing
