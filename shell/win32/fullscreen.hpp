// Fullscreen for the page's element. The web view only reports that the page
// shows an element fullscreen and leaves the host window as it is: the window
// makes itself borderless over its whole monitor, without its menu bar, and
// gets position, size, style and menu back afterwards (shell/fullscreen.hpp).
#pragma once

#include <windows.h>

#include "shell/rules/fullscreen.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class WindowFullscreen {
 public:
  WindowFullscreen() = default;
  WindowFullscreen(const WindowFullscreen&) = delete;
  WindowFullscreen& operator=(const WindowFullscreen&) = delete;
  ~WindowFullscreen();

  // Follows the web view's fullscreen element with `hwnd` from now on, and
  // no longer an earlier web view's; `hwnd` must live as long as this object.
  HRESULT attach(ICoreWebView2& webview, HWND hwnd);

  void enter(HWND hwnd);
  void leave(HWND hwnd);
  [[nodiscard]] bool active() const noexcept { return keeper_.active(); }

 private:
  struct Placement {
    WINDOWPLACEMENT placement;
    LONG_PTR style;
    HMENU menu;  // detached while fullscreen: owned here until it is back
  };
  FullscreenKeeper<Placement> keeper_;
  const ICoreWebView2* followed_ = nullptr;  // the web view attached last; only compared
};

}  // namespace velmora::shell::win32
