/*
 * Keeps GTK's dark preference in step with the desktop through a chain of asynchronous sources:
 * the portal's ReadOne, its older Read, then GNOME's own key. Each source stores its answer in
 * scheme_ and calls apply(), which weighs it against the theme name and the toolkit's own choice,
 * so the latest answer counts. The callbacks hold a plain pointer to the object, so the destructor
 * has to cancel or disconnect them, and a cancelled call must not touch that pointer.
 */
#include "shell/gtk/desktop_style.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::shell::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* portal_settings = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr const char* gnome_interface = "org.gnome.desktop.interface";
// Unanswered, the portal is as good as absent; the theme has been applied already.
constexpr int portal_timeout_ms = 5000;

// The portal's first version wraps the value in one variant more than ReadOne does.
std::optional<std::uint32_t> color_scheme_in(GVariant* value) {
  // A reference of its own lets the loop release each layer while the caller keeps `value`. The
  // loop runs once for ReadOne's reply, twice for Read's, and not at all for a signal's value,
  // which g_variant_get has already unwrapped. A value that is not a uint32 in the end gives
  // nullopt.
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<std::uint32_t> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return scheme;
}

// GDBus would start dbus-launch for a session bus nobody set up; a process
// without one has no portal either.
bool has_session_bus() {
  // An empty address counts as unset; the bus socket in the user's runtime directory is then
  // enough.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const GCharPtr socket(g_build_filename(g_get_user_runtime_dir(), "bus", nullptr));
  return g_file_test(socket.get(), G_FILE_TEST_EXISTS) != FALSE;
}

}  // namespace

DesktopStyle::DesktopStyle(GtkSettings* settings)
    : settings_(settings), cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  // Read before the first apply(), which writes this same property: later it would give back this
  // class's own answer instead of the user's setting.
  gboolean dark = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &dark, nullptr);
  toolkit_prefers_dark_ = dark != FALSE;
}

std::unique_ptr<DesktopStyle> DesktopStyle::follow() {
  GtkSettings* settings = gtk_settings_get_default();
  // GTK has no default settings without a display; the caller then gets null and nothing is
  // followed.
  if (settings == nullptr) return nullptr;
  std::unique_ptr<DesktopStyle> self(new DesktopStyle(settings));
  // Only the theme name is watched, so apply(), which sets the dark preference, does not call
  // itself through this handler.
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), self.get());
  self->apply();
  if (has_session_bus()) {
    g_bus_get(G_BUS_TYPE_SESSION, self->cancellable_.get(), on_bus, self.get());
  } else {
    // Loading the settings backend takes milliseconds: not before the window.
    self->idle_ = g_idle_add(on_no_bus, self.get());
  }
  return self;
}

DesktopStyle::~DesktopStyle() {
  // Cancelling does not take back a call under way: its callback still runs later with a pointer
  // to this destroyed object, and returns on the cancelled error before using it.
  g_cancellable_cancel(cancellable_.get());
  if (idle_ != 0) g_source_remove(idle_);
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (gnome_) g_signal_handlers_disconnect_by_data(gnome_.get(), this);
  // The settings object belongs to GTK and outlives this one, so a handler left on it would be
  // called with a dangling pointer.
  g_signal_handlers_disconnect_by_data(settings_, this);
}

