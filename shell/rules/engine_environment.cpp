/*
 * Keeps one constant table of variable names per engine and tests a name against it.
 * engine_switches picks the table, and is_engine_switch walks it: each entry decides between a
 * whole-name and a prefix match, while the engine decides whether letter case counts. The tables
 * have static lifetime, so the returned span stays valid for the whole run.
 */
#include "shell/rules/engine_environment.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora::shell {

namespace {

// With `prefix` false an entry matches the whole name only, so related variables each need their
// own entry: "SNAP" does not cover "SNAP_NAME".
constexpr std::array webkitgtk_switches{
    EngineSwitch{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", false,
                 "web processes start without bubblewrap and seccomp (WebKitGTK's process launcher)"},
    EngineSwitch{"WEBKIT_FORCE_SANDBOX", false,
                 "\"0\" turns the web-process sandbox off (older WebKitGTK releases' launcher)"},
    EngineSwitch{"SNAP", false,
                 "with SNAP_NAME and SNAP_REVISION: taken as running inside a snap, web processes start "
                 "without bubblewrap (WebKitGTK's sandbox detection)"},
    EngineSwitch{"SNAP_NAME", false, "as SNAP"},
    EngineSwitch{"SNAP_REVISION", false, "as SNAP"},
    EngineSwitch{"WEBKIT_INSPECTOR_SERVER", false,
                 "opens the remote inspector on ADDRESS:PORT, listing the open page (WebKitGTK's remote inspector)"},
    EngineSwitch{"WEBKIT_INSPECTOR_HTTP_SERVER", false,
                 "serves the inspector over HTTP on ADDRESS:PORT (WebKitGTK's remote inspector)"},
    EngineSwitch{"WEBKIT_INJECTED_BUNDLE_PATH", false,
                 "loads another injected bundle into web processes (WebKitGTK developer builds)"},
    EngineSwitch{"WEBKIT_EXEC_PATH", false,
                 "runs web and network processes from another folder (WebKitGTK developer builds)"},
};

// The system web view reads every WEBVIEW2_* variable of the process that
// creates its environment (its documentation of
// CreateCoreWebView2EnvironmentWithOptions): among them
// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER,
// WEBVIEW2_USER_DATA_FOLDER, WEBVIEW2_RELEASE_CHANNEL_PREFERENCE and
// WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER.
constexpr std::array webview2_switches{
    EngineSwitch{"WEBVIEW2_", true,
                 "browser arguments (a remote-debugging port among them), another runtime, another user data "
                 "folder, another release channel, a script debugger's pipe (the system web view's loader)"},
};

// The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
// The casts keep std::toupper defined for bytes above 0x7F, which are negative where char is
// signed.
bool same_letters(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const EngineSwitch> engine_switches(Engine engine) noexcept {
  if (engine == Engine::webview2) return webview2_switches;
  return webkitgtk_switches;
}

bool is_engine_switch(Engine engine, std::string_view name) noexcept {
  const bool any_case = engine == Engine::webview2;
  return std::ranges::any_of(engine_switches(engine), [&](const EngineSwitch& known) {
    // A prefix entry is compared with the name cut to its own length: "webview2_user_data_folder"
    // becomes "webview2_" and matches, while "WEBVIEW2" is one character short and does not.
    const std::string_view part = known.prefix ? name.substr(0, std::min(name.size(), known.name.size())) : name;
    return any_case ? same_letters(part, known.name) : part == known.name;
  });
}

}  // namespace velmora::shell
