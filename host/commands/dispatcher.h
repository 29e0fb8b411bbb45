#pragma once
// The one command handler: the command names, their argument rules and exact failure texts.
// No GTK here: the shell turns a page message into a call of dispatch and its outcome into a reply.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ots/app_context.h"

namespace velltax::commands {

struct Outcome {
  bool ok = false;
  // ok: the compact JSON text of the result record; otherwise the one-line failure text.
  std::string text;
};

// True for the commands that wait on a solver: the shell runs them off the window's thread, so
// the window and the other commands (stop_solver among them) go on meanwhile. dispatch is safe to
// call from several threads at once.
bool runs_in_background(std::string_view name);

// The file a command saves the page's text to, as the page named it (write_text_file, and
// run_solver_on_file, which saves first); nothing for every other command.
std::optional<std::string> written_file(std::string_view name, const nlohmann::json& args);

// Runs the named command synchronously. An unknown name fails with "Command {name} not found".
// `args` is taken by value so that a caller done with it can move it in, texts and all.
Outcome dispatch(std::string_view name, nlohmann::json args, const ots::AppContext& ctx);

}  // namespace velltax::commands
