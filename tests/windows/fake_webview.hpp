// Fake engine objects for the window's tests: the web view environment, its
// controller and web view, their settings and the event objects the
// backend's handlers are given, recording what the backend does with them.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine_stubs.hpp"
#include "fake_events.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32::testing {

// What the window was like when the web view was asked for.
struct Seen {
  HWND hwnd = nullptr;
  RECT client{};
  bool visible = true;
  std::wstring title;
  std::wstring first_menu;
  std::wstring first_item;
};

// The one setting or registration the fake engine refuses (E_FAIL), named
// as in FakeWebView::added or by the setting; empty: none.
extern std::string failing_step;

// What the fake engine answers a setting or registration; `slot` keeps what
// was set when it is taken.
template <class T, class V>
HRESULT take(const char* step, T& slot, V value) {
  if (failing_step == step) return E_FAIL;
  slot = value;
  return S_OK;
}

// The web view's settings, as the backend leaves them.
class FakeSettings final : public StubICoreWebView2Settings3 {
 public:
  std::optional<BOOL> devtools, web_messages, host_objects, browser_keys, zoom_control;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return take("AreDevToolsEnabled", devtools, v); }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override {
    return take("IsWebMessageEnabled", web_messages, v);
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override {
    return take("AreHostObjectsAllowed", host_objects, v);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
    return take("AreBrowserAcceleratorKeysEnabled", browser_keys, v);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override {
    return take("IsZoomControlEnabled", zoom_control, v);
  }
};

// The web view's profile: the colour scheme it is left with.
class FakeProfile final : public StubICoreWebView2Profile {
 public:
  std::optional<COREWEBVIEW2_PREFERRED_COLOR_SCHEME> color_scheme;
  HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME v) override {
    return take("PreferredColorScheme", color_scheme, v);
  }
};

// The reference count of a fake, mirrored so a test can see what the backend
// still holds.
template <class Base>
class Counted : public Base {
 public:
  LONG refs = 1;
  ULONG STDMETHODCALLTYPE AddRef() override {
    ++refs;
    return Base::AddRef();
  }
  ULONG STDMETHODCALLTYPE Release() override {
    --refs;
    return Base::Release();
  }
};

// The engine's own questions that have fixed answers, as the backend leaves them.
// With `throws` set, the first answer fails as with no memory left, so the
// handler's body throws; the next is recorded.
template <class Stub>
class FakeCancellable final : public Stub, public FailingCalls {
 public:
  std::optional<BOOL> cancel;
  bool throws = false;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    if (std::exchange(throws, false)) throw std::bad_alloc();
    VELMORA_FAILS("put_Cancel");
    cancel = v;
    return S_OK;
  }
};
using FakeScreenCapture = FakeCancellable<StubICoreWebView2ScreenCaptureStartingEventArgs>;
using FakeSaveAs = FakeCancellable<StubICoreWebView2SaveAsUIShowingEventArgs>;
using FakeExternalScheme = FakeCancellable<StubICoreWebView2LaunchingExternalUriSchemeEventArgs>;

// A context menu as the engine offers it: named items, submenus with theirs.
class FakeMenuItems;
class FakeMenuItem final : public StubICoreWebView2ContextMenuItem {
 public:
  std::optional<std::wstring> name;  // none: the engine fails to tell it
  ComPtr<FakeMenuItems> children;    // a submenu when set
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return co_string(name, out); }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* out) override {
    *out = children ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Children(ICoreWebView2ContextMenuItemCollection** out) override;
};

class FakeMenuItems final : public StubICoreWebView2ContextMenuItemCollection {
 public:
  std::vector<ComPtr<FakeMenuItem>> items;
  bool throws = false;  // reading it fails as with no memory left
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* out) override {
    if (throws) throw std::bad_alloc();
    *out = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 i, ICoreWebView2ContextMenuItem** out) override {
    if (i >= items.size()) return E_INVALIDARG;
    items[i]->AddRef();
    *out = items[i].get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 i) override {
    if (i >= items.size()) return E_INVALIDARG;
    items.erase(items.begin() + i);
    return S_OK;
  }
  // The names left, submenus' items after a slash.
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> out;
    for (const auto& item : items) {
      out.push_back(item->name.value_or(L"?"));
      if (item->children) {
        for (const auto& child : item->children->names()) out.push_back(out.back() + L"/" + child);
      }
    }
    return out;
  }
};