// Works out the preference afresh from scheme_, the current theme name and the choice saved at
// construction, so it can be called after any change and in any order. g_object_get returns a copy
// of the name, which `theme` frees; a missing name is passed as empty.
void DesktopStyle::apply() {
  gchar* theme_name = nullptr;
  gboolean dark_now = FALSE;
  g_object_get(settings_, "gtk-theme-name", &theme_name, "gtk-application-prefer-dark-theme", &dark_now, nullptr);
  const GCharPtr theme(theme_name);
  const bool dark = prefers_dark(scheme_, theme ? std::string_view(theme.get()) : std::string_view(),
                                 toolkit_prefers_dark_);
  // Setting it reloads the theme; only a change is worth that.
  if (dark != (dark_now != FALSE)) {
    g_object_set(settings_, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
}

gboolean DesktopStyle::on_no_bus(gpointer data) noexcept {
  auto& self = *static_cast<DesktopStyle*>(data);
  // The source ends with this call, so its number is forgotten first; the destructor would
  // otherwise remove a source that no longer exists.
  self.idle_ = 0;
  self.follow_gnome_settings();
  return G_SOURCE_REMOVE;
}

void DesktopStyle::on_bus(GObject* /*source*/, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    // Looked at before `data` is used, since a cancelled call means the object is gone. Any other
    // failure means no portal can be reached, and GNOME's key is tried.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) static_cast<DesktopStyle*>(data)->follow_gnome_settings();
    return;
  }
  auto& self = *static_cast<DesktopStyle*>(data);
  self.bus_ = GObjectPtr<GDBusConnection>::adopt(bus);
  // Subscribed before the first answer, so that no change falls between them.
  self.subscription_ = g_dbus_connection_signal_subscribe(bus, portal_name, portal_settings, "SettingChanged",
                                                          portal_path, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          on_setting_changed, &self, nullptr);
  self.read_portal("ReadOne");
}

// Serves both ReadOne and Read, which take the same two strings and answer with one variant. A
// reply of another type or no reply in time reaches on_read as an error.
void DesktopStyle::read_portal(const char* method) {
  g_dbus_connection_call(bus_.get(), portal_name, portal_path, portal_settings, method,
                         g_variant_new("(ss)", appearance, color_scheme_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, portal_timeout_ms, cancellable_.get(), on_read, this);
}

void DesktopStyle::on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const bool old_portal = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (cancelled) return;
    auto& self = *static_cast<DesktopStyle*>(data);
    // A portal before ReadOne still has Read; no portal, or one without the
    // setting, leaves GNOME's own key.
    if (old_portal) {
      self.read_portal("Read");
    } else {
      self.follow_gnome_settings();
    }
    return;
  }
  auto& self = *static_cast<DesktopStyle*>(data);
  GVariant* value = g_variant_get_child_value(reply, 0);
  // An answer that holds no uint32 leaves scheme_ and the applied preference as they were.
  if (const auto scheme = color_scheme_in(value)) {
    self.scheme_ = desktop_color_scheme(*scheme);
    self.apply();
  }
  g_variant_unref(value);
  g_variant_unref(reply);
}

void DesktopStyle::on_setting_changed(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                                      const gchar* /*iface*/, const gchar* /*signal*/, GVariant* parameters,
                                      gpointer data) noexcept {
  // g_variant_get needs the exact type its format names, so a signal of another shape is dropped
  // before it is unpacked.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // `key` points into `parameters` and is not freed, while `value` is a new reference released at
  // the end. The namespace is skipped because the subscription already matches on it.
  g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
  // The subscription covers the whole appearance namespace, so changes to its other keys arrive
  // here too.
  if (std::string_view(key) == color_scheme_key) {
    if (const auto scheme = color_scheme_in(value)) {
      auto& self = *static_cast<DesktopStyle*>(data);
      self.scheme_ = desktop_color_scheme(*scheme);
      self.apply();
    }
  }
  g_variant_unref(value);
}

void DesktopStyle::follow_gnome_settings() {
  // g_settings_new ends the process for a schema or key that is not
  // installed (GNOME before 42 has no color-scheme): look first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source != nullptr ? g_settings_schema_source_lookup(source, gnome_interface, TRUE) : nullptr;
  // Without the schema the preference stays as the theme and the toolkit's own setting gave it.
  if (schema == nullptr) return;
  if (g_settings_schema_has_key(schema, color_scheme_key)) {
    gnome_ = GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
    // Connected before the first read: GSettings promises the signal only for a key that has been
    // read while a handler was connected. The direct call below does that read and applies the
    // present value.
    g_signal_connect(gnome_.get(), "changed::color-scheme", G_CALLBACK(on_gnome_changed), this);
    on_gnome_changed(gnome_.get(), color_scheme_key, this);
  }
  // The settings object keeps its own reference to the schema, so the one from the lookup is
  // released whether or not the key was found.
  g_settings_schema_unref(schema);
}

void DesktopStyle::on_gnome_changed(GSettings* settings, const gchar* /*key*/, gpointer data) noexcept {
  auto& self = *static_cast<DesktopStyle*>(data);
  // The key's enumeration numbers its choices as the portal does.
  self.scheme_ = desktop_color_scheme(static_cast<std::uint32_t>(g_settings_get_enum(settings, color_scheme_key)));
  self.apply();
}

void DesktopStyle::on_theme_changed(GtkSettings* /*settings*/, GParamSpec* /*property*/, gpointer data) noexcept {
  // scheme_ is unchanged here; only the theme name that apply() reads is new.
  static_cast<DesktopStyle*>(data)->apply();
}

}  // namespace velmora::shell::gtk
