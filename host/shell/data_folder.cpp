#include "shell/data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/folder_names.h"
#include "base/fd.h"

namespace velltax::shell {

namespace {

// The web view's data is a few levels deep; a deeper tree is not its own.
constexpr int kMaxDepth = 16;

// Drops the group and other bits of the open file or folder `fd`, when the user owns it.
void drop_others(int fd, const struct stat& st) {
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) == 0) return;
  ::fchmod(fd, st.st_mode & 07700);
}

// Each entry of the open folder `dir`, opened without following a link, made private.
void make_entries_private(int dir, int depth) {
  if (depth > kMaxDepth) return;
  (void)base::for_each_name(dir, [&](const char* name) {
    // O_NOFOLLOW: a link is left alone, and so is what it points at.
    base::Fd entry(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (entry.get() < 0) return;
    struct stat st;
    if (::fstat(entry.get(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      drop_others(entry.get(), st);
      make_entries_private(entry.get(), depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      drop_others(entry.get(), st);
    }
  });
}

}  // namespace

std::string data_folder(std::string_view user_data_dir, std::string_view identifier) {
  std::string folder(user_data_dir);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + std::string(identifier);
}

base::Result<void> make_private(const std::filesystem::path& folder) {
  auto cannot = [](int e) {
    return base::Failure{std::error_code(e, std::generic_category()).message(), base::error_kind_of(e)};
  };
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  // Made 0700 from the start: no moment where another user could open it.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return cannot(errno);
  // A link the user made for the folder itself (to another disk) is followed; it must lead to a
  // folder of theirs.
  base::Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return cannot(errno);
  struct stat st;
  if (::fstat(dir.get(), &st) != 0) return cannot(errno);
  if (st.st_uid != ::geteuid()) return base::Failure{"it belongs to another user", base::ErrorKind::permission_denied};
  drop_others(dir.get(), st);
  make_entries_private(dir.get(), 0);
  return {};
}

}  // namespace velltax::shell
