// The desktop web-view window shell: the small interface that the program's
// logic (app/, window/, policy/) is written against. Backends implement it:
// shell/gtk (Linux, WebKitGTK), shell/win32 (Windows, the system web view) and
// shell/testing (an in-memory recording shell for unit tests).
//
// Rules every backend keeps:
//  - Operations return results; nothing here throws.
//  - Everything runs on the event-loop thread; requests made from it are
//    carried out before the call returns.
//  - The shell owns windows, menus and the handlers given to it.
//  - A request of the page whose handler cannot answer (it throws, there is
//    no memory left, the engine's object cannot be read) gets the refusing
//    answer of its kind, never the engine's default: the navigation
//    cancelled with the page kept, the new window denied, the permission
//    denied, the download cancelled, the authentication cancelled, the
//    page's save refused. rules/refusal.hpp holds that table; both backends use
//    it, and rules/backend.hpp the other rules that only backends keep.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/app_context.hpp"
#include "shell/menu.hpp"
#include "shell/result.hpp"
#include "url/url.hpp"

namespace velmora::shell {

class App;
class Window;
class WebviewWindow;

// ---- Request policies: what the web view asks, and the answers -------------

// The shell's handle of a web view that asks something. Policies receive it
// by value and may ignore it; it never owns the web view.
struct WebviewHandle {
  const void* id = nullptr;
};

// What a page asked of a new window. Policies release it without reading it.
struct WindowFeatures {
  struct Size { double width, height; };
  struct Position { double left, top; };
  std::optional<Size> size;
  std::optional<Position> position;
  WebviewHandle opener;       // the web view that asked
  const void* environment = nullptr;  // its browser environment (engine-specific)
};

// The answer to a new-window request, with one meaning on every backend:
//  - deny: nothing opens, and the asking page stays where it is;
//  - create: the page would open in the window the program made for it;
//    no backend hands the engine a window of the program's yet, so it opens
//    nothing, as deny;
//  - allow: the engine opens the page in a window of its own, as it would
//    by itself, whatever asked for it (window.open, a link or form with a
//    new-window target, a middle click or a Ctrl- or Shift-click on a link,
//    the context menu): the new web view shares the opener's session (cookies,
//    storage) and has none of the program's handlers (no navigation,
//    permission or download policy, no menu). The program's own policy
//    never answers allow.
class NewWindowAnswer {
 public:
  enum class Kind : std::uint8_t { allow, create, deny };

  static NewWindowAnswer allow() { return NewWindowAnswer(Kind::allow, nullptr); }
  static NewWindowAnswer deny() { return NewWindowAnswer(Kind::deny, nullptr); }
  // A window made by the program for the engine to use.
  static NewWindowAnswer create(WebviewWindow* window) { return NewWindowAnswer(Kind::create, window); }

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] WebviewWindow* window() const noexcept { return window_; }

 private:
  NewWindowAnswer(Kind k, WebviewWindow* w) : kind_(k), window_(w) {}
  Kind kind_;
  WebviewWindow* window_;
};

enum class PermissionAnswer : std::uint8_t { allow, deny, engine_default };

// What a page asks permission for. `other` is anything the backend does not know.
// Every backend asks the permission handler for each kind its engine lets it
// answer, screen capture and pointer lock included, even where the engine
// asks for them by events of their own:
//  - screen_capture (getDisplayMedia): asked when the page asks to share the
//    screen; deny refuses it without the engine's picker;
//  - pointer_lock: where the engine asks nothing before it locks the pointer
//    (the Windows web view), the handler is asked once, when the web view is
//    made, and its answer holds for every page of that web view; deny makes
//    requestPointerLock fail as a refused request does.
enum class PermissionKind : std::uint8_t {
  microphone,
  camera,
  location,
  notifications,
  clipboard_read,
  pointer_lock,
  screen_capture,
  storage_access,
  device_info,
  media_key_system,
  website_data_access,
  other,
};

// A download about to start (`requested`) or one that has ended (`finished`).
struct DownloadNotice {
  enum class Kind : std::uint8_t { requested, finished };

  Kind kind;
  url::Url url;
  // requested: where the engine proposes to save; the shell saves where the
  // policy leaves it. Never null for `requested`, null for `finished`.
  std::filesystem::path* destination = nullptr;
  // finished: the saved file, present only on success.
  std::optional<std::filesystem::path> path;
  bool success = false;

