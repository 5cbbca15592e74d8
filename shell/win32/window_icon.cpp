#include "shell/win32/window_icon.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "shell/shell.hpp"
#include "shell/win32/system_library.hpp"

namespace velmora::shell::win32 {
namespace {

BITMAPINFO top_down_bgra(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as Image holds them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The group's image of this size, or, for a size the group has no image of
// (20 and 40 pixels at 125 %), the next larger one scaled down: a reduced
// image stays sharp where an enlarged one blurs. The common controls that
// the manifest asks for have the function that does so (looked up, from
// System32); without it the system scales whichever image is nearest.
IconPtr load_group_icon(int size) noexcept {
  using ScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  static const auto scale_down =
      system_function<ScaleDownFn>(L"comctl32.dll", "LoadIconWithScaleDown").value_or(nullptr);
  const HINSTANCE self = GetModuleHandleW(nullptr);
  if (scale_down != nullptr) {
    HICON icon = nullptr;
    return SUCCEEDED(scale_down(self, MAKEINTRESOURCEW(app_icon_group), size, size, &icon)) ? IconPtr(icon)
                                                                                             : nullptr;
  }
  return IconPtr(
      static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(app_icon_group), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

// A system size at a DPI other than the system's needs Windows 10 1607 or
// later; where the function is missing, the system's own DPI is the
// process's only one.
int metric_for_dpi(int index, UINT dpi, int otherwise) noexcept {
  using MetricForDpiFn = int(WINAPI*)(int, UINT);
  static const auto for_dpi = reinterpret_cast<MetricForDpiFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
  const int value = for_dpi != nullptr ? for_dpi(index, dpi) : GetSystemMetrics(index);
  return value > 0 ? value : otherwise;
}

}  // namespace

HICON make_icon(const Image& image) noexcept {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  BITMAPINFO info = top_down_bgra(static_cast<LONG>(image.width), static_cast<LONG>(image.height));
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  const BitmapPtr colour(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 2];
    out[i + 1] = image.rgba[i + 1];
    out[i + 2] = image.rgba[i];
    out[i + 3] = image.rgba[i + 3];
  }
  // With a 32-bit colour bitmap the alpha channel decides; the mask only
  // has to exist. The icon copies both bitmaps.
  const BitmapPtr mask(CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr));
  if (!mask) return nullptr;
  ICONINFO icon{TRUE, 0, 0, mask.get(), colour.get()};
  return CreateIconIndirect(&icon);
}

std::optional<Image> image_of(HICON icon) noexcept {
  ICONINFO parts{};
  if (icon == nullptr || !GetIconInfo(icon, &parts)) return std::nullopt;
  // GetIconInfo hands out copies of both bitmaps, the caller's to delete.
  const BitmapPtr colour(parts.hbmColor);
  const BitmapPtr mask(parts.hbmMask);
  BITMAP bitmap{};
  if (!colour || GetObjectW(colour.get(), sizeof bitmap, &bitmap) == 0 || bitmap.bmWidth <= 0 ||
      bitmap.bmHeight <= 0) {
    return std::nullopt;
  }
  BITMAPINFO info = top_down_bgra(bitmap.bmWidth, bitmap.bmHeight);
  Image image;
  try {
    image.rgba.resize(static_cast<std::size_t>(bitmap.bmWidth) * static_cast<std::size_t>(bitmap.bmHeight) * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  image.width = static_cast<std::uint32_t>(bitmap.bmWidth);
  image.height = static_cast<std::uint32_t>(bitmap.bmHeight);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, colour.get(), 0, image.height, image.rgba.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != bitmap.bmHeight) return std::nullopt;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
  return image;
}

WindowIcons load_window_icons(UINT dpi, const Image& fallback) noexcept {
  WindowIcons icons{load_group_icon(metric_for_dpi(SM_CXSMICON, dpi, 16)),
                    load_group_icon(metric_for_dpi(SM_CXICON, dpi, 32))};
  if (!icons.small_icon) icons.small_icon.reset(make_icon(fallback));
  if (!icons.big_icon) icons.big_icon.reset(make_icon(fallback));
  return icons;
}

}  // namespace velmora::shell::win32

namespace velmora::shell {

std::optional<Image> load_default_window_icon() {
  const int size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;  // icons are square
  const win32::IconPtr icon = win32::load_group_icon(size);
  return win32::image_of(icon.get());
}

}  // namespace velmora::shell
