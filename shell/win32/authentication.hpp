// The server's questions about who is who: an HTTP authentication challenge
// cancelled unless the navigation policy's rule leaves it to the engine's own
// prompt, and an invalid certificate that never gets a way past it.
#pragma once

#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class FirstFailure;
class WebviewWindow;

void attach_authentication(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);

}  // namespace velmora::shell::win32
