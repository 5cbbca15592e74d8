// The window's test fixture on the fake engine objects, and what the window
// and healing tests share: the main window's description, the registrations
// a set-up web view is given, the event loop run dry.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "fake_webview.hpp"
#include "shell/win32/application.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32::testing {

class Window : public ::testing::Test {
 protected:
  // Once per process, for this suite and those built on it.
  static void SetUpTestSuite() {
    static const bool registered = WebviewWindow::register_class(GetModuleHandleW(nullptr)).has_value();
    ASSERT_TRUE(registered);
  }

  // An environment that makes a web view at once.
  static ComPtr<FakeEnvironment> ready_environment() {
    auto environment = ComPtr<FakeEnvironment>::adopt(new FakeEnvironment());
    environment->result = S_OK;
    environment->controller = make_fake<FakeController>();
    return environment;
  }
};

// The main window's description as the setup hook makes it; `log` hears of
// menu events and navigation questions.
WebviewWindowBuilder main_window(Application& app, std::vector<std::string>& log);

// Runs the messages waiting in the thread's queue; a quit is left for the
// loop above.
void run_pending_messages();

// The page asks for a resource: the response the window gave it, if any.
ComPtr<ICoreWebView2WebResourceResponse> local_answer(
    FakeWebView& webview, const wchar_t* uri,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);

// What a set-up web view has been given: each handler, the document script
// and the resource filter, once.
inline const std::map<std::string, int> every_handler_once{
    {"BasicAuthenticationRequested", 1},
    {"ContainsFullScreenElementChanged", 1},
    {"ContextMenuRequested", 1},
    {"DownloadStarting", 1},   {"LaunchingExternalUriScheme", 1}, {"NavigationCompleted", 1},
    {"NavigationStarting", 1}, {"NewWindowRequested", 1},         {"PermissionRequested", 1},
    {"ProcessFailed", 1},      {"SaveAsUIShowing", 1},            {"ScreenCaptureStarting", 1},
    {"ServerCertificateErrorDetected", 1},
    {"WebResourceRequested", 1},
    {"document script", 1},    {"resource filter", 1}};

}  // namespace velmora::shell::win32::testing
