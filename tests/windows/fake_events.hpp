// Small stand-ins for the web view's event objects: they hand out what a
// test gives them and record what the backend sets on them (cancel, handled,
// state, result path, deferral completion). Run under Wine, where the real
// engine is not available.
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "shell/win32/com.hpp"
#include "shell/win32/webview2.hpp"

namespace velmora::shell::win32::testing {

// A CoTaskMemAlloc copy, as the engine returns strings.
inline HRESULT co_string(const std::optional<std::wstring>& text, LPWSTR* out) {
  // Both early returns leave *out untouched, so a caller must look at the HRESULT before the
  // pointer.
  if (out == nullptr) return E_POINTER;
  // Unset text plays an engine that cannot tell the string. An empty string is different: it
  // succeeds with just a terminator.
  if (!text) return E_FAIL;
  // The extra character is the terminator: L"ab" takes 3 * 2 = 6 bytes with Windows' two-byte
  // wchar_t. The receiver owns the copy and frees it with CoTaskMemFree.
  const std::size_t bytes = (text->size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, text->c_str(), bytes);
  return S_OK;
}

// The calls of a fake engine object that fail, by their name in the
// interface ("get_Uri", "put_Cancel"), each with the HRESULT it gives, for
// its next `times` calls or (-1) for good.
class FailingCalls {
 public:
  // A later entry for the same call replaces the earlier one, and `times` 0 makes the call succeed
  // again. The name must match the string in the method's VELMORA_FAILS exactly; a misspelt one
  // has no effect.
  void fail(const std::string& call, HRESULT hr = E_FAIL, int times = -1) { failing_[call] = {hr, times}; }

 protected:
  // The HRESULT the call should fail with now, or S_OK when it is not listed or its count is used
  // up. Asking uses up one failure: with `times` 2 the count goes 2, 1, 0, and the third call
  // succeeds.
  HRESULT failure(const char* call) {
    const auto it = failing_.find(call);
    if (it == failing_.end() || it->second.second == 0) return S_OK;
    // A count of -1 is never lowered, so that failure stays for good.
    if (it->second.second > 0) --it->second.second;
    // VELMORA_FAILS returns early only for failure codes; a success code such as S_FALSE given to
    // fail() lets the method carry on.
    return it->second.first;
  }

 private:
  // The transparent std::less<> lets failure() search with a plain char pointer without building a
  // string for each call.
  std::map<std::string, std::pair<HRESULT, int>, std::less<>> failing_;
};

// The first line of a fake's method that may be made to fail.
#define VELMORA_FAILS(call)                                   \
  if (const HRESULT failed_ = failure(call); FAILED(failed_)) \
  return failed_

// Adopts the reference a new object starts with instead of adding one, so the fake goes away when
// the last holder releases it. Tests fill in the public fields afterwards.
template <class T>
ComPtr<T> make_fake() {
  return ComPtr<T>::adopt(new T());
}

// Overrides an interface method no test relies on, since a class with pure virtual methods left
// could not be created. The arguments are ignored, so out parameters keep their old value.
#define VELMORA_NOT_USED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

class FakeDeferral final : public ComObject<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  // A count and not a flag, so a test can tell a deferral completed twice from one completed once.
  int completed = 0;
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completed;
    return S_OK;
  }
};

// The test sets the address and id, passes the object to the backend's handler and then reads
// `cancel`.
class FakeNavigationStarting final
    : public ComObject<ICoreWebView2NavigationStartingEventArgs, IID_ICoreWebView2NavigationStartingEventArgs>,
      public FailingCalls {
 public:
  std::optional<std::wstring> uri;
  UINT64 navigation_id = 0;
  std::optional<BOOL> cancel;  // what the backend set, if anything

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    VELMORA_FAILS("get_Uri");
    return co_string(uri, out);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    VELMORA_FAILS("get_NavigationId");
    *out = navigation_id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    // The failure check comes before the recording, so a refused call leaves `cancel` as it was.
    // The other setters that can fail keep the same order.
    VELMORA_FAILS("put_Cancel");
    cancel = value;
    return S_OK;
  }
  // Before the backend has decided, this reads as FALSE, while the field itself stays unset so
  // that a test can tell the two apart.
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    VELMORA_FAILS("get_Cancel");
    *out = cancel.value_or(FALSE);
    return S_OK;
  }
  VELMORA_NOT_USED(get_IsUserInitiated, BOOL*)
  VELMORA_NOT_USED(get_IsRedirected, BOOL*)
  VELMORA_NOT_USED(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)
};

