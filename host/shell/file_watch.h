#pragma once
// The open file watched for changes other programs make, told to the page at once.
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "shell/web_view.h"

namespace velltax::shell {

// watch_file {path}: watches the page's open file ("" for none) in place of the one before; each
// change made by another program (not by Velltax's own saves) dispatches "velltax-file-changed"
// on the page's window. Answers {watching}: false when the system cannot watch that file.
commands::Reply watch_file(Shell& shell, nlohmann::json& args);

}  // namespace velltax::shell
