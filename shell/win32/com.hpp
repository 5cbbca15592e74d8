// Owning COM pointers, task-allocated strings and event-handler objects for
// the system web view. mingw-w64 has no WRL, so these small pieces stand in
// for it; every engine handle the backend keeps is held by one of them.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <functional>
#include <string>
#include <utility>

namespace velmora::shell::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference that the caller already owns.
  static ComPtr adopt(T* p) noexcept {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  // Takes its own reference to a borrowed pointer.
  static ComPtr share(T* p) noexcept {
    if (p != nullptr) p->AddRef();
    return adopt(p);
  }
  ComPtr(const ComPtr& o) noexcept : p_(o.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() noexcept {
    reset();
    return &p_;
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // QueryInterface; an empty pointer when the object lacks the interface
  // (an older runtime, for the numbered interfaces).
  template <class U>
  ComPtr<U> query(const IID& iid) const noexcept {
    ComPtr<U> out;
    if (p_ != nullptr) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* p_ = nullptr;
};

// A string the engine allocated with CoTaskMemAlloc.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(p_); }
  LPWSTR* put() noexcept {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  const wchar_t* get() const noexcept { return p_; }
  std::wstring str() const { return p_ != nullptr ? std::wstring(p_) : std::wstring(); }

 private:
  LPWSTR p_ = nullptr;
};

// Reference counting shared by the COM objects of our own (event handlers,
// and the fake event objects of the tests).
template <class Interface, const IID& Iid>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  LONG refs_ = 1;
};

// An engine callback (event handler or completion handler) that forwards
// Invoke to a function. Nothing may escape to the engine's thread: should
// the function throw, the failure function answers instead (an event
// handler's refusal of its event), and without one, or should that throw
// too, Invoke returns E_UNEXPECTED.
template <class Interface, const IID& Iid, class... Params>
class Callback final : public ComObject<Interface, Iid> {
 public:
  using Function = std::function<HRESULT(Params...)>;
  static ComPtr<Interface> make(Function f, Function on_failure = {}) {
    return ComPtr<Interface>::adopt(new Callback(std::move(f), std::move(on_failure)));
  }
  HRESULT STDMETHODCALLTYPE Invoke(Params... params) override {
    try {
      return f_(params...);
    } catch (...) {
    }
    try {
      if (on_failure_) return on_failure_(params...);
    } catch (...) {
    }
    return E_UNEXPECTED;
  }

 private:
  Callback(Function f, Function on_failure) : f_(std::move(f)), on_failure_(std::move(on_failure)) {}
  Function f_;
  Function on_failure_;
};

}  // namespace velmora::shell::win32
