#pragma once
// The commands that act on the window and the desktop: choose_path, set_unsaved_changes,
// close_window, open_in_viewer, watch_file; and the window's close request while changes are unsaved.
#include <webkit2/webkit2.h>

#include <string_view>

#include "commands/dispatcher.h"
#include "commands/request.h"
#include "shell/web_view.h"

namespace velltax::shell {

// A reply to the page that may be sent after the message handler has returned (a dialog's
// answer). Sent exactly once.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
  PendingReply(PendingReply&& other) noexcept;
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply();

  void send(commands::Outcome outcome);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

bool is_window_command(std::string_view name);

// Runs one of the window commands; the reply goes out now or when the command ends.
void run_window_command(Shell& shell, commands::Request request, PendingReply reply);

// Closing the window (the title bar, or the web view's own close request): goes ahead while no
// changes are unsaved; otherwise the window stays and the page hears "velltax-close-requested".
void request_close(Shell& shell);

// Routes the window's delete event through request_close.
void guard_window_close(Shell& shell);

}  // namespace velltax::shell
