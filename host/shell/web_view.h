#pragma once
// The GTK side of the shell: the web context with its data folder, the page scheme,
// the command channel, the navigation rules and the window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "ots/app_context.h"
#include "shell/configuration.h"
#include "shell/file_monitor.h"
#include "shell/in_order.h"

namespace velltax::shell {

struct Shell {
  AppConfig config;
  ots::AppContext commands_context;
  bool automation = false;  // the web view belongs to a WebDriver session
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* web_view = nullptr;
  // Commands running off the window's thread (solver runs) that have not finished yet.
  std::atomic<int> background_commands{0};
  bool unsaved_changes = false;  // the page has changes it has not saved (set_unsaved_changes)
  std::string file_name;          // the open file's name for the title, from set_unsaved_changes
  // The page's unsaved working text and its file (keep_working_text), offered back to the page
  // loaded again after its process ended.
  std::optional<std::string> kept_text;
  std::string kept_path;
  bool offer_kept_text = false;
  int crash_run = 0;  // page process ends in quick succession
  gint64 last_crash_us = 0;
  guint close_watch = 0;  // the timer of a close question the page has not taken yet
  GtkWidget* not_responding_dialog = nullptr;
  // The page's open file as it named it (watch_file), watched for other programs' changes; the
  // saves Velltax itself makes are told apart from those.
  std::unique_ptr<FileMonitor> file_monitor;
  std::string watched_path;
  OwnWrites own_writes;
  // Saves run off the window's thread, in the order the page sent them.
  InOrder saves_in_order;
};

// Ends the solver runs still going and waits a moment for their threads, before the program ends.
void end_background_commands(Shell& shell);

// The web context, its data folder, the page scheme and the command channel; or the description
// of what failed.
base::Result<void> build_application(Shell& shell);

// The window "main" with its web view, showing the page; or the description of what failed.
base::Result<void> create_window(Shell& shell);

}  // namespace velltax::shell
