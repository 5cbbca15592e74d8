// The zoom keys while the web view has the focus. The engine's own
// Ctrl+plus / Ctrl+minus belong to its browser keys, which are off here (they
// would also reload on F5 by themselves), so the window steps the zoom through
// the shared levels (shell/zoom.hpp); Ctrl+wheel stays the engine's, whose
// zoom control is kept on and uses the same levels.
#pragma once

#include <windows.h>

#include <optional>

#include "shell/win32/webview2.hpp"
#include "shell/rules/zoom.hpp"

namespace velmora::shell::win32 {

// The key a virtual key is, as the shared tables name it; none for keys
// they do not name.
[[nodiscard]] std::optional<KeyMeaning> key_meaning_of(UINT virtual_key) noexcept;

// The shared zoom keys (shell/zoom.hpp) with the modifiers held (FCONTROL,
// FSHIFT, FALT).
[[nodiscard]] std::optional<ZoomStep> zoom_key(UINT virtual_key, BYTE modifiers) noexcept;

// A key pressed in the web view: a zoom key sets the controller's zoom
// factor, is marked handled and returns true.
bool apply_zoom_key(ICoreWebView2AcceleratorKeyPressedEventArgs& args, ICoreWebView2Controller& controller,
                    BYTE modifiers);

// Watches the controller's keys for the zoom keys, and keeps every zoom for
// the window's life, as on Linux: the engine keeps a zoom the user made with
// Ctrl+wheel for the current page only and drops it on the next navigation,
// while a level the host sets lasts for all of them, so each change is set
// again as the host's.
HRESULT attach_zoom(ICoreWebView2Controller& controller);

}  // namespace velmora::shell::win32
