#include "shell/command_routing.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "base/file_stamp.h"
#include "base/home_path.h"
#include "commands/dispatcher.h"
#include "commands/request.h"
#include "shell/channel.h"
#include "shell/page_policy.h"
#include "shell/page_reply.h"
#include "shell/window_commands.h"

namespace velltax::shell {

namespace {

// A save of the page's text, marked as Velltax's own for the file monitor from its start until
// the file is as the save left it.
class OwnWrite {
 public:
  OwnWrite(OwnWrites& own, std::optional<std::string> path) : own_(own), path_(std::move(path)) {
    if (path_) own_.begin(*path_);
  }
  ~OwnWrite() {
    if (path_) own_.end(*path_, base::file_stamp(base::expand_home(*path_)));
  }
  OwnWrite(const OwnWrite&) = delete;
  OwnWrite& operator=(const OwnWrite&) = delete;

 private:
  OwnWrites& own_;
  std::optional<std::string> path_;
};

// Runs one command of the command table, on whichever thread the table names.
commands::Reply run_command(Shell& shell, commands::Request& request) {
  OwnWrite own(shell.own_writes, commands::written_file(request.command, request.args));
  // A fault inside a command must not take the window, and the user's unsaved text, down with it.
  try {
    return commands::dispatch(request.command, std::move(request.args), shell.commands_context);
  } catch (const std::exception& e) {
    return base::Failure{"Command " + request.command + " failed: " + e.what()};
  }
}

// A command on a worker: its reply waits here until the window's thread sends it.
struct WorkerCommand {
  Shell& shell;
  commands::Request request;
  PageReply reply;
  std::optional<commands::Reply> answer;
  // Saves happen in the order the page asked for them, though each has a thread of its own: two
  // saves of one file must never overtake each other.
  std::optional<uint64_t> turn;
};

// Runs the command, in its turn when it has one.
commands::Reply run_in_turn(WorkerCommand& work) {
  if (!work.turn) return run_command(work.shell, work.request);
  return work.shell.saves_in_order.run(*work.turn, [&work] { return run_command(work.shell, work.request); });
}

gboolean send_worker_reply(gpointer data) {
  std::unique_ptr<WorkerCommand> work(static_cast<WorkerCommand*>(data));
  work->reply.send(std::move(*work->answer));
  return G_SOURCE_REMOVE;
}

// Hands the command to a thread of its own; false (and the command back) when none can be started.
bool run_on_worker(std::unique_ptr<WorkerCommand>& work) {
  Shell& shell = work->shell;
  shell.background_commands.fetch_add(1);
  try {
    std::thread([w = work.get()] {
      Shell& shell = w->shell;
      w->answer = run_in_turn(*w);
      // At the default priority, not the idle one: a reply waits behind no redraw of the window.
      g_idle_add_full(G_PRIORITY_DEFAULT, send_worker_reply, w, nullptr);
      shell.background_commands.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    shell.background_commands.fetch_sub(1);
    return false;
  }
  work.release();
  return true;
}

}  // namespace

void route_page_message(Shell& shell, JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  PageReply reply(raw_reply, jsc_value_get_context(message));
  const char* page_uri = shell.web_view ? webkit_web_view_get_uri(shell.web_view) : nullptr;
  if (!page_uri || !is_own_page(page_uri)) return reply.send(refused());
  if (!jsc_value_is_string(message)) return reply.send(malformed());
  char* text = jsc_value_to_string(message);
  auto request = commands::read_request(text);
  // The arguments hold their own copies now; a large message need not stay for the command.
  g_free(text);
  if (!request) return reply.send(malformed());
  // One check for both tables: no name of any command may hold a NUL.
  if (auto named = commands::names_free_of_nul(request->args); !named) return reply.send(named.failure());

  if (const WindowCommand* command = find_window_command(request->command))
    return command->run(shell, request->args, std::move(reply));
  const commands::Command* command = commands::find_command(request->command);
  if (command && command->runs_on == commands::RunsOn::worker) {
    auto work = std::make_unique<WorkerCommand>(WorkerCommand{shell, std::move(*request), std::move(reply), {}, {}});
    if (work->request.command == "write_text_file") work->turn = shell.saves_in_order.take_turn();
    if (run_on_worker(work)) return;
    // No thread to be had: the command runs here rather than not at all, after the saves before it.
    return work->reply.send(run_in_turn(*work));
  }
  reply.send(run_command(shell, *request));
}

}  // namespace velltax::shell
