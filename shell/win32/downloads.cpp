/*
 * Applies the window's download policy when a download starts, follows a permitted download to its
 * end, and closes the ways of saving that bypass the policy. The start handler decides first and
 * only then subscribes to the download's state, so a refused download has no state handler.
 * Context menu and "Save as" events are handled separately, without consulting the policy.
 */
#include "shell/win32/downloads.hpp"

#include <memory>

#include "shell/win32/engine_handlers.hpp"
#include "shell/win32/webview_window.hpp"

namespace velmora::shell::win32 {
namespace {

using DownloadStartingHandler = Callback<ICoreWebView2DownloadStartingEventHandler,
                                         IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                                         ICoreWebView2DownloadStartingEventArgs*>;
using DownloadStateHandler = Callback<ICoreWebView2StateChangedEventHandler, IID_ICoreWebView2StateChangedEventHandler,
                                      ICoreWebView2DownloadOperation*, IUnknown*>;
using ContextMenuHandler = Callback<ICoreWebView2ContextMenuRequestedEventHandler,
                                    IID_ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2ContextMenuRequestedEventArgs*>;
using SaveAsHandler = Callback<ICoreWebView2SaveAsUIShowingEventHandler, IID_ICoreWebView2SaveAsUIShowingEventHandler,
                               ICoreWebView2*, ICoreWebView2SaveAsUIShowingEventArgs*>;

}  // namespace

void attach_downloads(WebviewWindow& window, ICoreWebView2_27& webview, FirstFailure& failed) {
  EventRegistrationToken token{};
  failed(webview.add_DownloadStarting(
             refusing<DownloadStartingHandler>([&window](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
               // A copy held by value: the state handler below captures it with the window handle,
               // and not `window` itself, because a download's events need not end with this call.
               DownloadHandler policy = window.description_.download_handler();
               const auto start = apply_download_start(*args, policy, window.handle());
               if (!start) return start.error();
               // Without a policy there is nobody to tell about the end, so no state handler is
               // added.
               if (*start == DownloadStart::refused || !policy) return S_OK;
               ComPtr<ICoreWebView2DownloadOperation> download;
               if (FAILED(args->get_DownloadOperation(download.put())) || !download) return S_OK;
               // The handler is built before add_StateChanged fills in the token. Sharing one slot
               // lets it read the final value later; a plain copy would keep the empty one.
               auto state_token = std::make_shared<EventRegistrationToken>();
               // The handler works on `sender` and does not capture `download`: a reference back
               // to the object that holds the handler would keep both alive.
               download->add_StateChanged(
                   DownloadStateHandler::make([policy, state_token, view = window.handle()](
                                                  ICoreWebView2DownloadOperation* sender, IUnknown*) mutable {
                     // A true result ends the subscription, so the policy is not told again
                     // through it.
                     if (report_download_end(*sender, policy, view)) sender->remove_StateChanged(*state_token);
                     return S_OK;
                   }).get(),
                   state_token.get());
               return S_OK;
             }).get(),
             &token),
         "could not watch downloads", "Не удалось подключить проверку загрузок.");
  // Saves that bypass the download policy: the context menu loses their
  // items, and the page's "Save as" (its keys, or a way the menu does not
  // show) is refused.
  failed(webview.add_ContextMenuRequested(
             refusing<ContextMenuHandler>([](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
               ComPtr<ICoreWebView2ContextMenuItemCollection> items;
               if (HRESULT hr = args->get_MenuItems(items.put()); FAILED(hr) || !items) {
                 // Without the collection the save items cannot be taken out. Returning S_OK alone
                 // would let the engine open its menu with them still there.
                 return args->put_Handled(TRUE);
               }
               // Should the items not come off, no menu is shown at all.
               if (FAILED(remove_saves_without_download(*items))) return args->put_Handled(TRUE);
               // Handled stays unset, so the engine shows its own menu with the items that remain.
               return S_OK;
             }).get(),
             &token),
         "could not watch the context menu", "Не удалось убрать из контекстного меню команды сохранения.");
  failed(webview.add_SaveAsUIShowing(refusing_all<SaveAsHandler, ICoreWebView2SaveAsUIShowingEventArgs>().get(),
                                     &token),
         "could not refuse the page's save", "Не удалось запретить сохранение страницы.");
}

}  // namespace velmora::shell::win32
