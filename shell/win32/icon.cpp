/*
 * Converts between RGBA images and Win32 icons, swapping red and blue because 32-bit bitmaps hold
 * them as BGRA. make_icon copies an Image into a bitmap and builds an icon from it;
 * load_default_window_icon goes the other way, from the executable's icon group to an Image. Both
 * describe their pixels with top_down_bgra and release the GDI objects they obtain, so only the
 * icon made for the caller outlives a call.
 */
#include "shell/win32/icon.hpp"

#include <cstring>
#include <optional>

#include "shell/shell.hpp"

namespace velmora::shell::win32 {
namespace {

BITMAPINFO top_down_bgra(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as Image holds them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // Uncompressed with four bytes a pixel, so rows need no padding and the buffer is exactly width
  // * height * 4 bytes, as in Image.
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

HICON make_icon(const Image& image) noexcept {
  // The loop below relies on this size: it reads whole pixels up to the end of rgba and writes as
  // many bytes into the bitmap. The cast widens the product before it is multiplied.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  BITMAPINFO info = top_down_bgra(static_cast<LONG>(image.width), static_cast<LONG>(image.height));
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  // A pixel of red 10, green 20, blue 30, alpha 255 is stored as 30, 20, 10, 255.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 2];
    out[i + 1] = image.rgba[i + 1];
    out[i + 2] = image.rgba[i];
    out[i + 3] = image.rgba[i + 3];
  }
  // With a 32-bit colour bitmap the alpha channel decides; the mask only
  // has to exist.
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO icon{TRUE, 0, 0, mask, colour};
  // CreateIconIndirect copies both bitmaps, so they are deleted below whether or not it succeeds.
  HICON made = mask != nullptr ? CreateIconIndirect(&icon) : nullptr;
  if (mask != nullptr) DeleteObject(mask);
  DeleteObject(colour);
  return made;
}

}  // namespace velmora::shell::win32

namespace velmora::shell {

std::optional<Image> load_default_window_icon() {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  // Loaded without LR_SHARED, so the icon is this function's own and is destroyed at the end.
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(win32::app_icon_group),
                                             IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  if (icon == nullptr) return std::nullopt;
  std::optional<Image> result;
  ICONINFO parts{};
  // GetIconInfo hands out new bitmaps that the caller must delete. A black-and-white icon has no
  // colour bitmap and gives no image.
  if (GetIconInfo(icon, &parts)) {
    BITMAP bitmap{};
    if (parts.hbmColor != nullptr && GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap) != 0 &&
        bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
      BITMAPINFO info = win32::top_down_bgra(bitmap.bmWidth, bitmap.bmHeight);
      Image image;
      image.width = static_cast<std::uint32_t>(bitmap.bmWidth);
      image.height = static_cast<std::uint32_t>(bitmap.bmHeight);
      image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
      HDC screen = GetDC(nullptr);
      const int rows = GetDIBits(screen, parts.hbmColor, 0, image.height, image.rgba.data(), &info, DIB_RGB_COLORS);
      ReleaseDC(nullptr, screen);
      // GetDIBits returns the number of rows it copied; a partial read is dropped rather than
      // returned as an image with blank rows.
      if (rows == bitmap.bmHeight) {
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
        result = std::move(image);
      }
    }
    if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
    if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
  }
  DestroyIcon(icon);
  return result;
}

}  // namespace velmora::shell
