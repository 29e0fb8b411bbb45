#pragma once
// What the commands beyond the first four share: their outcomes, their result records and the
// OpenTaxSolver folder argument with "~/" read as the home folder.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/dispatcher.h"
#include "ots/app_context.h"

namespace velltax::commands {

inline Outcome failed(std::string text) { return {false, std::move(text)}; }

// A result record written compactly with its keys in the order given; a stray byte that is not
// UTF-8 becomes U+FFFD rather than failing the reply.
Outcome succeeded(const nlohmann::ordered_json& record);

// The folder `ots_root` names, with a leading "~/" read as the home folder; failure texts quote
// the folder as received (trimmed).
base::Result<std::filesystem::path> resolve_ots_root_at_home(const ots::AppContext& ctx, std::string_view ots_root);

}  // namespace velltax::commands
