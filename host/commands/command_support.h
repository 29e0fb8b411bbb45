#pragma once
// What the command files share: their outcomes and their result records.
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

}  // namespace velltax::commands
