// New-window requests of the window's web view, put to the window's
// new-window policy from a task of the window's own queue.
#pragma once

#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class FirstFailure;
class WebviewWindow;

void attach_new_window(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);

}  // namespace velmora::shell::win32
