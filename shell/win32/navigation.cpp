/*
 * Connects a window's navigation rules to its web view through three event handlers. A starting
 * navigation goes to recovery_ first and, if that gives no answer, to the navigation policy, whose
 * result is noted in refused_documents_. The document request handler consults that same record,
 * so the two handlers work as a pair. Launches of external URI schemes get a refusing handler of
 * their own. The result of each registration goes to failed with an English and a Russian text.
 */
#include "shell/win32/navigation.hpp"

#include "shell/win32/engine_handlers.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32 {
namespace {

using NavigationStartingHandler = Callback<ICoreWebView2NavigationStartingEventHandler,
                                           IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                           ICoreWebView2NavigationStartingEventArgs*>;
using ResourceRequestedHandler = Callback<ICoreWebView2WebResourceRequestedEventHandler,
                                          IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                          ICoreWebView2WebResourceRequestedEventArgs*>;
using ExternalSchemeHandler = Callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                                      IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler, ICoreWebView2*,
                                      ICoreWebView2LaunchingExternalUriSchemeEventArgs*>;

}  // namespace

// The handlers hold the window by reference, so it must outlive the events of this web view.
void attach_navigation(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed) {
  EventRegistrationToken token{};
  failed(webview.add_NavigationStarting(
             refusing<NavigationStartingHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                   // An answer from recovery_ ends the matter: the policy is not asked and nothing
                   // is noted for the request handler.
                   if (auto settled = window.recovery_->navigation_starting(*args)) return *settled;
                   const HRESULT answered = apply_navigation_policy(*args, window.description_.navigation_handler());
                   // Noted before the handler returns, so that the record is in place when the
                   // engine goes on to request the document.
                   window.refused_documents_.note(*args, answered);
                   return answered;
                 }).get(),
             &token),
         "could not watch navigations", "Не удалось подключить проверку переходов.");
  // The engine may send a refused navigation's request all the same: its
  // document request is answered here, so it never leaves the machine. A
  // document request that cannot be read is answered so too.
  window.refused_documents_.clear();
  // WebView2 raises WebResourceRequested only for requests that match a filter, so without this
  // the handler below would not run. The pattern takes in all addresses, while the context limits
  // it to documents and leaves out images and scripts.
  failed(webview.AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT),
         "could not watch document requests", "Не удалось подключить проверку запросов страниц.");
  failed(webview.add_WebResourceRequested(
             refusing<ResourceRequestedHandler>(
                 [&window](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                   // The environment is read from the window at each event, not captured at
                   // registration.
                   return answer_refused_document(*args, window.refused_documents_, window.environment_.get());
                 }).get(),
             &token),
         "could not watch document requests", "Не удалось подключить проверку запросов страниц.");
  // No other program is started for a link.
  failed(webview.add_LaunchingExternalUriScheme(
             refusing_all<ExternalSchemeHandler, ICoreWebView2LaunchingExternalUriSchemeEventArgs>().get(), &token),
         "could not refuse other programs' schemes", "Не удалось запретить запуск других программ по ссылкам.");
}

}  // namespace velmora::shell::win32
