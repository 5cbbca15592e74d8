// The web-process side of the GTK backend, loaded by WebKitGTK into each web
// process of the program's profile. WebKitGTK 2.50's navigation requests do
// not say whether they are for the page itself or for a frame inside it; the
// page's top frame, though, announces each navigation it starts in its
// Navigation API `navigate` event, before the engine asks for the decision.
// This module listens to that event from a script world of its own (pages
// cannot see or reach it) and passes each announced URL to the UI process,
// where the navigation policy is asked as before.
//
// Navigations that the policy refused but the UI process let through because
// they may belong to a frame are named back to this module; should such a
// request turn out to be the main frame's, it is stopped here before it is
// sent, in a way that leaves the current page in place. The module decides nothing itself and offers pages nothing to call.
//
// As each page is made, it reports the process's confinement as the kernel
// tells it (process_confinement.hpp). Judged unconfined against the client's
// own, given to the module when the process starts, the process sends no
// request at all: the page stays empty until the UI process ends the client.
//
// It also tells the UI process when a text field or other editable element
// first gets the focus: the spell checker's dictionaries are loaded only then
// (spelling.hpp), not for every start. And it follows whether an element of
// the top document has the focus, which the UI process asks after each load
// (accessibility.cpp): asking the page with a script of its own instead kept
// the web process waking for as long as the page stayed open.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/object_data.hpp"
#include "shell/gtk/web_process/let_through_list.hpp"
#include "shell/gtk/web_process/process_confinement.hpp"
#include "shell/gtk/web_process/protocol.hpp"

namespace {

using velmora::shell::gtk::give_to_object;
using velmora::shell::gtk::GObjectPtr;
using velmora::shell::gtk::object_data;
using velmora::shell::gtk::ObjectDataKey;
using velmora::shell::gtk::page_guard::announcement_message;
using velmora::shell::gtk::page_guard::confined_apart;
using velmora::shell::gtk::page_guard::confinement_message;
using velmora::shell::gtk::page_guard::from_variant;
using velmora::shell::gtk::page_guard::to_variant;
using velmora::shell::gtk::page_guard::ProcessConfinement;
using velmora::shell::gtk::page_guard::read_own_confinement;
using velmora::shell::gtk::page_guard::focus_question_message;
using velmora::shell::gtk::page_guard::let_through_message;
using velmora::shell::gtk::page_guard::spelling_wanted_message;
using velmora::shell::gtk::page_guard::stopped_url;
using velmora::shell::gtk::page_guard::LetThroughList;
constexpr ObjectDataKey<LetThroughList> let_through_key{"velmora-let-through"};
// Set on a page while an element of its top document has the focus, as the
// focus events of that document last said; a new document starts with none.
constexpr const char* element_focused_key = "velmora-element-focused";

// The listener, written for the program's own script world. It only reads the
// event; cancelling stays with the navigation policy in the UI process.
constexpr const char* listener_script =
    "(function (announce) {"
    "  if (typeof navigation !== 'object' || navigation === null) return;"
    "  navigation.addEventListener('navigate', function (event) {"
    "    if (event.destination && typeof event.destination.url === 'string') announce(event.destination.url);"
    "  });"
    "})";

// Watches, from the same world, for the focus entering an element the user
// can type into; it tells once and stops watching. Inside an open shadow tree
// the element itself is the first of the event's path.
constexpr const char* focus_watch_script =
    "(function (tell) {"
    "  function editable(t) {"
    "    if (!t || typeof t !== 'object') return false;"
    "    if (t.isContentEditable || t.localName === 'textarea') return true;"
    "    return t.localName === 'input' && /^(text|search|email|url|tel)$/.test(t.type);"
    "  }"
    "  addEventListener('focusin', function watch(event) {"
    "    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];"
    "    if (!editable(path.length ? path[0] : event.target)) return;"
    "    removeEventListener('focusin', watch, true);"
    "    tell();"
    "  }, true);"
    "})";

// Follows the focus in the top document: an element gets it (the body
// counts as none, as for document.activeElement), or the element that had it
// lets it go. Moving from one element to another ends with the second.
constexpr const char* focus_follow_script =
    "(function (tell) {"
    "  addEventListener('focusin', function (event) {"
    "    tell(event.target !== document.body && event.target !== document);"
    "  }, true);"
    "  addEventListener('focusout', function () { tell(false); }, true);"
    "})";

WebKitWebExtension* the_extension = nullptr;
WebKitScriptWorld* guard_world = nullptr;
// This process's confinement, read as it starts, and whether it holds
// against the client's. Until proven, it does not: no request leaves.
ProcessConfinement own_confinement;
bool confined = false;
// Spell checking is for the whole profile: once asked for, no frame of this
// process watches for the focus again.
bool spelling_asked = false;

// Called from the listener with the destination URL; the page is found again
// by id, so a listener that outlives its page does nothing.
void announce(const char* url, gpointer page_id) {
  if (url == nullptr || the_extension == nullptr) return;
  WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_UINT(page_id));
  if (page == nullptr) return;
  WebKitUserMessage* message = webkit_user_message_new(announcement_message, g_variant_new_string(url));
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

// Called from the focus watch: says so to the UI process, once per process.
void want_spelling(gpointer page_id) {
  if (spelling_asked || the_extension == nullptr) return;
  WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_UINT(page_id));
  if (page == nullptr) return;
  spelling_asked = true;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(spelling_wanted_message, nullptr), nullptr,
                                       nullptr, nullptr);
}

