#pragma once
// The window command table: the commands that act on the window and the desktop (choose_path,
// set_unsaved_changes, close_window, open_in_viewer, watch_file, and keeping the page's unsaved text;
// their names in window_command_names.h); and the window's close request while changes are unsaved.
#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/page_reply.h"
#include "shell/web_view.h"

namespace velltax::shell {

// A window command answers through its reply, at once or when it ends (a dialog's answer).
using WindowHandler = void (*)(Shell& shell, nlohmann::json& args, PageReply reply);

struct WindowCommand {
  std::string_view name;
  WindowHandler run;
};

// The window command of that exact name, or nullptr. They all run on the window's thread.
const WindowCommand* find_window_command(std::string_view name);

// Closing the window (the title bar, or the web view's own close request): goes ahead while no
// changes are unsaved; otherwise the window stays and the page hears "velltax-close-requested".
void request_close(Shell& shell);

// Routes the window's delete event through request_close.
void guard_window_close(Shell& shell);

}  // namespace velltax::shell
