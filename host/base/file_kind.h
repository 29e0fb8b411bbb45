#pragma once
// What a path names, following links: a look that opens nothing, for checks made before a run.
#include <filesystem>

namespace velltax::base {

// True when `path` is a regular file, or a link to one.
bool names_regular_file(const std::filesystem::path& path);

// True when `path` is a folder, or a link to one.
bool names_folder(const std::filesystem::path& path);

}  // namespace velltax::base
