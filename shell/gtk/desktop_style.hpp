// The desktop's light or dark preference, followed live: GTK 3 reads neither
// the freedesktop Settings portal nor GNOME's color-scheme key, so the window
// sets GTK's dark preference from them itself. The menu bar takes it from the
// theme, and the engine turns it into the page's prefers-color-scheme.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/rules/desktop_style.hpp"

namespace velmora::shell::gtk {

class DesktopStyle {
 public:
  // Applies what is known at once (the theme) and asks the portal without
  // waiting: the first window is never held up by the session bus.
  static std::unique_ptr<DesktopStyle> follow();
  ~DesktopStyle();
  DesktopStyle(const DesktopStyle&) = delete;
  DesktopStyle& operator=(const DesktopStyle&) = delete;

 private:
  explicit DesktopStyle(GtkSettings* settings);
  void apply();
  void read_portal(const char* method);
  void follow_gnome_settings();
  static gboolean on_no_bus(gpointer self) noexcept;
  static void on_bus(GObject* source, GAsyncResult* result, gpointer self) noexcept;
  static void on_read(GObject* source, GAsyncResult* result, gpointer self) noexcept;
  static void on_setting_changed(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* iface,
                                 const gchar* signal, GVariant* parameters, gpointer self) noexcept;
  static void on_gnome_changed(GSettings* settings, const gchar* key, gpointer self) noexcept;
  static void on_theme_changed(GtkSettings* settings, GParamSpec* property, gpointer self) noexcept;

  GtkSettings* settings_;
  bool toolkit_prefers_dark_ = false;  // settings.ini's own choice
  DesktopColorScheme scheme_ = DesktopColorScheme::no_preference;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
  guint idle_ = 0;
  GObjectPtr<GSettings> gnome_;
};

}  // namespace velmora::shell::gtk