// A finished navigation; with `http_status` set it also answers as the second
// version of the arguments, as newer runtimes do.
class FakeNavigationCompleted final
    : public ComObject<ICoreWebView2NavigationCompletedEventArgs2, IID_ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  // The defaults describe a navigation that failed for an unknown cause; a test of a successful
  // one must set `success`.
  UINT64 navigation_id = 0;
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  std::optional<int> http_status;

  // Without `http_status` the second version is refused with E_NOINTERFACE, which makes the
  // backend work with the first version alone. One pointer serves all three interfaces because
  // they form a single line of inheritance.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_ICoreWebView2NavigationCompletedEventArgs) ||
        (http_status && IsEqualIID(riid, IID_ICoreWebView2NavigationCompletedEventArgs2)) ||
        IsEqualIID(riid, IID_IUnknown)) {
      *out = static_cast<ICoreWebView2NavigationCompletedEventArgs2*>(this);
      // A successful query gives the caller a reference of its own to release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    // The out pointer is cleared on refusal, as COM requires, so a caller testing only the pointer
    // sees null.
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* out) override {
    if (!http_status) return E_NOTIMPL;
    *out = *http_status;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
    *out = success;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    *out = navigation_id;
    return S_OK;
  }
};

// A process failure; with `reason` set it also answers as the second version
// of the arguments, as newer runtimes do.
class FakeProcessFailed final
    : public ComObject<ICoreWebView2ProcessFailedEventArgs2, IID_ICoreWebView2ProcessFailedEventArgs2> {
 public:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;

  // Works as in FakeNavigationCompleted, with `reason` deciding whether the second version is
  // offered.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventArgs) ||
        (reason && IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventArgs2)) || IsEqualIID(riid, IID_IUnknown)) {
      *out = static_cast<ICoreWebView2ProcessFailedEventArgs2*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    *out = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* out) override {
    // Guards the optional for a caller that reaches this method without asking for the second
    // version first.
    if (!reason) return E_NOTIMPL;
    *out = *reason;
    return S_OK;
  }
  VELMORA_NOT_USED(get_ExitCode, int*)
  VELMORA_NOT_USED(get_ProcessDescription, LPWSTR*)
  VELMORA_NOT_USED(get_FrameInfosForFailedProcess, ICoreWebView2FrameInfoCollection**)
};

class FakeCertificateError final
    : public ComObject<ICoreWebView2ServerCertificateErrorDetectedEventArgs,
                       IID_ICoreWebView2ServerCertificateErrorDetectedEventArgs>,
      public FailingCalls {
 public:
  std::optional<std::wstring> uri;
  // Stays unset when the backend gave no answer or put_Action was made to fail.
  std::optional<COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION> action;

  HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* out) override {
    VELMORA_FAILS("get_RequestUri");
    return co_string(uri, out);
  }
  // The kind of certificate error is the same in every test; only the address and the answer vary.
  HRESULT STDMETHODCALLTYPE get_ErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    *out = COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION value) override {
    VELMORA_FAILS("put_Action");
    action = value;
    return S_OK;
  }
  VELMORA_NOT_USED(get_ServerCertificate, ICoreWebView2Certificate**)
  VELMORA_NOT_USED(get_Action, COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION*)
  VELMORA_NOT_USED(GetDeferral, ICoreWebView2Deferral**)
};