void set_element_focused(WebKitWebPage* page, bool focused) noexcept {
  g_object_set_data(G_OBJECT(page), element_focused_key, focused ? GINT_TO_POINTER(1) : nullptr);
}

// Called from the focus follower of the page's top document.
void follow_focus(gboolean focused, gpointer page_id) {
  if (the_extension == nullptr) return;
  WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_UINT(page_id));
  if (page == nullptr) return;
  set_element_focused(page, focused != FALSE);
}

// Calls the function `install_script` evaluates to with a native function of
// the guard's world: `callback` with the page's id, taking one argument of
// `argument_type` or, with G_TYPE_NONE, none.
void install_listener(JSCContext* context, const char* install_script, GCallback callback, WebKitWebPage* page,
                      GType argument_type) {
  const auto install = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context, install_script, -1));
  const guint arguments = argument_type == G_TYPE_NONE ? 0 : 1;
  const auto function = GObjectPtr<JSCValue>::adopt(
      jsc_value_new_functionv(context, nullptr, callback, GUINT_TO_POINTER(webkit_web_page_get_id(page)), nullptr,
                              G_TYPE_NONE, arguments, arguments == 0 ? nullptr : &argument_type));
  if (install && function && jsc_value_is_function(install.get())) {
    // The listener returns nothing; the value is let go at once.
    const auto returned = GObjectPtr<JSCValue>::adopt(
        jsc_value_function_call(install.get(), JSC_TYPE_VALUE, function.get(), G_TYPE_NONE));
  }
  // A failing script leaves an exception in the context; clear it so it does
  // not surface anywhere else.
  jsc_context_clear_exception(context);
}

// Each new document gets a fresh window (and the top frame's a fresh
// Navigation object): the listeners are added again every time the window is
// cleared. Every frame's fields count for spelling; navigations are the top
// frame's.
void on_window_object_cleared(WebKitScriptWorld* /*world*/, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer /*unused*/) {
  const bool main_frame = webkit_frame_is_main_frame(frame);
  if (!main_frame && spelling_asked) return;
  const auto context =
      GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, guard_world));
  if (!context) return;
  if (!spelling_asked) {
    install_listener(context.get(), focus_watch_script, G_CALLBACK(want_spelling), page, G_TYPE_NONE);
  }
  if (main_frame) {
    install_listener(context.get(), listener_script, G_CALLBACK(announce), page, G_TYPE_STRING);
    set_element_focused(page, false);
    install_listener(context.get(), focus_follow_script, G_CALLBACK(follow_focus), page, G_TYPE_BOOLEAN);
  }
}

// The page's list, made on first use; null when there is no memory for one.
LetThroughList* let_through_of(WebKitWebPage* page) noexcept {
  if (LetThroughList* list = object_data(page, let_through_key)) return list;
  try {
    return give_to_object(page, let_through_key, std::make_unique<LetThroughList>());
  } catch (...) {
    return nullptr;
  }
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer /*unused*/) noexcept {
  const char* name = webkit_user_message_get_name(message);
  if (std::strcmp(name, focus_question_message) == 0) {
    const bool focused = g_object_get_data(G_OBJECT(page), element_focused_key) != nullptr;
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(focus_question_message, g_variant_new_boolean(focused)));
    return TRUE;
  }
  if (std::strcmp(name, let_through_message) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    if (LetThroughList* list = let_through_of(page)) list->add(g_variant_get_string(parameters, nullptr));
  }
  return TRUE;
}

// The main frame's request is the one for the URL the page is loading; a
// redirect hop belongs to it when the response that redirected does.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected_response,
                         gpointer /*unused*/) noexcept {
  // An unconfined process loads nothing, for any frame.
  if (!confined) {
    webkit_uri_request_set_uri(request, stopped_url);
    return FALSE;
  }
  const gchar* target = webkit_uri_request_get_uri(request);
  const gchar* page_uri = webkit_web_page_get_uri(page);
  if (target == nullptr || page_uri == nullptr) return FALSE;
  const gchar* from = redirected_response != nullptr ? webkit_uri_response_get_uri(redirected_response) : target;
  if (from == nullptr || std::strcmp(from, page_uri) != 0) return FALSE;
  const LetThroughList* list = let_through_of(page);
  if (list == nullptr || !list->contains(target)) return FALSE;
  // Returning TRUE would stop the request too, but the engine then commits an
  // empty document in place of the page. A request that cannot be made ends
  // as a failed provisional load instead, and the page that was there stays.
  webkit_uri_request_set_uri(request, stopped_url);
  return FALSE;
}

void on_page_created(WebKitWebExtension* /*extension*/, WebKitWebPage* page, gpointer /*unused*/) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  // Before the page's first request: the UI process holds the page back
  // until it has heard this.
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(confinement_message, to_variant(own_confinement)),
      nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* user_data) {
  own_confinement = read_own_confinement();
  // The client's own, as the UI process passed it; unknown when it passed nothing readable.
  confined = confined_apart(own_confinement, from_variant(const_cast<GVariant*>(user_data)));
  the_extension = extension;
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  guard_world = webkit_script_world_new_with_name("velmora-page-guard");
  // The default world's window is cleared first for every new document; the
  // guard's world is set up from there.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
