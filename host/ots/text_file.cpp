#include "ots/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "ots/large_buffer.h"
#include "ots/text.h"

namespace velltax::ots {

namespace {

// A path holding NUL would be cut short by the system and name another file.
bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  int get() const { return fd_; }
  // Closes now, reporting the error a delayed write may surface only here.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Writes, flushes and closes; 0 or the error number.
int finish_file(Fd& fd, std::string_view content) {
  if (int e = write_all(fd.get(), content)) return e;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;  // EINVAL: a device that cannot sync
  if (fd.close() != 0 && errno != EINTR) return errno;
  return 0;
}

std::optional<std::string> write_in_place(const std::filesystem::path& path, std::string_view content) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_reason(errno);
  if (int e = finish_file(fd, content)) return os_reason(e);
  return std::nullopt;
}

// Follows a chain of symbolic links to the path that a plain open would write.
std::filesystem::path follow_links(std::filesystem::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    auto target = std::filesystem::read_symlink(p, ec);
    if (ec) return p;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p;  // a loop: the system reports it when the path is opened
}

// A new, exclusively created file beside `target`; mode 0666 less the umask.
int create_temp(const std::filesystem::path& folder, const std::string& name, std::filesystem::path& temp) {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(::getpid()));
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    uint64_t r = gen();
    for (int i = 0; i < 12; ++i, r >>= 4) suffix += kHex[r & 0xF];
    // Keep the name within the usual 255-byte limit whatever the target is called.
    temp = folder / ("." + name.substr(0, 200) + ".velltax-" + suffix);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

Result<std::string> read_text(const std::filesystem::path& path) {
  if (has_nul(path)) return Failure{os_reason(EINVAL)};
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Failure{os_reason(errno)};
  std::string data;
  struct stat st;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    reserve_large(data, static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{os_reason(errno)};
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(data)) return Failure{std::string(kNotUtf8Reason)};
  return data;
}

std::optional<std::string> write_text(const std::filesystem::path& path, std::string_view content) {
  if (path.empty()) return os_reason(ENOENT);
  if (has_nul(path)) return os_reason(EINVAL);
  // A path ending in a separator names a folder: leave the refusal to the system.
  if (path.native().back() == '/') return write_in_place(path, content);

  std::filesystem::path target = follow_links(path);
  struct stat old;
  bool existing = ::stat(target.c_str(), &old) == 0;
  // Devices, pipes and folders are not replaced: a plain write does what can be done there.
  if (existing && !S_ISREG(old.st_mode)) return write_in_place(target, content);

  // Replacing must not get round a file the user may not write: answer as a plain write would.
  if (existing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_reason(errno);

  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temp;
  Fd fd(create_temp(folder, target.filename().native(), temp));
  if (fd.get() < 0) {
    int e = errno;
    // The folder refuses a new file; the file itself may still take the content.
    if (existing && (e == EACCES || e == EPERM)) return write_in_place(target, content);
    return os_reason(e);
  }
  auto give_up = [&](int e) {
    ::unlink(temp.c_str());
    return os_reason(e);
  };
  if (existing) {
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return give_up(errno);
    // Saving someone else's file as root keeps its owner; elsewhere this is a no-op.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd.get(), old.st_uid, old.st_gid) == 0) ::fchmod(fd.get(), old.st_mode & 07777);
    }
  }
  if (int e = finish_file(fd, content)) return give_up(e);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    // A file mounted over (a bind mount) cannot be renamed onto, only written.
    if (existing && e == EBUSY) return write_in_place(target, content);
    return os_reason(e);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<std::string> overwrite_text(const std::filesystem::path& path, std::string_view content) {
  if (path.empty()) return os_reason(ENOENT);
  if (has_nul(path)) return os_reason(EINVAL);
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_reason(errno);
  if (int e = write_all(fd.get(), content)) return os_reason(e);
  if (fd.close() != 0 && errno != EINTR) return os_reason(errno);
  return std::nullopt;
}

}  // namespace velltax::ots
