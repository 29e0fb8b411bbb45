#pragma once
// The one command handler: the command names, their argument rules and exact failure texts.
// No GTK here: the shell turns a page message into a call of dispatch and its outcome into a reply.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ots/app_context.h"

namespace velltax::commands {

struct Outcome {
  bool ok = false;
  // ok: the compact JSON text of the result record; otherwise the one-line failure text.
  std::string text;
};

// Runs the named command synchronously. An unknown name fails with "Command {name} not found".
// `args` is taken by value so that a caller done with it can move it in, texts and all.
Outcome dispatch(std::string_view name, nlohmann::json args, const ots::AppContext& ctx);

}  // namespace velltax::commands