// A menu of items with these names (none: the engine fails to tell it).
ComPtr<FakeMenuItems> menu_of(std::initializer_list<std::optional<std::wstring>> names);

class FakeContextMenu final : public StubICoreWebView2ContextMenuRequestedEventArgs, public FailingCalls {
 public:
  ComPtr<FakeMenuItems> items = make_fake<FakeMenuItems>();
  std::optional<BOOL> handled;
  HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
    VELMORA_FAILS("get_MenuItems");
    if (!items) return E_FAIL;
    items->AddRef();
    *out = items.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    VELMORA_FAILS("put_Handled");
    handled = v;
    return S_OK;
  }
};

// A resource request of the page, and the local answer the backend may give.
class FakeResponse final : public StubICoreWebView2WebResourceResponse {
 public:
  int status = 0;
  std::wstring reason;
  bool has_content = false;
};

class FakeRequest final : public StubICoreWebView2WebResourceRequest, public FailingCalls {
 public:
  std::wstring uri;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    VELMORA_FAILS("get_Uri");
    return co_string(uri, out);
  }
};

// Its own calls fail by name, its request's as "request get_Uri".
class FakeResourceRequested final : public StubICoreWebView2WebResourceRequestedEventArgs, public FailingCalls {
 public:
  ComPtr<FakeRequest> request = make_fake<FakeRequest>();
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  ComPtr<ICoreWebView2WebResourceResponse> response;  // what the backend answered with
  void fail(const std::string& call, HRESULT hr = E_FAIL, int times = -1) {
    if (call == "request get_Uri") {
      request->fail("get_Uri", hr, times);
    } else {
      FailingCalls::fail(call, hr, times);
    }
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    VELMORA_FAILS("get_Request");
    request->AddRef();
    *out = request.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    VELMORA_FAILS("get_ResourceContext");
    *out = context;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* r) override {
    VELMORA_FAILS("put_Response");
    response = ComPtr<ICoreWebView2WebResourceResponse>::share(r);
    return S_OK;
  }
};

