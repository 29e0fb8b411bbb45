#pragma once
// The GTK side of the shell: the web context with its data folder, the page scheme,
// the command channel, the navigation rules and the window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "ots/app_context.h"
#include "shell/configuration.h"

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
};

// Ends the solver runs still going and waits a moment for their threads, before the program ends.
void end_background_commands(Shell& shell);

// The web context, its data folder, the page scheme and the command channel.
// Empty on success, else the description of what failed.
std::string build_application(Shell& shell);

// The window "main" with its web view, showing the page. Empty on success, else the description.
std::string create_window(Shell& shell);

}  // namespace velltax::shell
