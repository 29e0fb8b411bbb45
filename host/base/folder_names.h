#pragma once
// The names in a folder held open by descriptor, listed through a descriptor of their own so
// that the folder's stays untouched for the caller's openat calls.
#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"
#include "base/text.h"

namespace velltax::base {

// Calls `visit(name)` for each name in `folder` but "." and "..". A folder that cannot be listed
// fails with the system's reason alone; a caller that only tidies the folder goes on without it.
template <class Visit>
Result<void> for_each_name(int folder, Visit&& visit) {
  Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing.get() < 0 ? nullptr : ::fdopendir(listing.get());
  if (!dir) return os_failure("", errno);
  listing.release();  // the listing's now
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(entry->d_name);
  }
  ::closedir(dir);
  return {};
}

}  // namespace velltax::base
