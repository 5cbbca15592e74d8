/*
 * Turns two web view signals, a permission request and a permission state query, into calls of the
 * window's permission policy and hands the answer back to WebKitGTK. Both paths first reduce the
 * engine's object or name to a PermissionKind, so the policy sees the same kind whether a page
 * asks for a permission or only queries it. The policy is looked up at each signal, not when
 * connecting. Where there is no policy, or it answers engine_default, the handler returns FALSE
 * and the signal counts as unhandled.
 */
#include "shell/gtk/permissions.hpp"

#include <array>
#include <utility>

#include "shell/gtk/webview_window.hpp"
#include "shell/rules/refusal.hpp"

namespace velmora::shell::gtk {

PermissionKind permission_kind(WebKitPermissionRequest* request) noexcept {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // A request for camera and microphone together is asked about as the camera.
    if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::screen_capture;
    // Order matters, since the first test that holds wins: with camera and microphone together
    // this line returns, the microphone test is not reached, and the one answer covers both
    // devices.
    if (webkit_user_media_permission_is_for_video_device(media)) return PermissionKind::camera;
    if (webkit_user_media_permission_is_for_audio_device(media)) return PermissionKind::microphone;
    return PermissionKind::other;
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::location;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notifications;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::clipboard_read;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::pointer_lock;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return PermissionKind::storage_access;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::device_info;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::media_key_system;
  return PermissionKind::other;
}

PermissionKind permission_kind(std::string_view query_name) noexcept {
  // Names match exactly, case included. The size must equal the number of rows: a larger one would
  // leave rows with an empty name, which a query without a name would then match.
  static constexpr std::array<std::pair<std::string_view, PermissionKind>, 10> names{{
      {"geolocation", PermissionKind::location},
      {"notifications", PermissionKind::notifications},
      {"push", PermissionKind::notifications},
      {"camera", PermissionKind::camera},
      {"microphone", PermissionKind::microphone},
      {"clipboard-read", PermissionKind::clipboard_read},
      {"pointer-lock", PermissionKind::pointer_lock},
      {"display-capture", PermissionKind::screen_capture},
      {"storage-access", PermissionKind::storage_access},
      {"screen-wake-lock", PermissionKind::other},
  }};
  for (const auto& [name, kind] : names) {
    if (name == query_name) return kind;
  }
  return PermissionKind::other;
}

namespace {

// Every request is answered here, so the engine never shows a prompt of its
// own and never applies its defaults (which would allow pointer lock).
gboolean on_permission_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request, gpointer self) noexcept {
  auto& window = *static_cast<WebviewWindow*>(self);
  PermissionHandler& policy = window.permission_handler();
  if (!policy) return FALSE;
  // An exception leaving this noexcept handler would end the program, so the policy is called
  // through the wrapper.
  const PermissionAnswer answer =
      answer_or_refuse<RequestKind::permission>([&] { return policy(window.handle(), permission_kind(request)); });
  switch (answer) {
    case PermissionAnswer::allow:
      webkit_permission_request_allow(request);
      return TRUE;
    case PermissionAnswer::deny:
      webkit_permission_request_deny(request);
      return TRUE;
    case PermissionAnswer::engine_default:
      break;
  }
  return FALSE;
}

// navigator.permissions.query: the state the policy would give a request of
// that kind.
gboolean on_query_permission_state(WebKitWebView* /*view*/, WebKitPermissionStateQuery* query, gpointer self) noexcept {
  auto& window = *static_cast<WebviewWindow*>(self);
  PermissionHandler& policy = window.permission_handler();
  if (!policy) return FALSE;
  const gchar* name = webkit_permission_state_query_get_name(query);
  // Building a string_view from a null pointer is undefined, so a missing name becomes an empty
  // view, which matches no row and gives `other`.
  const PermissionKind kind = permission_kind(name != nullptr ? std::string_view(name) : std::string_view());
  const PermissionAnswer answer = answer_or_refuse<RequestKind::permission>([&] { return policy(window.handle(), kind); });
  switch (answer) {
    case PermissionAnswer::allow:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      return TRUE;
    case PermissionAnswer::deny:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
      return TRUE;
    case PermissionAnswer::engine_default:
      break;
  }
  return FALSE;
}

}  // namespace

// The signals keep the bare address of `window`, so it must neither move nor be destroyed while
// its view can still emit them.
void connect_permissions(WebviewWindow& window) {
  g_signal_connect(window.view(), "permission-request", G_CALLBACK(on_permission_request), &window);
  g_signal_connect(window.view(), "query-permission-state", G_CALLBACK(on_query_permission_state), &window);
}

}  // namespace velmora::shell::gtk
