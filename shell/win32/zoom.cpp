#include "shell/win32/zoom.hpp"

#include "shell/win32/com.hpp"
#include "shell/win32/menu_bar.hpp"

namespace velmora::shell::win32 {
namespace {

using ZoomChangedHandler = Callback<ICoreWebView2ZoomFactorChangedEventHandler,
                                    IID_ICoreWebView2ZoomFactorChangedEventHandler, ICoreWebView2Controller*, IUnknown*>;
using KeyHandler = Callback<ICoreWebView2AcceleratorKeyPressedEventHandler,
                            IID_ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                            ICoreWebView2AcceleratorKeyPressedEventArgs*>;

}  // namespace

std::optional<ZoomStep> zoom_key(UINT virtual_key, BYTE modifiers) noexcept {
  if ((modifiers & (FCONTROL | FALT)) != FCONTROL) return std::nullopt;
  switch (virtual_key) {
    case VK_OEM_PLUS:  // "=" and "+" on the main keys
    case VK_ADD:
      return ZoomStep::in;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
      return ZoomStep::out;
    case '0':
    case VK_NUMPAD0:
      return ZoomStep::reset;
    default:
      return std::nullopt;
  }
}

bool apply_zoom_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args, ICoreWebView2Controller& controller,
                    BYTE modifiers) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT key = 0;
  if (FAILED(args.get_KeyEventKind(&kind)) || FAILED(args.get_VirtualKey(&key))) return false;
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) return false;
  const auto step = zoom_key(key, modifiers);
  if (!step) return false;
  double current = default_zoom;
  if (FAILED(controller.get_ZoomFactor(&current))) current = default_zoom;
  controller.put_ZoomFactor(next_zoom(current, *step));
  args.put_Handled(TRUE);
  return true;
}

HRESULT attach_zoom(ICoreWebView2Controller& controller) {
  EventRegistrationToken token{};
  const HRESULT keys = controller.add_AcceleratorKeyPressed(
      KeyHandler::make([](ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        if (sender != nullptr && args != nullptr) apply_zoom_key(*args, *sender, held_modifiers());
        return S_OK;
      }).get(),
      &token);
  if (FAILED(keys)) return keys;
  return controller.add_ZoomFactorChanged(
      ZoomChangedHandler::make([setting = false](ICoreWebView2Controller* sender, IUnknown*) mutable {
        double level = default_zoom;
        // Setting the same level changes nothing; the guard only keeps an
        // engine that reports it at once from coming back here.
        if (setting || sender == nullptr || FAILED(sender->get_ZoomFactor(&level))) return S_OK;
        setting = true;
        sender->put_ZoomFactor(level);
        setting = false;
        return S_OK;
      }).get(),
      &token);
}

}  // namespace velmora::shell::win32