class FakeWindowFeatures final
    : public ComObject<ICoreWebView2WindowFeatures, IID_ICoreWebView2WindowFeatures> {
 public:
  // The flags are independent of the numbers below: get_Width still answers when has_size is
  // false, so a test can check that the backend heeds the flags.
  bool has_size = false;
  bool has_position = false;
  UINT32 left = 0, top = 0, width = 0, height = 0;

  HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* v) override { *v = has_position; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* v) override { *v = has_size; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Left(UINT32* v) override { *v = left; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Top(UINT32* v) override { *v = top; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Height(UINT32* v) override { *v = height; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Width(UINT32* v) override { *v = width; return S_OK; }
  VELMORA_NOT_USED(get_ShouldDisplayMenuBar, BOOL*)
  VELMORA_NOT_USED(get_ShouldDisplayStatus, BOOL*)
  VELMORA_NOT_USED(get_ShouldDisplayToolbar, BOOL*)
  VELMORA_NOT_USED(get_ShouldDisplayScrollBars, BOOL*)
};

class FakeNewWindowRequested final
    : public ComObject<ICoreWebView2NewWindowRequestedEventArgs, IID_ICoreWebView2NewWindowRequestedEventArgs>,
      public FailingCalls {
 public:
  std::optional<std::wstring> uri;
  // Made along with the event, since get_WindowFeatures uses it without a null check. To play
  // missing features, fail "get_WindowFeatures" instead of clearing it.
  ComPtr<FakeWindowFeatures> features = make_fake<FakeWindowFeatures>();
  std::optional<BOOL> handled;
  // Records only that put_NewWindow was called, even with a null web view.
  bool new_window_set = false;
  ComPtr<FakeDeferral> deferral;  // handed out when set

  // A listed failure wins over a set `deferral`; with neither, the answer is E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    VELMORA_FAILS("GetDeferral");
    if (!deferral) return E_NOTIMPL;
    // The caller gets its own reference, and the one kept here lets the test read `completed`
    // after the backend has released its own.
    deferral->AddRef();
    *out = deferral.get();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    VELMORA_FAILS("get_Uri");
    return co_string(uri, out);
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    new_window_set = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    VELMORA_FAILS("put_Handled");
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** out) override {
    VELMORA_FAILS("get_WindowFeatures");
    features->AddRef();
    *out = features.get();
    return S_OK;
  }
  VELMORA_NOT_USED(get_NewWindow, ICoreWebView2**)
  VELMORA_NOT_USED(get_Handled, BOOL*)
  VELMORA_NOT_USED(get_IsUserInitiated, BOOL*)
};

class FakePermissionRequested final
    : public ComObject<ICoreWebView2PermissionRequestedEventArgs, IID_ICoreWebView2PermissionRequestedEventArgs>,
      public FailingCalls {
 public:
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  // Unset means that no decision arrived, which is not the same as a recorded default state.
  std::optional<COREWEBVIEW2_PERMISSION_STATE> state;

  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* out) override {
    VELMORA_FAILS("get_PermissionKind");
    *out = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    VELMORA_FAILS("put_State");
    state = value;
    return S_OK;
  }
  VELMORA_NOT_USED(get_Uri, LPWSTR*)
  VELMORA_NOT_USED(get_IsUserInitiated, BOOL*)
  VELMORA_NOT_USED(get_State, COREWEBVIEW2_PERMISSION_STATE*)
  VELMORA_NOT_USED(GetDeferral, ICoreWebView2Deferral**)
};

// Plays the download through its whole life: the backend registers a handler, the test changes
// `state` and invokes that handler, and the backend asks for the new state and path.
class FakeDownload final
    : public ComObject<ICoreWebView2DownloadOperation, IID_ICoreWebView2DownloadOperation>, public FailingCalls {
 public:
  std::optional<std::wstring> uri;
  int cancelled = 0;  // Cancel() on the download itself
  // The path the download itself reports. It is separate from both paths in FakeDownloadStarting,
  // so a test sets it on its own.
  std::optional<std::wstring> result_path;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  ComPtr<ICoreWebView2StateChangedEventHandler> state_changed;  // what the backend watches with
  bool state_watch_removed = false;

  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                             EventRegistrationToken* token) override {
    state_changed = ComPtr<ICoreWebView2StateChangedEventHandler>::share(handler);
    // The value only has to come back unchanged in remove_StateChanged.
    token->value = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override {
    // True only if the last removal used the token given out above. The handler stays in
    // state_changed, so a test can still invoke it after the removal.
    state_watch_removed = token.value == 7;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    VELMORA_FAILS("get_Uri");
    return co_string(uri, out);
  }
  // Cannot be failed by name; leaving result_path unset makes it return E_FAIL.
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override { return co_string(result_path, out); }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    VELMORA_FAILS("Cancel");
    // Cancelling only counts. `state` stays as it was, and no handler is called until the test
    // does so.
    ++cancelled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* out) override {
    *out = state;
    return S_OK;
  }
  VELMORA_NOT_USED(add_BytesReceivedChanged, ICoreWebView2BytesReceivedChangedEventHandler*, EventRegistrationToken*)
  VELMORA_NOT_USED(remove_BytesReceivedChanged, EventRegistrationToken)
  VELMORA_NOT_USED(add_EstimatedEndTimeChanged, ICoreWebView2EstimatedEndTimeChangedEventHandler*,
                   EventRegistrationToken*)
  VELMORA_NOT_USED(remove_EstimatedEndTimeChanged, EventRegistrationToken)
  VELMORA_NOT_USED(get_ContentDisposition, LPWSTR*)
  VELMORA_NOT_USED(get_MimeType, LPWSTR*)
  VELMORA_NOT_USED(get_TotalBytesToReceive, INT64*)
  VELMORA_NOT_USED(get_BytesReceived, INT64*)
  VELMORA_NOT_USED(get_EstimatedEndTime, LPWSTR*)
  VELMORA_NOT_USED(get_InterruptReason, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON*)
  VELMORA_NOT_USED(Pause)
  VELMORA_NOT_USED(Resume)
  VELMORA_NOT_USED(get_CanResume, BOOL*)
};

