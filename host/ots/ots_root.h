#pragma once
// Turning the page's OpenTaxSolver folder choice into a folder that exists, and joining inside it.
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "ots/app_context.h"

namespace velltax::ots {

// The marker that asks for the shipped copy.
inline constexpr std::string_view kBundledMarker = "__bundled__";

// True when the path's status can be read, following symbolic links: any kind of object counts.
bool has_status(const std::filesystem::path& p);

// The user's folder (trimmed, a leading "~/" naming the home folder) when it exists, or the first shipped-copy
// candidate that exists.
base::Result<std::filesystem::path> resolve_ots_root(const AppContext& ctx, std::string_view ots_root);

// Joins `relative` onto `root`, refusing anything that could name a place outside it.
// Purely textual: the disk is never consulted.
base::Result<std::filesystem::path> safe_join(const std::filesystem::path& root, std::string_view relative);

}  // namespace velltax::ots
