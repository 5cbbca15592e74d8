// The page's permission requests, screen sharing among them, answered by the
// window's permission policy without asking the user; where the policy
// refuses the pointer lock, which the engine never asks about, the page is
// given a requestPointerLock that fails.
#pragma once

#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class FirstFailure;
class WebviewWindow;

void attach_permissions(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);

}  // namespace velmora::shell::win32
