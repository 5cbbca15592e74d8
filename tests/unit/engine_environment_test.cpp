// The engines' own switches in the environment, which the program removes.
#include <gtest/gtest.h>

#include <string>

#include "shell/rules/engine_environment.hpp"

namespace {

using velmora::shell::Engine;
using velmora::shell::is_engine_switch;

// The same name can be a switch for one engine and mean nothing to the other:
// WEBVIEW2_USER_DATA_FOLDER goes for webview2 and stays for webkitgtk. For webkitgtk the WEBKIT_
// prefix alone is not enough to remove a variable, and SNAPSHOT_DIR shows that a bare test for
// names starting with SNAP would take too much. For webview2 the prefix with its underscore
// decides, so a name nobody has listed, WebView2_Anything_New, goes while plain WEBVIEW2 stays.
TEST(EngineSwitches, EachEngineKnowsItsOwn) {
  const struct {
    Engine engine;
    std::string name;
    bool removed;
  } cases[] = {
      {Engine::webkitgtk, "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", true},
      {Engine::webkitgtk, "WEBKIT_FORCE_SANDBOX", true},
      {Engine::webkitgtk, "SNAP", true},
      {Engine::webkitgtk, "SNAP_NAME", true},
      {Engine::webkitgtk, "SNAP_REVISION", true},
      {Engine::webkitgtk, "WEBKIT_INSPECTOR_SERVER", true},
      {Engine::webkitgtk, "WEBKIT_INSPECTOR_HTTP_SERVER", true},
      {Engine::webkitgtk, "WEBKIT_INJECTED_BUNDLE_PATH", true},
      {Engine::webkitgtk, "WEBKIT_EXEC_PATH", true},
      // The user's own workarounds and settings stay.
      {Engine::webkitgtk, "WEBKIT_DISABLE_COMPOSITING_MODE", false},
      {Engine::webkitgtk, "WEBKIT_DISABLE_DMABUF_RENDERER", false},
      {Engine::webkitgtk, "SNAPSHOT_DIR", false},
      {Engine::webkitgtk, "HOME", false},
      {Engine::webkitgtk, "http_proxy", false},
      // Linux names are case-sensitive: another variable.
      {Engine::webkitgtk, "webkit_disable_sandbox_this_is_dangerous", false},
      {Engine::webkitgtk, "WEBVIEW2_USER_DATA_FOLDER", false},
      // Windows names are not: every WEBVIEW2_ variable, however written.
      {Engine::webview2, "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", true},
      {Engine::webview2, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", true},
      {Engine::webview2, "WEBVIEW2_USER_DATA_FOLDER", true},
      {Engine::webview2, "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", true},
      {Engine::webview2, "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER", true},
      {Engine::webview2, "webview2_additional_browser_arguments", true},
      {Engine::webview2, "WebView2_Anything_New", true},
      {Engine::webview2, "WEBVIEW2", false},
      {Engine::webview2, "WEBVIEW", false},
      {Engine::webview2, "PATH", false},
      {Engine::webview2, "WEBKIT_INSPECTOR_SERVER", false},
  };
  // is_engine_switch only answers for a name; this test neither sets nor removes a variable, so it
  // can share a process with other tests.
  for (const auto& c : cases) {
    EXPECT_EQ(is_engine_switch(c.engine, c.name), c.removed) << c.name;
  }
}

}  // namespace
