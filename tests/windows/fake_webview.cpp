/*
 * Defines the failing step all fakes share, empty at start so none is refused, and the menu
 * functions that need both item types complete.
 */
#include "fake_webview.hpp"

namespace velmora::shell::win32::testing {

std::string failing_step;

HRESULT STDMETHODCALLTYPE FakeMenuItem::get_Children(ICoreWebView2ContextMenuItemCollection** out) {
  if (!children) return E_FAIL;
  children->AddRef();
  *out = children.get();
  return S_OK;
}

ComPtr<FakeMenuItems> menu_of(std::initializer_list<std::optional<std::wstring>> names) {
  auto menu = make_fake<FakeMenuItems>();
  for (const auto& name : names) {
    menu->items.push_back(make_fake<FakeMenuItem>());
    // An unset name makes get_Name fail.
    menu->items.back()->name = name;
  }
  return menu;
}

}  // namespace velmora::shell::win32::testing