  static DownloadNotice requested(url::Url u, std::filesystem::path& dest) {
    return {Kind::requested, std::move(u), &dest, std::nullopt, false};
  }
  static DownloadNotice finished(url::Url u, std::optional<std::filesystem::path> saved) {
    const bool ok = saved.has_value();
    return {Kind::finished, std::move(u), nullptr, std::move(saved), ok};
  }
};

// Engine URL text that does not parse as a URL never reaches a handler; the
// backend settles it itself, always on the refusing side:
//  - a main-frame navigation to it is cancelled (letting it proceed would let
//    the page leave the application's origin unchecked);
//  - a new-window request for it is denied;
//  - a download start from it is refused, and that download's end is not
//    reported.
// An empty new-window URL is asked about as "about:blank".
using NavigationHandler = std::move_only_function<bool(const url::Url&)>;
using NewWindowHandler = std::move_only_function<NewWindowAnswer(url::Url, WindowFeatures)>;
using PermissionHandler = std::move_only_function<PermissionAnswer(WebviewHandle, PermissionKind)>;
// Shared: the shell reaches it from the start and from the end of downloads.
using DownloadHandler = std::shared_ptr<std::function<bool(WebviewHandle, DownloadNotice)>>;

// ---- Menu events -------------------------------------------------------------

// A window of the application. Defined before the handler types below because
// g++ 12's move_only_function needs the complete type of a reference parameter.
class Window {
 public:
  virtual ~Window() = default;
  [[nodiscard]] virtual App& app() noexcept = 0;
  [[nodiscard]] virtual std::string_view label() const noexcept = 0;
};


struct MenuEvent {
  std::string id;  // the id of the chosen item
};
using MenuEventHandler = std::move_only_function<void(Window&, const MenuEvent&)>;

// ---- Window descriptions -----------------------------------------------------

// Where a web view's first page comes from. Only external (network) URLs are
// supported: the program packages no pages of its own.
struct ExternalUrl {
  url::Url url;
};

// A web-view window described before it exists. Setters only fill in the
// description and cannot fail; build() asks the shell to make the window.
//
// What each field means, the same on every backend:
//  - label: names the window; two windows never share one (build() fails).
//  - start: the first page, loaded once the window is shown.
//  - title: the window's title; unset, an empty one.
//  - devtools: the engine's developer tools (inspector, its keys and context
//    menu item); unset, off.
//  - inner_size: the web view's area, below the menu bar and inside the
//    frame, in logical pixels (the monitor's scale applied); unset,
//    default_inner_size. Where the window with its frame does not fit the
//    monitor's work area, it is made smaller and moved inside it.
//  - drag_drop_handler: on (the default), what other programs drag onto the
//    window (files, links, text) never reaches the page: the page sees no
//    event of such a drag, and nothing dropped is opened or asked for (GTK
//    refuses the drag; on Windows the web view refuses it and files dropped
//    on the window are taken and left unused). A drag that starts inside the
//    program (text or an image dragged within the page) stays the page's.
//    Off, every drag reaches the page. rules/drag_drop.hpp decides it for both
//    backends.
//  - menu: the window's menu bar; unset, none. Accelerators as menu.hpp says.
//  - the handlers: as each handler type above says.
class WebviewWindowBuilder {
 public:
  struct Size { double width, height; };
  static constexpr Size default_inner_size{800, 600};

  WebviewWindowBuilder(App& app, std::string label, ExternalUrl start)
      : app_(&app), label_(std::move(label)), start_(std::move(start)) {}

  WebviewWindowBuilder& title(std::string t) { title_ = std::move(t); return *this; }
  WebviewWindowBuilder& devtools(bool on) { devtools_ = on; return *this; }
  WebviewWindowBuilder& on_navigation(NavigationHandler h) { navigation_ = std::move(h); return *this; }
  WebviewWindowBuilder& on_new_window(NewWindowHandler h) { new_window_ = std::move(h); return *this; }
  WebviewWindowBuilder& on_permission(PermissionHandler h) { permission_ = std::move(h); return *this; }
  WebviewWindowBuilder& on_download(DownloadHandler h) { download_ = std::move(h); return *this; }
  WebviewWindowBuilder& inner_size(double width, double height) { size_ = {width, height}; return *this; }
  WebviewWindowBuilder& disable_drag_drop_handler() { drag_drop_ = false; return *this; }
  WebviewWindowBuilder& menu(MenuBar bar) { menu_ = std::move(bar); return *this; }
  WebviewWindowBuilder& on_menu_event(MenuEventHandler h) { menu_event_ = std::move(h); return *this; }

  // Builds and shows the window; the web view starts loading the start URL.
  // On error no window exists. The returned pointer is borrowed: the shell
  // owns the window.
  [[nodiscard]] Result<WebviewWindow*> build() &&;

