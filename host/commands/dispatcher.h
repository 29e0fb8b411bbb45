#pragma once
// The command table: each command's name, handler and the thread it runs on, with their argument
// rules and exact failure texts in the handlers. No GTK here: the shell turns a page message into
// a call of dispatch and its reply into the channel's answer.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "commands/reply.h"
#include "ots/app_context.h"

namespace velltax::commands {

// Where the shell runs a command. Commands that start programs or read or write whole documents (a file
// of up to 256 MiB) run on a worker, so the window and the other commands (stop_solver among
// them) go on meanwhile; dispatch is safe to call from several threads at once.
enum class RunsOn { window, worker };

// A handler takes its arguments apart (moves them out) as it reads them.
using Handler = Reply (*)(nlohmann::json& args, const ots::AppContext& ctx);

struct Command {
  std::string_view name;
  Handler run;
  RunsOn runs_on;
};

// Every command, once.
std::span<const Command> command_table();

// The command of that exact name, or nullptr.
const Command* find_command(std::string_view name);

// The file a command saves the page's text to, as the page named it (write_text_file, and
// run_solver_on_file, which saves first); nothing for every other command.
std::optional<std::string> written_file(std::string_view name, const nlohmann::json& args);

// Runs the named command synchronously. An unknown name fails with "Command {name} not found".
// `args` is taken by value so that a caller done with it can move it in, texts and all.
Reply dispatch(std::string_view name, nlohmann::json args, const ots::AppContext& ctx);

}  // namespace velltax::commands
