#include "shell/win32/permissions.hpp"

#include "shell/win32/application.hpp"
#include "shell/win32/engine_handlers.hpp"
#include "shell/win32/pending.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32 {
namespace {

using PermissionRequestedHandler = Callback<ICoreWebView2PermissionRequestedEventHandler,
                                            IID_ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                                            ICoreWebView2PermissionRequestedEventArgs*>;
using ScreenCaptureHandler = Callback<ICoreWebView2ScreenCaptureStartingEventHandler,
                                      IID_ICoreWebView2ScreenCaptureStartingEventHandler, ICoreWebView2*,
                                      ICoreWebView2ScreenCaptureStartingEventArgs*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;

}  // namespace

void attach_permissions(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed) {
  // The engine asks nothing before it locks the pointer: where the policy
  // refuses it, the page is given a requestPointerLock that fails, in every
  // document before its scripts. Waited for: the first page must not load
  // before it is in place.
  if (refuses_pointer_lock(window.description_.permission_handler(), window.handle())) {
    Pending<IUnknown> added;
    const HRESULT script_asked = webview.AddScriptToExecuteOnDocumentCreated(
        pointer_lock_refusal_script, ScriptAdded::make([done = added.completion()](HRESULT result, LPCWSTR) {
                                       return done(result, nullptr);
                                     }).get());
    HRESULT script_added = E_PENDING;
    if (SUCCEEDED(script_asked)) script_added = added.wait() ? added.result() : E_ABORT;
    failed(FAILED(script_asked) ? script_asked : script_added, "could not add the pointer-lock refusal",
           "Не удалось запретить странице захват указателя.");
  }
  EventRegistrationToken token{};
  failed(webview.add_PermissionRequested(
             refusing<PermissionRequestedHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                   return apply_permission_policy(*args, window.description_.permission_handler(), window.handle());
                 }).get(),
             &token),
         "could not watch permission requests", "Не удалось подключить запрет разрешений.");
  // Screen sharing is a permission like the others; the engine asks for it
  // by an event of its own, not the permission event.
  failed(webview.add_ScreenCaptureStarting(
             refusing<ScreenCaptureHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2ScreenCaptureStartingEventArgs* args) {
                   return apply_screen_capture_policy(*args, window.description_.permission_handler(),
                                                      window.handle());
                 }).get(),
             &token),
         "could not watch screen sharing", "Не удалось подключить запрет показа экрана.");
}

}  // namespace velmora::shell::win32
