#pragma once
// One version of a file as the disk tells it: a save by anyone changes it.
#include <filesystem>
#include <optional>
#include <string>

namespace velltax::base {

// "{device}:{inode}:{size}:{modification time in ns}:{change time in ns}", then ":{generation}"
// where the file system keeps inode generations, of the file at `path` (a link followed, as reads
// and saves follow it); nothing when there is no such file or it cannot be looked at. The text is
// only ever compared whole. Replacing the file (a rename over it) changes the inode, or its
// generation when a new file reuses the number; writing in place changes the change time even
// when the size stays and the modification time is put back.
std::optional<std::string> file_stamp(const std::filesystem::path& path);

// The same for an open file.
std::optional<std::string> file_stamp_of(int fd);

}  // namespace velltax::base
