/*
 * Both checks ask stat, so a dangling link or a path that cannot be looked at answers false.
 */
#include "base/file_kind.h"

#include <sys/stat.h>

namespace velltax::base {

bool names_regular_file(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool names_folder(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velltax::base
