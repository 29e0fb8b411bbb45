#pragma once
// The command that lists a return's folder: list_return_folder.
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "ots/app_context.h"

namespace velltax::commands {

// {folder} -> {files: [{name, first_line, modified, output_modified}]}: every regular ".txt" file
// of the folder (outputs too: other forms name them), sorted by name, with its first line (read from the
// file's start only) and the modification times in milliseconds of the file and of the output a
// solver writes beside it (null when there is none).
Reply list_return_folder(nlohmann::json& args, const ots::AppContext& ctx);

}  // namespace velltax::commands
