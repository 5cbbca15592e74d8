// The web-process side of the GTK backend, loaded by WebKitGTK into each web
// process of the program's profile. WebKitGTK 2.50's navigation requests do
// not say whether they are for the page itself or for a frame inside it; the
// page's top frame, though, announces each navigation it starts in its
// Navigation API `navigate` event, before the engine asks for the decision.
// This module listens to that event from a script world of its own (pages
// cannot see or reach it) and passes each announced URL to the UI process,
// where the navigation policy is asked as before. It decides nothing itself
// and offers pages nothing to call.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kAnnouncement = "velmora.top-navigation";

// The listener, written for the program's own script world. It only reads the
// event; cancelling stays with the navigation policy in the UI process.
constexpr const char* kListener =
    "(function (announce) {"
    "  if (typeof navigation !== 'object' || navigation === null) return;"
    "  navigation.addEventListener('navigate', function (event) {"
    "    if (event.destination && typeof event.destination.url === 'string') announce(event.destination.url);"
    "  });"
    "})";

WebKitWebExtension* the_extension = nullptr;
WebKitScriptWorld* guard_world = nullptr;

// Called from the listener with the destination URL; the page is found again
// by id, so a listener that outlives its page does nothing.
void announce(const char* url, gpointer page_id) {
  if (url == nullptr || the_extension == nullptr) return;
  WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_UINT(page_id));
  if (page == nullptr) return;
  WebKitUserMessage* message = webkit_user_message_new(kAnnouncement, g_variant_new_string(url));
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

// Each new document of the top frame gets a fresh window and Navigation
// object: the listener is added again every time the window is cleared.
void on_window_object_cleared(WebKitScriptWorld* /*world*/, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer /*unused*/) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, guard_world);
  if (context == nullptr) return;
  JSCValue* install = jsc_context_evaluate(context, kListener, -1);
  JSCValue* callback = jsc_value_new_function(context, nullptr, G_CALLBACK(announce),
                                              GUINT_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE,
                                              1, G_TYPE_STRING);
  if (install != nullptr && jsc_value_is_function(install)) {
    JSCValue* result = jsc_value_function_call(install, JSC_TYPE_VALUE, callback, G_TYPE_NONE);
    if (result != nullptr) g_object_unref(result);
  }
  // A failing script leaves an exception in the context; clear it so it does
  // not surface anywhere else.
  jsc_context_clear_exception(context);
  g_object_unref(callback);
  if (install != nullptr) g_object_unref(install);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  the_extension = extension;
  guard_world = webkit_script_world_new_with_name("velmora-page-guard");
  // The default world's window is cleared first for every new document; the
  // guard's world is set up from there.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