// The web view: its settings, the handlers the backend adds (and how often),
// what it loads. It answers as every version of the web view up to the one
// whose events the backend uses last.
class FakeWebView final : public Counted<StubICoreWebView2_27> {
 public:
  ComPtr<FakeSettings> settings = make_fake<FakeSettings>();
  ComPtr<FakeProfile> profile = make_fake<FakeProfile>();
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> download;
  ComPtr<ICoreWebView2ServerCertificateErrorDetectedEventHandler> certificate;
  ComPtr<ICoreWebView2LaunchingExternalUriSchemeEventHandler> external_scheme;
  ComPtr<ICoreWebView2BasicAuthenticationRequestedEventHandler> authentication;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> completed;
  ComPtr<ICoreWebView2ContextMenuRequestedEventHandler> context_menu;
  ComPtr<ICoreWebView2SaveAsUIShowingEventHandler> save_as;
  ComPtr<ICoreWebView2ScreenCaptureStartingEventHandler> screen_capture;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> resource_filters;
  std::vector<std::wstring> scripts;  // added to run in every document
  std::map<std::string, int> added;  // registrations by event (and scripts, filters)
  int added_before_first_load = -1;  // registrations when the first page was asked for
  ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullscreen_changed;
  BOOL contains_fullscreen = FALSE;
  std::vector<std::wstring> navigated;
  std::vector<std::wstring> pages;  // NavigateToString
  std::wstring source = L"https://app.velmora.ru/";
  int reloads = 0;
  int stops = 0;
  ICoreWebView2Environment* made_in = nullptr;    // the environment that made it (not held)
  ComPtr<ICoreWebView2Environment> environment;  // another one it says it was made in, if set
  int newest = 27;  // the newest web view interface it answers as, as a runtime of its age
  ICoreWebView2* webview_ptr() { return this; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    static const IID* const versions[] = {
        &IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
        &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,
        &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
        &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
        &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
        &IID_ICoreWebView2_21, &IID_ICoreWebView2_22, &IID_ICoreWebView2_23, &IID_ICoreWebView2_24,
        &IID_ICoreWebView2_25, &IID_ICoreWebView2_26, &IID_ICoreWebView2_27};
    for (int version = 1; version <= 27; ++version) {
      if (!IsEqualIID(riid, *versions[version - 1])) continue;
      if (version > newest) {
        *out = nullptr;
        return E_NOINTERFACE;
      }
      *out = static_cast<ICoreWebView2_27*>(this);
      AddRef();
      return S_OK;
    }
    return Counted::QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    settings->AddRef();
    *out = settings.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** out) override {
    if (failing_step == "Profile") return E_FAIL;
    profile->AddRef();
    *out = profile.get();
    return S_OK;
  }
  template <class Handler>
  HRESULT keep(const char* event, ComPtr<Handler>& slot, Handler* h) {
    if (failing_step == event) return E_FAIL;
    slot = ComPtr<Handler>::share(h);
    ++added[event];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken*) override {
    return keep("NavigationStarting", navigation, h);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken*) override {
    return keep("NewWindowRequested", new_window, h);
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h,
                                                    EventRegistrationToken*) override {
    return keep("PermissionRequested", permission, h);
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                 EventRegistrationToken*) override {
    return keep("DownloadStarting", download, h);
  }
  HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(ICoreWebView2ServerCertificateErrorDetectedEventHandler* h,
                                                               EventRegistrationToken*) override {
    return keep("ServerCertificateErrorDetected", certificate, h);
  }
  HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler* h,
                                                             EventRegistrationToken*) override {
    return keep("BasicAuthenticationRequested", authentication, h);
  }
  HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler* h,
                                                           EventRegistrationToken*) override {
    return keep("LaunchingExternalUriScheme", external_scheme, h);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken*) override {
    return keep("ProcessFailed", process_failed, h);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken*) override {
    return keep("NavigationCompleted", completed, h);
  }
  HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* h,
                                                     EventRegistrationToken*) override {
    return keep("ContextMenuRequested", context_menu, h);
  }
  HRESULT STDMETHODCALLTYPE add_SaveAsUIShowing(ICoreWebView2SaveAsUIShowingEventHandler* h,
                                                EventRegistrationToken*) override {
    return keep("SaveAsUIShowing", save_as, h);
  }
  HRESULT STDMETHODCALLTYPE add_ScreenCaptureStarting(ICoreWebView2ScreenCaptureStartingEventHandler* h,
                                                      EventRegistrationToken*) override {
    return keep("ScreenCaptureStarting", screen_capture, h);
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                     EventRegistrationToken*) override {
    return keep("WebResourceRequested", resource_requested, h);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    if (failing_step == "resource filter") return E_FAIL;
    resource_filters.emplace_back(uri, context);
    ++added["resource filter"];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    if (failing_step == "document script") return E_FAIL;
    scripts.emplace_back(script);
    ++added["document script"];
    // The engine answers later; here at once.
    auto handler = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(done);
    if (handler) handler->Invoke(failing_step == "document script completion" ? E_FAIL : S_OK, L"script-1");
    return S_OK;
  }
  void first_load() {
    if (added_before_first_load >= 0) return;
    added_before_first_load = 0;
    for (const auto& [event, count] : added) added_before_first_load += count;
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* h, EventRegistrationToken*) override {
    return keep("ContainsFullScreenElementChanged", fullscreen_changed, h);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override {
    *out = contains_fullscreen;
    return S_OK;
  }
  // The page shows an element fullscreen, or stops.
  void set_fullscreen(BOOL value) {
    contains_fullscreen = value;
    fullscreen_changed->Invoke(this, nullptr);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    first_load();
    navigated.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    first_load();
    pages.emplace_back(html);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return co_string(source, out); }
  HRESULT STDMETHODCALLTYPE Reload() override {
    ++reloads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    ++stops;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** out) override {
    ICoreWebView2Environment* said = environment ? environment.get() : made_in;
    if (said == nullptr) return E_FAIL;
    said->AddRef();
    *out = said;
    return S_OK;
  }
};

