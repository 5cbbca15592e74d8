// The Windows backend's own window messages and timer ids, in one place so
// that no two of them share a number.
#pragma once

#include <windows.h>

namespace velmora::shell::win32 {

// A task of the window's own queue is waiting (WebviewWindow::post).
inline constexpr UINT run_task_message = WM_APP + 1;
// The event loop's first message, a thread message; the setup hook runs when
// it arrives (run.cpp).
inline constexpr UINT ready_message = WM_APP + 2;
// The system's connectivity notification: a network connection is there
// again (recovery.cpp's NetworkWatch).
inline constexpr UINT network_back_message = WM_APP + 16;

// The window's timer for the next automatic retry of a failed load.
inline constexpr UINT_PTR retry_timer = 0x7e7;

}  // namespace velmora::shell::win32
