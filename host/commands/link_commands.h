#pragma once
// The command that looks for the files a return names: look_for_files.
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "ots/app_context.h"

namespace velltax::commands {

// {otsRoot, paths: [path...], inOtsFolder: [name...]} -> {ots_folder, paths: [{path, found}...],
// in_ots_folder: [{path, found}...]}: each path as the page sends paths ("~/" is home), each name
// as a solver started in the OpenTaxSolver folder opens it.
Reply look_for_files(nlohmann::json& args, const ots::AppContext& ctx);

}  // namespace velltax::commands
