/*
 * Maps Win32 virtual keys to the shared key meanings and uses them to step a web view's zoom. A
 * key press passes from the handler through zoom_key, where key and modifiers become a zoom step,
 * to apply_zoom_key, which works out the next level from the controller's current factor. A second
 * handler reads each changed factor and sets it again through the controller. The level itself is
 * held by the controller, not here.
 */
#include "shell/win32/zoom.hpp"

#include <cstdint>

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

std::optional<KeyMeaning> key_meaning_of(UINT virtual_key) noexcept {
  // Virtual-key codes of letters and digits equal their ASCII codes, so the cast alone gives the
  // character, always in upper case.
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')) {
    return KeyMeaning{KeyMeaning::Kind::character, static_cast<char>(virtual_key)};
  }
  if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9) {
    // The offset from VK_NUMPAD0 picks the digit: VK_NUMPAD0 + 5 gives '5', of the keypad kind
    // rather than a character.
    return KeyMeaning{KeyMeaning::Kind::keypad, static_cast<char>('0' + (virtual_key - VK_NUMPAD0))};
  }
  switch (virtual_key) {
    case VK_OEM_PLUS: return KeyMeaning{KeyMeaning::Kind::character, '+'};  // "=" and "+" on the main keys
    case VK_OEM_MINUS: return KeyMeaning{KeyMeaning::Kind::character, '-'};
    case VK_OEM_COMMA: return KeyMeaning{KeyMeaning::Kind::character, ','};
    case VK_OEM_PERIOD: return KeyMeaning{KeyMeaning::Kind::character, '.'};
    case VK_ADD: return KeyMeaning{KeyMeaning::Kind::keypad, '+'};
    case VK_SUBTRACT: return KeyMeaning{KeyMeaning::Kind::keypad, '-'};
    case VK_INSERT: return KeyMeaning{KeyMeaning::Kind::named, 0, 0, NamedKey::insert};  // keypad 0 without NumLock too
    default: return std::nullopt;
  }
}

std::optional<ZoomStep> zoom_key(UINT virtual_key, BYTE modifiers) noexcept {
  const auto meaning = key_meaning_of(virtual_key);
  if (!meaning) return std::nullopt;
  // FCONTROL, FSHIFT and FALT are Win32 accelerator flags; the shared table takes Accelerator's
  // own bits, so each is carried over separately.
  std::uint8_t held = 0;
  if ((modifiers & FCONTROL) != 0) held |= Accelerator::control;
  if ((modifiers & FSHIFT) != 0) held |= Accelerator::shift;
  if ((modifiers & FALT) != 0) held |= Accelerator::alt;
  return zoom_key_step(*meaning, held);
}

bool apply_zoom_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args, ICoreWebView2Controller& controller,
                    BYTE modifiers) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT key = 0;
  if (FAILED(args.get_KeyEventKind(&kind)) || FAILED(args.get_VirtualKey(&key))) return false;
  // Key releases must be passed over, or one press would step the zoom twice.
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) return false;
  const auto step = zoom_key(key, modifiers);
  if (!step) return false;
  double current = default_zoom;
  if (FAILED(controller.get_ZoomFactor(&current))) current = default_zoom;
  controller.put_ZoomFactor(next_zoom(current, *step));
  // Marked only once a step was found, so other keys stay with the engine.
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
  // Without the key handler, the zoom handler is not registered and the caller gets this failure.
  if (FAILED(keys)) return keys;
  return controller.add_ZoomFactorChanged(
      ZoomChangedHandler::make([setting = false](ICoreWebView2Controller* sender, IUnknown*) mutable {
        double level = default_zoom;
        // Setting the same level changes nothing; the guard only keeps an
        // engine that reports it at once from coming back here.
        if (setting || sender == nullptr || FAILED(sender->get_ZoomFactor(&level))) return S_OK;
        // Raised before the call, because a nested event would arrive inside put_ZoomFactor and
        // must find it set.
        setting = true;
        sender->put_ZoomFactor(level);
        setting = false;
        return S_OK;
      }).get(),
      &token);
}

}  // namespace velmora::shell::win32