  // Read by backends.
  App& app() const noexcept { return *app_; }
  const std::string& label() const noexcept { return label_; }
  const ExternalUrl& start() const noexcept { return start_; }
  const std::optional<std::string>& title() const noexcept { return title_; }
  std::optional<bool> devtools() const noexcept { return devtools_; }
  // What the backend does: the field's value, or its meaning when unset.
  bool devtools_enabled() const noexcept { return devtools_.value_or(false); }
  std::optional<Size> inner_size() const noexcept { return size_; }
  Size inner_size_or_default() const noexcept { return size_.value_or(default_inner_size); }
  bool drag_drop_handler() const noexcept { return drag_drop_; }
  const std::optional<MenuBar>& menu() const noexcept { return menu_; }
  NavigationHandler& navigation_handler() noexcept { return navigation_; }
  NewWindowHandler& new_window_handler() noexcept { return new_window_; }
  PermissionHandler& permission_handler() noexcept { return permission_; }
  DownloadHandler& download_handler() noexcept { return download_; }
  MenuEventHandler& menu_event_handler() noexcept { return menu_event_; }

 private:
  App* app_;
  std::string label_;
  ExternalUrl start_;
  std::optional<std::string> title_;
  std::optional<bool> devtools_;
  std::optional<Size> size_;
  bool drag_drop_ = true;
  std::optional<MenuBar> menu_;
  NavigationHandler navigation_;
  NewWindowHandler new_window_;
  PermissionHandler permission_;
  DownloadHandler download_;
  MenuEventHandler menu_event_;
};

// ---- Windows and the running application -------------------------------------

class WebviewWindow : public Window {
 public:
  // The URL of the page the web view shows, or an error when the shell
  // cannot tell it or its text does not parse.
  [[nodiscard]] virtual Result<url::Url> url() = 0;
  [[nodiscard]] virtual Result<void> reload() = 0;
  [[nodiscard]] virtual Result<void> navigate(url::Url target) = 0;
};

// The running application, as the setup hook and handlers see it.
class App {
 public:
  virtual ~App() = default;

  // Menus. The defaults make plain values with generated ids; backends that
  // make native objects up front override them.
  [[nodiscard]] virtual Result<MenuItem> create_menu_item(std::string id, std::string text, bool enabled,
                                                          std::optional<Accelerator> accelerator);
  [[nodiscard]] virtual Result<Submenu> create_submenu(std::string text, bool enabled);
  [[nodiscard]] virtual Result<void> append(Submenu& submenu, MenuItem item);
  [[nodiscard]] virtual Result<MenuBar> create_menu_bar();
  [[nodiscard]] virtual Result<void> append(MenuBar& bar, Submenu submenu);

  // The web-view window with this label, or null when there is none.
  [[nodiscard]] virtual WebviewWindow* get_webview_window(std::string_view label) = 0;

  // Called by WebviewWindowBuilder::build.
  [[nodiscard]] virtual Result<WebviewWindow*> build_window(WebviewWindowBuilder&& description) = 0;

 protected:
  std::string next_menu_id();

 private:
  std::uint64_t menu_ids_ = 0;
};

inline Result<WebviewWindow*> WebviewWindowBuilder::build() && { return app_->build_window(std::move(*this)); }

// ---- Start-up ------------------------------------------------------------------

// The setup hook: called once, on the event-loop thread, at its ready event.
using SetupHook = Result<void> (*)(App&);

class Builder {
 public:
  static Builder create() { return Builder(); }
  // Replaces the hook set before (initially one that does nothing).
  Builder& setup(SetupHook hook) noexcept { setup_ = hook; return *this; }
  [[nodiscard]] SetupHook setup_hook() const noexcept { return setup_; }

 private:
  Builder() = default;
  static Result<void> no_setup(App&) { return {}; }
  SetupHook setup_ = &no_setup;
};

// Builds the application and runs its event loop on the calling thread.
// Implemented by the backend that is linked in. When the loop ends the shell
// ends the process itself (status 0); a failing setup hook ends it with the
// report "Failed to setup app: error encountered during setup hook: ..." and
// status 101. It comes back only with an error from before the loop started.
[[nodiscard]] Result<void> run(Builder builder, AppContext context);

// The default window icon from the executable's own icon resource, at the
// system's icon size (32 where the system reports none), as RGBA; nullopt
// when it cannot be loaded. Implemented by the backend that is linked in.
[[nodiscard]] std::optional<Image> load_default_window_icon();

}  // namespace velmora::shell
