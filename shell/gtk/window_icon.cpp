/*
 * Decodes a PNG from the compiled-in resource bundle into tightly packed 8-bit RGBA, and turns
 * such an image into the pixbuf GTK uses as its default window icon. Neither function calls the
 * other; the Image value is the form they share. Failure is quiet on both sides: loading yields
 * nullopt, and installing returns with the default icon untouched.
 */
#include "shell/gtk/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cstring>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/shell.hpp"

// From the resource bundle that the build compiles (glib-compile-resources
// with manual registration, so that nothing runs before main).
extern "C" GResource* velmora_icon_get_resource(void);
extern "C" void velmora_icon_register_resource(void);

namespace velmora::shell {

namespace {

constexpr const char* icon_resource = "/ru/velmora/icon/icon.png";
// The size the shell loads when the system reports none (X11 reports none).
constexpr int icon_size = 32;

}  // namespace

std::optional<Image> load_default_window_icon() {
  // A function-local static runs the registration once, on the first call, and it must come before
  // the resource is fetched below.
  static const bool registered = [] {
    velmora_icon_register_resource();
    return true;
  }();
  GResource* resource = registered ? velmora_icon_get_resource() : nullptr;
  if (resource == nullptr) return std::nullopt;
  GError* raw_error = nullptr;
  const gtk::GObjectPtr<GInputStream> stream = gtk::GObjectPtr<GInputStream>::adopt(
      g_resource_open_stream(resource, icon_resource, G_RESOURCE_LOOKUP_FLAGS_NONE, &raw_error));
  // Takes ownership of any error so that the early return frees it; after a successful open
  // raw_error is still null and can be reused for the decoding.
  const gtk::GErrorPtr open_error(raw_error);
  if (!stream) return std::nullopt;
  // TRUE keeps the aspect ratio, so 32 by 32 is a bounding box: a 64x32 picture comes out as
  // 32x16. The real size is therefore read back from the pixbuf below.
  const gtk::GObjectPtr<GdkPixbuf> loaded = gtk::GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_stream_at_scale(stream.get(), icon_size, icon_size, TRUE, nullptr, &raw_error));
  const gtk::GErrorPtr load_error(raw_error);
  if (!loaded) return std::nullopt;
  // Always hand out RGBA, whatever the PNG's colour type.
  const gtk::GObjectPtr<GdkPixbuf> rgba =
      gtk::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8 || gdk_pixbuf_get_n_channels(rgba.get()) != 4) {
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = std::size_t{image.width} * 4;
  image.rgba.resize(row * image.height);
  // Pixbuf rows may be padded up to the stride, while the image has none, so rows are copied one
  // at a time: a width of 32 takes 128 bytes from each.
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + y * row, pixels + y * stride, row);
  }
  return image;
}

namespace gtk {

void set_default_window_icon(const std::optional<Image>& icon) {
  // The 4096 limit keeps the row length at no more than 16384 bytes, which fits the int that the
  // pixbuf call takes.
  if (!icon || icon->width == 0 || icon->height == 0 || icon->width > 4096 || icon->height > 4096) return;
  const std::size_t row = std::size_t{icon->width} * 4;
  if (icon->rgba.size() != row * icon->height) return;
  // The pixbuf takes its own reference to the copied pixels.
  const GBytesPtr bytes(g_bytes_new(icon->rgba.data(), icon->rgba.size()));
  const GObjectPtr<GdkPixbuf> pixbuf = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                static_cast<int>(icon->height), static_cast<int>(row)));
  if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

}  // namespace gtk

}  // namespace velmora::shell
