// Owning handles for GLib objects: one reference or one allocation each, given
// back when the handle goes out of scope.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace velmora::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// Holds one reference to a GObject. adopt() takes over a reference the caller
// owns (a "transfer full" return); retain() adds one of its own.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;

  static GObjectPtr adopt(T* object) noexcept { return GObjectPtr(object); }
  static GObjectPtr retain(T* object) noexcept {
    if (object != nullptr) g_object_ref(object);
    return GObjectPtr(object);
  }

  [[nodiscard]] T* get() const noexcept { return ptr_.get(); }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  void reset() noexcept { ptr_.reset(); }

 private:
  explicit GObjectPtr(T* object) noexcept : ptr_(object) {}
  std::unique_ptr<T, GObjectUnref> ptr_;
};

struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};

// A string that GLib allocated and the caller must free.
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A reference-counted boxed value (not a GObject) that the caller owns and
// gives back with `unref`, e.g. BoxedPtr<WebKitSecurityOrigin, webkit_security_origin_unref>.
template <class T, void (*unref)(T*)>
struct BoxedUnref {
  void operator()(T* value) const noexcept { unref(value); }
};
template <class T, void (*unref)(T*)>
using BoxedPtr = std::unique_ptr<T, BoxedUnref<T, unref>>;
using GBytesPtr = BoxedPtr<GBytes, g_bytes_unref>;

}  // namespace velmora::shell::gtk
