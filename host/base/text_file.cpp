#include "base/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "base/fd.h"
#include "base/large_buffer.h"
#include "base/text.h"

namespace velltax::base {

namespace {

// A path holding NUL would be cut short by the system and name another file.
bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }

// Kinds a read or write may open: a folder gets the system's own refusal, as a plain read would.
bool openable_kind(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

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

// Writes and flushes; 0 or the error number.
int write_flushed(int fd, std::string_view content) {
  if (int e = write_all(fd, content)) return e;
  if (::fsync(fd) != 0 && errno != EINVAL) return errno;  // EINVAL: a file that cannot sync
  return 0;
}

// A plain write of an existing regular file (or the system's refusal of anything else), flushed.
int write_in_place(const std::filesystem::path& path, std::string_view content) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return errno;
  if (int e = write_flushed(fd.get(), content)) return e;
  if (fd.close() != 0 && errno != EINTR) return errno;
  return 0;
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
  return p;  // a loop: the system reports it when the path is looked at
}

// The named temporary files of a save of `name` are "." + the first 200 bytes of the name +
// ".velltax-" + 12 hex digits; only the moment between linking and renaming one shows it.
std::string temp_prefix(const std::string& name) { return "." + name.substr(0, 200) + ".velltax-"; }
constexpr size_t kTempSuffixLength = 12;

std::string random_suffix() {
  static thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(::getpid());
  }());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix;
  uint64_t r = gen();
  for (size_t i = 0; i < kTempSuffixLength; ++i, r >>= 4) suffix += kHex[r & 0xF];
  return suffix;
}

// Removes what a save of `name` killed at the wrong moment (or by a system without unnamed
// temporary files) left in the folder.
void remove_leftovers(const std::filesystem::path& folder, const std::string& name) {
  std::string prefix = temp_prefix(name);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view n = entry->d_name;
    if (n.size() != prefix.size() + kTempSuffixLength || !n.starts_with(prefix)) continue;
    if (n.substr(prefix.size()).find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// The new content's file before it is put in place: unnamed where the system allows.
struct TempFile {
  Fd fd;
  std::filesystem::path named;  // empty while unnamed
  ~TempFile() {
    if (!named.empty()) ::unlink(named.c_str());
  }
  void keep() { named.clear(); }
  void discard() {
    if (!named.empty()) ::unlink(named.c_str());
    named.clear();
    fd.reset(-1);
  }
};

int create_temp(const std::filesystem::path& folder, const std::string& name, TempFile& t) {
  t.fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (t.fd.get() >= 0) return 0;
  // Only a file system without unnamed files gets a named one; other refusals are the folder's.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path p = folder / (temp_prefix(name) + random_suffix());
    t.fd.reset(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (t.fd.get() >= 0) {
      t.named = p;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Gives the temporary file the old file's owner, group, mode and extended attributes (ACLs
// included). False when any of them cannot be kept this way.
bool copy_attributes(int fd, const std::filesystem::path& from, const struct stat& old) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(size) + 1);
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  std::vector<char> value;
  for (const char* n = names.data(); n < names.data() + size; n += std::string_view(n).size() + 1) {
    ssize_t length = ::getxattr(from.c_str(), n, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<size_t>(length) + 1);
    length = ::getxattr(from.c_str(), n, value.data(), value.size());
    if (length < 0 || ::fsetxattr(fd, n, value.data(), static_cast<size_t>(length), 0) != 0) return false;
  }
  return true;
}

// Links the complete temporary file in as `target`; 0 or the error number of the step that failed.
int put_in_place(TempFile& t, const std::filesystem::path& folder, const std::string& name,
                 const std::filesystem::path& target, bool existing) {
  if (t.named.empty()) {
    std::string self = "/proc/self/fd/" + std::to_string(t.fd.get());
    // A new file appears under its name only now, complete.
    if (!existing) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
      if (errno != EEXIST) return errno;
    }
    for (int attempt = 0;; ++attempt) {
      std::filesystem::path p = folder / (temp_prefix(name) + random_suffix());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        t.named = p;
        break;
      }
      if (errno != EEXIST || attempt == 100) return errno;
    }
  }
  if (::rename(t.named.c_str(), target.c_str()) != 0) return errno;
  t.keep();
  return 0;
}

}  // namespace

