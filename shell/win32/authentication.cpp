/*
 * Registers the handlers that answer HTTP authentication challenges and server certificate errors.
 * Both are wrapped by refusing, so a body that throws or returns a failure has its event answered
 * with the refusal instead.
 */
#include "shell/win32/authentication.hpp"

#include "shell/win32/engine_handlers.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32 {
namespace {

using AuthenticationHandler = Callback<ICoreWebView2BasicAuthenticationRequestedEventHandler,
                                      IID_ICoreWebView2BasicAuthenticationRequestedEventHandler, ICoreWebView2*,
                                      ICoreWebView2BasicAuthenticationRequestedEventArgs*>;
using CertificateErrorHandler = Callback<ICoreWebView2ServerCertificateErrorDetectedEventHandler,
                                         IID_ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2*,
                                         ICoreWebView2ServerCertificateErrorDetectedEventArgs*>;

}  // namespace

// Both registrations are attempted even if the first fails; `failed` keeps the first error. The
// handlers hold `window` by reference, so it must outlive their registration.
void attach_authentication(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed) {
  EventRegistrationToken token{};
  failed(webview.add_BasicAuthenticationRequested(
             refusing<AuthenticationHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
                   return apply_authentication(*args, window.description_.navigation_handler(), [&window] {
                     // Passed as a function, so the system proxy is read only if
                     // apply_authentication calls it, and then for the window's start address.
                     return read_system_proxy(window.description_.start().url);
                   });
                 }).get(),
             &token),
         "could not watch authentication requests", "Не удалось подключить проверку запросов пароля.");
  // A fixed answer: an invalid certificate never gets a way past it.
  failed(webview.add_ServerCertificateErrorDetected(
             refusing<CertificateErrorHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
                   // The recovery object hears of the error before the event is answered; should
                   // it throw, the wrapper still refuses the event.
                   window.recovery_->certificate_error(*args);
                   return args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
                 }).get(),
             &token),
         "could not watch certificate errors", "Не удалось подключить проверку сертификатов.");
}

}  // namespace velmora::shell::win32
