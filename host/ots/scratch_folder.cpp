#include "ots/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "base/text.h"

namespace velltax::ots {

using base::Failure;
using base::Result;
using base::display_path;
using base::os_reason;

namespace {

// Creates the missing parents of the scratch folder as ordinary folders; 0 or the error number.
int make_parents(const std::filesystem::path& folder) {
  std::filesystem::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return 0;
  struct stat st;
  if (::stat(parent.c_str(), &st) == 0) return 0;
  if (errno != ENOENT) return errno;
  if (int e = make_parents(parent)) return e;
  if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

// Why a folder found at the scratch place is not used, or nothing when it is fit.
std::optional<std::string> unfit(const std::filesystem::path& w, const struct stat& st) {
  std::string head = "Work folder " + display_path(w);
  if (S_ISLNK(st.st_mode)) return head + " is a link; Velltax does not use it.";
  if (!S_ISDIR(st.st_mode)) return head + " is not a folder; Velltax does not use it.";
  if (st.st_uid != ::geteuid()) return head + " belongs to another user; Velltax does not use it.";
  if ((st.st_mode & 077) != 0) return head + " is open to other users; Velltax does not use it.";
  return std::nullopt;
}

// Opens the folder at `w` after checking what is there; `created` when this call made it.
Result<ScratchFolder> open_checked(const std::filesystem::path& w) {
  struct stat st;
  if (::lstat(w.c_str(), &st) != 0) {
    return Failure{"Could not create work directory " + display_path(w) + ": " + os_reason(errno)};
  }
  if (auto why = unfit(w, st)) return Failure{*why};
  int fd = ::open(w.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failure{"Could not create work directory " + display_path(w) + ": " + os_reason(errno)};
  ScratchFolder folder(w, fd);
  // What was opened is what was looked at: a folder swapped in between is looked at again.
  if (::fstat(fd, &st) != 0) return Failure{"Could not create work directory " + display_path(w) + ": " + os_reason(errno)};
  if (auto why = unfit(w, st)) return Failure{*why};
  return folder;
}

}  // namespace

std::filesystem::path scratch_folder_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "velltax";
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  return base / ("velltax-" + std::to_string(::geteuid()));
}

ScratchFolder::~ScratchFolder() {
  if (fd_ >= 0) ::close(fd_);
}

int ScratchFolder::create_file(const std::string& name) const {
  int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -errno;
  // A file an earlier version left with a wider mode is narrowed too.
  ::fchmod(fd, 0600);
  return fd;
}

Result<ScratchFolder> open_scratch_folder() {
  std::filesystem::path w = scratch_folder_path();
  if (int e = make_parents(w)) {
    return Failure{"Could not create work directory " + display_path(w) + ": " + os_reason(e)};
  }
  if (::mkdir(w.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure{"Could not create work directory " + display_path(w) + ": " + os_reason(errno)};
  }
  return open_checked(w);
}

void remove_stale_scratch_files(std::time_t started) {
  std::filesystem::path w = scratch_folder_path();
  struct stat st;
  if (::lstat(w.c_str(), &st) != 0) return;
  auto folder = open_checked(w);
  if (!folder) return;
  int fd = ::dup(folder.value().fd());
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // The lock may be held by another instance's run right now.
    if (name == "." || name == ".." || name == kScratchLockName) continue;
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (st.st_mtime < started) ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace velltax::ots
