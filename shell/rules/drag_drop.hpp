// Which drags over a web view its page sees, the same on every backend: the
// window's drag_drop_handler (shell.hpp) keeps the drags of other programs
// (files, links, text from a file manager or a browser) away from the page,
// while a drag that starts inside the program, such as text or an image
// dragged within the page, stays the page's.
#pragma once

namespace velmora::shell {

enum class DragOrigin { this_program, other_program };

// Whether the page gets the drag's events (dragenter, dragover, drop) and the
// engine's own handling of a drop (a dropped link or file opened in place).
[[nodiscard]] constexpr bool page_sees_drag(bool drag_drop_handler, DragOrigin origin) noexcept {
  return !drag_drop_handler || origin == DragOrigin::this_program;
}

}  // namespace velmora::shell
