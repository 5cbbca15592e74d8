// Navigations of the window's web view: each top-level one the page starts
// is put to the window's navigation policy (after the recovery's own pages),
// a refused one's document request is answered locally, and no link starts
// another program.
#pragma once

#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32 {

class FirstFailure;
class WebviewWindow;

void attach_navigation(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed);

}  // namespace velmora::shell::win32
