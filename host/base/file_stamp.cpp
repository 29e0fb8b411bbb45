#include "base/file_stamp.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "base/fd.h"

namespace velltax::base {

namespace {

long long nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

std::string stamp_text(const struct stat& st, int fd) {
  std::string stamp = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                      std::to_string(static_cast<unsigned long long>(st.st_ino)) + ":" +
                      std::to_string(static_cast<long long>(st.st_size)) + ":" +
                      std::to_string(nanoseconds(st.st_mtim)) + ":" + std::to_string(nanoseconds(st.st_ctim));
  // Only some file systems keep a generation; elsewhere the inode and change time must do.
  int generation = 0;
  if (fd >= 0 && S_ISREG(st.st_mode) && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    stamp += ":" + std::to_string(static_cast<unsigned>(generation));
  }
  return stamp;
}

}  // namespace

std::optional<std::string> file_stamp_of(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return stamp_text(st, fd);
}

std::optional<std::string> file_stamp(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return stamp_text(st, -1);
  // Opened only to ask for the generation, never blocking; the same file as looked at, or none.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now;
  if (fd.get() >= 0 && ::fstat(fd.get(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
    return stamp_text(now, fd.get());
  }
  return stamp_text(st, -1);
}

}  // namespace velltax::base
