#include "shell/win32/zoom.hpp"

namespace velmora::shell::win32 {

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
  double current = kZoomDefault;
  if (FAILED(controller.get_ZoomFactor(&current))) current = kZoomDefault;
  controller.put_ZoomFactor(next_zoom(current, *step));
  args.put_Handled(TRUE);
  return true;
}

}  // namespace velmora::shell::win32
