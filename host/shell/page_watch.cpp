#include "shell/page_watch.h"

#include "commands/arguments.h"
#include "commands/reply.h"
#include "shell/page_policy.h"

namespace velltax::shell {

namespace {

using commands::failed;
using commands::Reply;

// How long the page has to take a close question before the host asks itself.
constexpr guint kCloseAnswerMs = 3000;
// Page process ends closer together than this count as one run of crashes.
constexpr gint64 kCrashRunUs = 30 * G_USEC_PER_SEC;
constexpr int kMostReloadsInARun = 3;

gboolean on_close_unanswered(gpointer data);

void on_not_responding_gone(GtkWidget*, gpointer data) { static_cast<Shell*>(data)->not_responding_dialog = nullptr; }

void on_not_responding_answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == GTK_RESPONSE_CLOSE && shell->window) {
    GtkWidget* window = shell->window;
    shell->window = nullptr;
    gtk_widget_destroy(window);
  }
}

gboolean on_close_unanswered(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->close_watch = 0;
  if (shell->not_responding_dialog || !shell->window) return G_SOURCE_REMOVE;
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(shell->window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "Velltax is not responding.");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "Your unsaved changes cannot be saved while it does not respond. Close it without saving them?");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Keep open", GTK_RESPONSE_CANCEL, "_Close without saving",
                         GTK_RESPONSE_CLOSE, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(dialog), "Not responding \u2014 Velltax");
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  shell->not_responding_dialog = dialog;
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_not_responding_gone), shell);
  g_signal_connect(dialog, "response", G_CALLBACK(on_not_responding_answer), shell);
  gtk_widget_show_all(dialog);
  return G_SOURCE_REMOVE;
}

gboolean reload_page(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!shell->web_view) return G_SOURCE_REMOVE;
  std::string page = std::string(page_origin) + "/" + shell->config.window.page;
  webkit_web_view_load_uri(shell->web_view, page.c_str());
  return G_SOURCE_REMOVE;
}

}  // namespace

Reply keep_working_text(Shell& shell, nlohmann::json& args) {
  commands::ArgumentReader in("keep_working_text", args);
  nlohmann::json text = in.take_any("text");
  if (!in.failure() && !text.is_string() && !text.is_null())
    in.fail("text", commands::describe_type_mismatch(text, "a string or null"));
  std::string path = in.take("path");
  if (in.failure()) return *in.failure();
  if (text.is_null()) {
    shell.kept_text.reset();
    shell.kept_path.clear();
  } else {
    shell.kept_text = text.get_ref<std::string&>();
    shell.kept_path = std::move(path);
  }
  return std::string("{}");
}

Reply take_kept_text(Shell& shell, nlohmann::json&) {
  nlohmann::ordered_json record;
  record["text"] = nullptr;
  record["path"] = nullptr;
  if (shell.offer_kept_text && shell.kept_text) {
    record["text"] = *shell.kept_text;
    record["path"] = shell.kept_path;
  }
  // Offered once: a page loaded later (a reload by the user) is not asked again.
  shell.offer_kept_text = false;
  return commands::succeeded(record);
}

void reload_after_crash(Shell& shell) {
  gint64 now = g_get_monotonic_time();
  shell.crash_run = now - shell.last_crash_us < kCrashRunUs ? shell.crash_run + 1 : 1;
  shell.last_crash_us = now;
  // A page that ends again at once each time it loads is left alone rather than loaded for ever.
  if (shell.crash_run > kMostReloadsInARun) return;
  shell.offer_kept_text = shell.kept_text.has_value();
  // A question the gone page was asked can no longer be answered by it.
  close_question_taken(shell);
  g_idle_add(reload_page, &shell);
}

void watch_close_question(Shell& shell) {
  if (shell.close_watch || shell.not_responding_dialog) return;
  shell.close_watch = g_timeout_add(kCloseAnswerMs, on_close_unanswered, &shell);
}

void close_question_taken(Shell& shell) {
  if (shell.close_watch) g_source_remove(shell.close_watch);
  shell.close_watch = 0;
  // A page that answers after all asks its own question (Save among its answers).
  if (shell.not_responding_dialog) gtk_widget_destroy(shell.not_responding_dialog);
}

}  // namespace velltax::shell
