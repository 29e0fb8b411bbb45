// Linked only into velltax-bench-program, the bench build of Velltax: the shell's own sources
// are left as they are. Once the main loop runs, this finds the program's web view and has the
// first frame reported that shows the start-up template loaded, that is the page's notice
// "Loaded {form} template.", and notes when the page's first command arrives and when the
// host's reply to it leaves.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "first_frame.h"

namespace {

WebKitWebView* find_web_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  WebKitWebView* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = find_web_view(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

constexpr const char* ready = R"(/Loaded .+ template\./.test(document.body ? document.body.textContent : ''))";
constexpr const char* failure = R"((document.querySelector('.status-banner--error') || {}).textContent)";

gboolean look_for_window(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* view = nullptr;
  for (GList* w = windows; w && !view; w = w->next) view = find_web_view(GTK_WIDGET(w->data));
  g_list_free(windows);
  if (!view) return G_SOURCE_CONTINUE;
  // When the page's first command (its start-up read_template) reaches the host. An emission
  // hook runs before the shell's own handler and leaves the message to it.
  guint message_signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  g_signal_add_emission_hook(
      message_signal, 0,
      [](GSignalInvocationHint*, guint, const GValue*, gpointer) -> gboolean {
        velltax::bench::note_first("command");
        return FALSE;  // once is enough
      },
      nullptr, nullptr);
  velltax::bench::report_first_frame(view, ready, failure);
  return G_SOURCE_REMOVE;
}

// Runs before main: the check is queued on the default main context, whose first turn comes
// after the shell has created the window and asked for the page, and long before that page
// has loaded. High priority, so it runs ahead of anything of the page load.
__attribute__((constructor)) void watch_for_first_window() {
  g_timeout_add_full(G_PRIORITY_HIGH, 1, look_for_window, nullptr, nullptr);
}

}  // namespace

// The shell's reply to a command, wrapped at link time (--wrap) to note when the first one
// leaves the host; then passed on unchanged.
extern "C" void __real_webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value);
extern "C" void __wrap_webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  velltax::bench::note_first("reply");
  __real_webkit_script_message_reply_return_value(reply, value);
}
