#pragma once
// One version of a file as the disk tells it: a save by anyone changes it.
#include <filesystem>
#include <optional>
#include <string>

namespace velltax::base {

// "{device}:{inode}:{size}:{modification time in ns}" of the file at `path` (a link followed, as
// reads and saves follow it); nothing when there is no such file or it cannot be looked at.
// Replacing the file (a rename over it) changes the inode; writing in place changes the size or
// the modification time.
std::optional<std::string> file_stamp(const std::filesystem::path& path);

}  // namespace velltax::base