class FakeController final : public Counted<StubICoreWebView2Controller4> {
 public:
  ComPtr<FakeWebView> webview = make_fake<FakeWebView>();
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> keys;  // the first one added
  std::vector<ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>> key_handlers;
  std::optional<BOOL> external_drop;
  RECT bounds{};
  double zoom = 1.0;
  int zoom_sets = 0;
  ComPtr<ICoreWebView2ZoomFactorChangedEventHandler> zoom_changed;
  int closed = 0;

  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* h,
                                                  EventRegistrationToken*) override {
    if (failing_step == "ZoomFactorChanged") return E_FAIL;
    zoom_changed = ComPtr<ICoreWebView2ZoomFactorChangedEventHandler>::share(h);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) override {
    *out = zoom;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double v) override {
    zoom = v;
    ++zoom_sets;
    // As the engine may: report the change at once.
    if (zoom_changed) zoom_changed->Invoke(this, nullptr);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    webview->AddRef();
    *out = webview.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                      EventRegistrationToken*) override {
    // The menu's keys are added first, the zoom keys second.
    if (failing_step == "AcceleratorKeyPressed " + std::to_string(key_handlers.size() + 1)) return E_FAIL;
    key_handlers.push_back(ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>::share(h));
    if (!keys) keys = key_handlers.back();
    return S_OK;
  }
  // A key pressed in the web view: every handler hears it, in the order added.
  void press(FakeAcceleratorKey& key) {
    for (auto& handler : key_handlers) handler->Invoke(this, &key);
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL v) override { return take("AllowExternalDrop", external_drop, v); }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override { bounds = r; return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++closed;
    return S_OK;
  }
};

class FakeEnvironment final : public Counted<ComObject<ICoreWebView2Environment, IID_ICoreWebView2Environment>>,
                              public FailingCalls {
 public:
  Seen seen;
  // The web view is made only when the test says (complete_late); until then
  // the event loop is told to end, so the window stops waiting for it.
  bool late = false;
  HRESULT result = E_FAIL;
  ComPtr<FakeController> controller;  // handed to the backend when result succeeds
  int created = 0;                    // controllers asked for
  int responses = 0;                  // local responses made

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    ++created;
    seen.hwnd = parent;
    GetClientRect(parent, &seen.client);
    seen.visible = IsWindowVisible(parent) != FALSE;
    wchar_t text[128] = {};
    GetWindowTextW(parent, text, 128);
    seen.title = text;
    HMENU bar = GetMenu(parent);
    if (GetMenuStringW(bar, 0, text, 128, MF_BYPOSITION) > 0) seen.first_menu = text;
    if (GetMenuStringW(GetSubMenu(bar, 0), 0, text, 128, MF_BYPOSITION) > 0) seen.first_item = text;
    // Completes later, from the message queue, as the engine does.
    pending_ = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    current_ = this;
    if (late) {
      PostQuitMessage(0);
    } else {
      SetTimer(nullptr, 0, 1, &FakeEnvironment::complete);
    }
    return S_OK;
  }
  // The web view asked for comes now, to whoever still holds the handler.
  void complete_late() {
    if (controller) controller->webview->made_in = this;
    auto handler = std::move(pending_);
    if (handler) handler->Invoke(result, SUCCEEDED(result) ? controller.get() : nullptr);
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse** out) override {
    VELMORA_FAILS("CreateWebResourceResponse");
    ++responses;
    auto response = make_fake<FakeResponse>();
    response->status = status;
    response->reason = reason;
    response->has_content = content != nullptr;
    response->AddRef();
    *out = response.get();
    return S_OK;
  }
  std::optional<std::wstring> version;  // unset: it cannot be told
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override { return co_string(version, out); }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  static void CALLBACK complete(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (current_->controller) current_->controller->webview->made_in = current_;
    auto handler = std::move(current_->pending_);
    handler->Invoke(current_->result, SUCCEEDED(current_->result) ? current_->controller.get() : nullptr);
    if (SUCCEEDED(current_->result)) latest = current_->controller;
  }

 public:
  static inline ComPtr<FakeController> latest;  // the controller handed out last, by any environment

 private:
  static inline FakeEnvironment* current_ = nullptr;
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> pending_;
};

}  // namespace velmora::shell::win32::testing
