// The program's state that a GObject owns: handed over once, read back by
// the handlers connected to the object, deleted by GLib when the object is
// finalized (or the state under the same key is replaced or dropped). Each
// kind of state has one key, a named constant that carries the state's type,
// so what is read under a key is what was stored under it, and its delete
// is written once, here.
#pragma once

#include <glib-object.h>

#include <memory>

namespace velmora::shell::gtk {

template <class T>
struct ObjectDataKey {
  const char* name;
};

// Hands `state` over to `object` and returns it, now the object's; a state
// the object held under the key before is deleted.
template <class T>
T* give_to_object(gpointer object, ObjectDataKey<T> key, std::unique_ptr<T> state) noexcept {
  T* owned = state.release();
  g_object_set_data_full(G_OBJECT(object), key.name, owned, [](gpointer data) { delete static_cast<T*>(data); });
  return owned;
}

// The state `object` holds under `key`; null when it holds none.
template <class T>
[[nodiscard]] T* object_data(gpointer object, ObjectDataKey<T> key) noexcept {
  return static_cast<T*>(g_object_get_data(G_OBJECT(object), key.name));
}

}  // namespace velmora::shell::gtk
