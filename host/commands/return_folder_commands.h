#pragma once
// The command that lists a return's folder: list_return_folder.
#include <cstddef>
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "ots/app_context.h"

namespace velltax::commands {

// The most ".txt" names a listing looks at: a folder of 20,000 files must not hold the Return view.
inline constexpr size_t kMaxListedFiles = 2000;

// {folder} -> {files: [{name, first_line, modified, output_modified}], left_out?}: every regular
// ".txt" file of the folder (outputs too: other forms name them, links to regular files too),
// sorted by name, with its first line (read from the file's start only, and only from a regular
// file that is not a link: "" otherwise) and the modification times in milliseconds of the file
// and of the output a solver writes beside it (null when there is none). Only the first
// kMaxListedFiles ".txt" names by name are looked at; `left_out`, present only then, counts the
// names after them.
Reply list_return_folder(nlohmann::json& args, const ots::AppContext& ctx);

}  // namespace velltax::commands
