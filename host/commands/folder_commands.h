#pragma once
// Commands that look at folders: check_ots_folder, find_ots_folders, list_output_files.
#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "ots/app_context.h"

namespace velltax::commands {

Outcome check_ots_folder(nlohmann::json& args, const ots::AppContext& ctx);
Outcome find_ots_folders(nlohmann::json& args);
Outcome list_output_files(nlohmann::json& args);

}  // namespace velltax::commands
