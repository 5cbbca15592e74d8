// Downloads of the window's web view: the window's download policy decides at
// the start and is told once when a download it let start has ended; the
// saves that bypass it (the context menu's save items, the page's "Save as")
// are taken away or refused.
#pragma once

#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class FirstFailure;
class WebviewWindow;

void attach_downloads(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);

}  // namespace velmora::shell::win32
