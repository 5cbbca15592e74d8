// The size a new window gets on its monitor: the inner size asked for where
// the window fits, else as much as the monitor's work area (the screen less
// task bars and panels) leaves around the window's frame and menu bar.
#pragma once

namespace velmora::shell {

// A rectangle on the screen, in the backend's pixels (device pixels on
// Windows, the toolkit's pixels on GTK).
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct WindowFit {
  int inner_width = 0;
  int inner_height = 0;
  bool cut = false;  // a side was made smaller than asked

  friend bool operator==(const WindowFit&, const WindowFit&) = default;
};

// `width` × `height` logical pixels at `scale` (1.0 at 96 DPI, 1.5 at 150 %;
// GTK's pixels are logical already, its scale 1.0), rounded and held between
// one pixel and the largest side both toolkits take, each side then cut where it and the `extra_width` / `extra_height` of the frame
// and menu bar around it do not fit `work`. Never less than one pixel.
[[nodiscard]] WindowFit fit_window(double width, double height, double scale, int extra_width, int extra_height,
                                   const ScreenRect& work) noexcept;

// Where `window` (frame included) goes to lie inside `work`: where it is if
// it does, else moved the least distance (to the work area's top left
// corner for a side longer than the work area). Every backend applies it to
// a new window once its frame is known, whether its size was cut or not: a
// window that opens partly off the screen, its title bar out of reach, is
// never what the user wants.
[[nodiscard]] ScreenRect keep_inside(const ScreenRect& window, const ScreenRect& work) noexcept;

}  // namespace velmora::shell