std::string FileQuote::system(const std::string& reason) const {
  return std::string(stem) + std::string(shown) + ": " + reason;
}
std::string FileQuote::not_regular() const { return std::string(shown) + " is not a regular file."; }
std::string FileQuote::too_large() const { return std::string(shown) + " is larger than 256 MiB."; }

Result<std::string> read_text(const std::filesystem::path& path, const FileQuote& quote) {
  if (has_nul(path)) return Failure{quote.system(os_reason(EINVAL))};
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !openable_kind(st.st_mode)) return Failure{quote.not_regular()};
  // Not blocking: a pipe put in the file's place after the look above must not hold the open.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return Failure{quote.system(os_reason(errno))};
  if (::fstat(fd.get(), &st) != 0) return Failure{quote.system(os_reason(errno))};
  if (!openable_kind(st.st_mode)) return Failure{quote.not_regular()};
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxTextBytes) return Failure{quote.too_large()};
  std::string data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) reserve_large(data, static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{quote.system(os_reason(errno))};
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the same bound.
    if (data.size() + static_cast<size_t>(n) > kMaxTextBytes) return Failure{quote.too_large()};
    data.append(buf, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(data)) return Failure{quote.system(std::string(kNotUtf8Reason))};
  return data;
}

std::optional<std::string> write_text(const std::filesystem::path& path, std::string_view content,
                                      const FileQuote& quote) {
  auto fail = [&](int e) { return quote.system(os_reason(e)); };
  if (path.empty()) return fail(ENOENT);
  if (has_nul(path)) return fail(EINVAL);
  // A path ending in a separator names a folder: leave the refusal to the system.
  if (path.native().back() == '/') {
    if (int e = write_in_place(path, content)) return fail(e);
    return std::nullopt;
  }

  std::filesystem::path target = follow_links(path);
  struct stat old;
  bool existing = ::stat(target.c_str(), &old) == 0;
  // A link loop, a folder on the way that is a file or cannot be searched: a plain write fails so too.
  if (!existing && errno != ENOENT) return fail(errno);
  if (existing && S_ISDIR(old.st_mode)) return fail(EISDIR);
  if (existing && !S_ISREG(old.st_mode)) return quote.not_regular();
  // Replacing must not get round a file the user may not write: answer as a plain write would.
  if (existing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);

  auto in_place = [&]() -> std::optional<std::string> {
    if (int e = write_in_place(target, content)) return fail(e);
    return std::nullopt;
  };
  // A second name of the same file would be split from it by a rename.
  if (existing && old.st_nlink > 1) return in_place();

  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = target.filename().native();
  remove_leftovers(folder, name);

  TempFile temp;
  if (int e = create_temp(folder, name, temp)) {
    // The folder refuses a new file; the file itself may still take the content.
    if (existing && (e == EACCES || e == EPERM || e == EROFS)) return in_place();
    return fail(e);
  }
  if (existing && !copy_attributes(temp.fd.get(), target, old)) {
    temp.discard();
    return in_place();
  }
  if (int e = write_flushed(temp.fd.get(), content)) return fail(e);
  if (int e = put_in_place(temp, folder, name, target, existing)) {
    // A sticky folder refuses to replace another user's file; a file mounted over (a bind
    // mount) cannot be renamed onto. Both still take a plain write.
    if (existing && (e == EPERM || e == EACCES || e == EBUSY)) {
      temp.discard();
      return in_place();
    }
    return fail(e);
  }
  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return std::nullopt;
}

}  // namespace velltax::base
