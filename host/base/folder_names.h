#pragma once
// The names in a folder held open by descriptor, listed through a descriptor of their own so
// that the folder's stays untouched for the caller's openat calls.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace velltax::base {

// Calls `visit(name)` for each name in `folder` but "." and "..". False when the folder cannot
// be listed, with errno saying why.
template <class Visit>
bool for_each_name(int folder, Visit&& visit) {
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!dir) {
    int error = errno;
    if (listing >= 0) ::close(listing);
    errno = error;
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(entry->d_name);
  }
  ::closedir(dir);
  return true;
}

}  // namespace velltax::base