class FakeDownloadStarting final
    : public ComObject<ICoreWebView2DownloadStartingEventArgs, IID_ICoreWebView2DownloadStartingEventArgs>,
      public FailingCalls {
 public:
  // Shared with whoever asks for it, so the download can outlive the event that announced it.
  ComPtr<FakeDownload> download = make_fake<FakeDownload>();
  std::optional<std::wstring> proposed_path;
  // Cancelling through the event is recorded here, cancelling the download itself in
  // download->cancelled, so a test can tell which way was taken, for example after one of them was
  // refused.
  std::optional<BOOL> cancel;
  std::optional<BOOL> handled;
  std::optional<std::wstring> result_path_set;

  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    VELMORA_FAILS("get_DownloadOperation");
    download->AddRef();
    *out = download.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    VELMORA_FAILS("put_Cancel");
    cancel = value;
    return S_OK;
  }
  // Gives the engine's proposal even after put_ResultFilePath, whose value goes to
  // result_path_set, so the two can be compared.
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override {
    VELMORA_FAILS("get_ResultFilePath");
    return co_string(proposed_path, out);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
    VELMORA_FAILS("put_ResultFilePath");
    // The text is copied, so it outlives the caller's buffer. The pointer must not be null.
    result_path_set = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    VELMORA_FAILS("put_Handled");
    handled = value;
    return S_OK;
  }
  VELMORA_NOT_USED(get_Cancel, BOOL*)
  VELMORA_NOT_USED(get_Handled, BOOL*)
  VELMORA_NOT_USED(GetDeferral, ICoreWebView2Deferral**)
};

class FakeAcceleratorKey final
    : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs, IID_ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
  UINT key = 0;
  BOOL was_down = FALSE;  // a repeat of a held key
  // Unset when the backend let the key through without answering.
  std::optional<BOOL> handled;

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* out) override {
    *out = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* out) override {
    *out = key;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  // Clears the whole structure first, so the fields not set below read as zero and not as the
  // caller's leftovers.
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* out) override {
    *out = COREWEBVIEW2_PHYSICAL_KEY_STATUS{};
    out->WasKeyDown = was_down;
    // A first press reports 0 here and a held key 1, however long it is held.
    out->RepeatCount = was_down ? 1 : 0;
    return S_OK;
  }
  VELMORA_NOT_USED(get_KeyEventLParam, INT*)
  VELMORA_NOT_USED(get_Handled, BOOL*)
};

class FakeBasicAuthentication final
    : public ComObject<ICoreWebView2BasicAuthenticationRequestedEventArgs,
                       IID_ICoreWebView2BasicAuthenticationRequestedEventArgs>,
      public FailingCalls {
 public:
  // Not optional, unlike the other addresses: an empty one is still told successfully. Only
  // fail("get_Uri") makes the address unavailable.
  std::wstring uri;
  std::optional<BOOL> cancel;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    VELMORA_FAILS("get_Uri");
    return co_string(uri, out);
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    VELMORA_FAILS("put_Cancel");
    cancel = value;
    return S_OK;
  }
  VELMORA_NOT_USED(get_Challenge, LPWSTR*)
  VELMORA_NOT_USED(get_Response, ICoreWebView2BasicAuthenticationResponse**)
  VELMORA_NOT_USED(get_Cancel, BOOL*)
  VELMORA_NOT_USED(GetDeferral, ICoreWebView2Deferral**)
};

#undef VELMORA_NOT_USED

}  // namespace velmora::shell::win32::testing
