/*
 * Turns the web view's report of a fullscreen element into a change of the host window. The
 * handler that attach registers reads the current state and calls enter or leave. enter puts
 * placement, style and menu into keeper_ before it touches the window, and leave takes them out to
 * restore them. While the keeper holds that record the detached menu belongs to this object, hence
 * the destructor.
 */
#include "shell/win32/fullscreen.hpp"

#include "shell/win32/com.hpp"

namespace velmora::shell::win32 {
namespace {

using FullscreenChangedHandler = Callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                                          IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                                          ICoreWebView2*, IUnknown*>;

}  // namespace

WindowFullscreen::~WindowFullscreen() {
  // A window destroyed while fullscreen destroys only the menu it holds.
  if (const auto before = keeper_.leave(); before && before->menu != nullptr) DestroyMenu(before->menu);
}

HRESULT WindowFullscreen::attach(ICoreWebView2& webview, HWND hwnd) {
  followed_ = &webview;
  EventRegistrationToken token{};
  // The token is not kept, so nothing here unregisters an earlier web view's handler; the
  // comparison with followed_ is what silences it.
  return webview.add_ContainsFullScreenElementChanged(
      FullscreenChangedHandler::make([this, hwnd](ICoreWebView2* sender, IUnknown*) {
        BOOL contains = FALSE;
        // A web view replaced since (its process lost) moves the window no more.
        if (sender == nullptr || sender != followed_ || FAILED(sender->get_ContainsFullScreenElement(&contains))) {
          return S_OK;
        }
        if (contains) {
          enter(hwnd);
        } else {
          leave(hwnd);
        }
        return S_OK;
      }).get(),
      &token);
}

void WindowFullscreen::enter(HWND hwnd) {
  Placement before{};
  before.placement.length = sizeof before.placement;
  // Both queries that can fail come before keeper_.enter, so a failure leaves window and keeper
  // unchanged.
  if (!GetWindowPlacement(hwnd, &before.placement)) return;
  before.style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  before.menu = GetMenu(hwnd);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  // The record has to be taken before the changes below; read later, it would hold the borderless
  // style and no menu.
  if (!keeper_.enter(before)) return;
  // SetMenu detaches the menu without destroying it.
  SetMenu(hwnd, nullptr);
  SetWindowLongPtrW(hwnd, GWL_STYLE, (before.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
  // rcMonitor includes the taskbar's area. Its coordinates span all monitors: one from 1920 to
  // 3840 gives left 1920 and width 1920.
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

void WindowFullscreen::leave(HWND hwnd) {
  const auto before = keeper_.leave();
  if (!before) return;
  SetWindowLongPtrW(hwnd, GWL_STYLE, before->style);
  SetMenu(hwnd, before->menu);
  SetWindowPlacement(hwnd, &before->placement);
  // Moves and sizes nothing; SWP_FRAMECHANGED makes Windows recompute the frame, without which the
  // restored style may not show.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

}  // namespace velmora::shell::win32
