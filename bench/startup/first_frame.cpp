#include "first_frame.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velltax::bench {

namespace {

struct Watch {
  std::string script;
};

// Frame by frame until ready; the message posted from the frame's callback is delivered only
// after that frame's style, layout and paint, so answering then means the frame is drawn.
std::string wait_script(const char* ready, const char* failure) {
  return std::string(
             "const deadline = performance.now() + 60000;\n"
             "return await new Promise((resolve) => {\n"
             "  const frame = () => {\n"
             "    let failed = '';\n"
             "    try { failed = String((") +
         failure +
         ") || ''); } catch (e) { failed = ''; }\n"
         "    if (failed !== '') { resolve('failed: ' + failed); return; }\n"
         "    let ready = false;\n"
         "    try { ready = Boolean(" +
         ready +
         "); } catch (e) { ready = false; }\n"
         "    if (ready) {\n"
         "      const channel = new MessageChannel();\n"
         "      channel.port1.onmessage = () => resolve('ready');\n"
         "      channel.port2.postMessage(0);\n"
         "      return;\n"
         "    }\n"
         "    if (performance.now() > deadline) { resolve('failed: not ready within 60 s'); return; }\n"
         "    requestAnimationFrame(frame);\n"
         "  };\n"
         "  requestAnimationFrame(frame);\n"
         "});\n";
}

void end_program(int status) {
  std::fflush(stdout);
  if (status == 0 && gtk_main_level() > 0) {
    gtk_main_quit();
    return;
  }
  std::exit(status);
}

gboolean on_stdin(gint fd, GIOCondition, gpointer) {
  char buffer[256];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) return G_SOURCE_CONTINUE;  // anything but the end is ignored
  end_program(0);
  return G_SOURCE_REMOVE;
}

void fail(const std::string& reason) {
  std::printf("first-frame-failed %s\n", reason.c_str());
  end_program(1);
}

void on_script_done(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // The clock is read first: everything after it is bookkeeping.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (!value) {
    fail(error ? error->message : "the script gave no answer");
    if (error) g_error_free(error);
    return;
  }
  char* text = jsc_value_to_string(value);
  std::string answer = text ? text : "";
  g_free(text);
  g_object_unref(value);
  if (answer != "ready") return fail(answer);
  long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  std::printf("first-frame %lld\n", ns);
  std::fflush(stdout);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* watch = static_cast<Watch*>(data);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
  webkit_web_view_call_async_javascript_function(view, watch->script.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_script_done, nullptr);
}

gboolean on_load_failed_report(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  fail(std::string("the page ") + (uri ? uri : "") + " did not load: " + (error ? error->message : "no reason"));
  return TRUE;
}

}  // namespace

void report_first_frame(WebKitWebView* view, const char* ready_expression, const char* failure_expression) {
  auto* watch = new Watch{wait_script(ready_expression, failure_expression)};  // lives to the end of the program
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed_report), nullptr);
}

}  // namespace velltax::bench
