#pragma once
// Commands that look at folders: check_ots_folder, find_ots_folders, list_output_files.
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "ots/app_context.h"

namespace velltax::commands {

Reply check_ots_folder(nlohmann::json& args, const ots::AppContext& ctx);
Reply find_ots_folders(nlohmann::json& args, const ots::AppContext& ctx);
Reply list_output_files(nlohmann::json& args, const ots::AppContext& ctx);

}  // namespace velltax::commands
