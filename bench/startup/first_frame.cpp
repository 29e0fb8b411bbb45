#include "first_frame.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace velltax::bench {

namespace {

std::vector<std::pair<std::string, long long>>& noted() {
  static std::vector<std::pair<std::string, long long>> events;
  return events;
}

struct Watch {
  std::string script;
  // When the page was committed and when it had loaded, for the breakdown of the start-up.
  long long committed_ns = 0;
  long long finished_ns = 0;
};

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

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
         "      channel.port1.onmessage = () => {\n"
         "        const nav = performance.getEntriesByType('navigation')[0];\n"
         "        const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');\n"
         "        const ms = (t) => (t === undefined ? -1 : Math.round(t));\n"
         "        resolve(`ready dom-content-loaded=${ms(nav?.domContentLoadedEventEnd)} load=${ms(nav?.loadEventEnd)}` +\n"
         "          ` first-paint=${ms(paint?.startTime)} frame=${ms(performance.now())}`);\n"
         "      };\n"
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

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // The clock is read first: everything after it is bookkeeping.
  long long ns = monotonic_ns();
  auto* watch = static_cast<Watch*>(data);
  if (!value) {
    fail(error ? error->message : "the script gave no answer");
    if (error) g_error_free(error);
    return;
  }
  char* text = jsc_value_to_string(value);
  std::string answer = text ? text : "";
  g_free(text);
  g_object_unref(value);
  if (answer.rfind("ready", 0) != 0) return fail(answer);
  std::string events;
  for (const auto& [name, at] : noted()) events += " " + name + "=" + std::to_string(at);
  std::printf("first-frame %lld committed=%lld loaded=%lld%s%s\n", ns, watch->committed_ns, watch->finished_ns,
              events.c_str(), answer.substr(5).c_str());
  std::fflush(stdout);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) watch->committed_ns = monotonic_ns();
  if (event != WEBKIT_LOAD_FINISHED) return;
  watch->finished_ns = monotonic_ns();
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
  webkit_web_view_call_async_javascript_function(view, watch->script.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_script_done, watch);
}

gboolean on_load_failed_report(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  fail(std::string("the page ") + (uri ? uri : "") + " did not load: " + (error ? error->message : "no reason"));
  return TRUE;
}

}  // namespace

void note_first(const char* name) {
  for (const auto& event : noted()) {
    if (event.first == name) return;
  }
  noted().emplace_back(name, monotonic_ns());
}

void report_first_frame(WebKitWebView* view, const char* ready_expression, const char* failure_expression) {
  auto* watch = new Watch{wait_script(ready_expression, failure_expression)};  // lives to the end of the program
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed_report), nullptr);
}

}  // namespace velltax::bench
