#include "base/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <random>
#include <vector>

#include "base/fd.h"
#include "base/folder_names.h"
#include "base/file_stamp.h"
#include "base/large_buffer.h"
#include "base/save_journal.h"
#include "base/text.h"

namespace velltax::base {

namespace {

// A path holding NUL would be cut short by the system and name another file.
bool has_nul(const std::filesystem::path& p) { return p.native().find('\0') != std::string::npos; }

// Kinds a read or write may open: a folder gets the system's own refusal, as a plain read would.
bool openable_kind(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// The steps below fail with the system's reason alone, of its kind; the quote of the read or save
// puts the file's words before it.
Failure failed_with(int error_number) { return os_failure("", error_number); }

Failure quoted(const FileQuote& quote, const Failure& reason) {
  return {std::string(quote.stem) + std::string(quote.shown) + ": " + reason.text, reason.kind};
}

Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed_with(errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<void> write_flushed(int fd, std::string_view content) {
  if (auto written = write_all(fd, content); !written) return written;
  if (::fsync(fd) != 0 && errno != EINVAL) return failed_with(errno);  // EINVAL: a file that cannot sync
  return {};
}

// A plain write of what a path ending in a separator names: the system gives its refusal.
Result<void> write_in_place(const std::filesystem::path& path, std::string_view content) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return failed_with(errno);
  if (auto written = write_flushed(fd.get(), content); !written) return written;
  if (fd.close() != 0 && errno != EINTR) return failed_with(errno);
  return {};
}

// A link in a sticky folder that everyone may write to (the shared temporary folder) is followed
// only when it belongs to the follower or to the folder's owner. This is the kernel's
// fs.protected_symlinks rule, kept here whatever that setting is: reads and saves resolve links
// themselves, and another user's link there must never turn them onto a file of ours.
bool link_refused(const std::filesystem::path& link, const struct stat& link_st) {
  if (link_st.st_uid == ::geteuid()) return false;
  std::filesystem::path folder = link.parent_path();
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return false;
  return link_st.st_uid != st.st_uid;
}

// The name a path's final links lead to, as an open would follow them under the rule above.
// Refused links fail as EACCES, a loop as ELOOP.
struct FinalName {
  std::filesystem::path path;  // not a link, or missing
  bool through_link = false;
};

Result<FinalName> final_name(std::filesystem::path p) {
  FinalName f;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A missing name, or a folder on the way that is a file or cannot be searched: whoever opens
    // the path next gets the system's reason.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      f.path = p;
      return f;
    }
    if (link_refused(p, st)) return failed_with(EACCES);
    std::error_code ec;
    auto target = std::filesystem::read_symlink(p, ec);
    if (ec) return failed_with(ec.value());
    p = target.is_absolute() ? target : p.parent_path() / target;
    f.through_link = true;
  }
  return failed_with(ELOOP);
}

// The folder a final name is in, open for the *at calls: read where allowed (so it can be
// flushed), else only as a place.
Fd open_folder(const std::filesystem::path& name) {
  std::filesystem::path folder = name.parent_path();
  const char* f = folder.empty() ? "." : folder.c_str();
  Fd fd(::open(f, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 && errno == EACCES) fd.reset(::open(f, O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd;
}

// The named temporary files of a save of `name` are "." + the name + ".velltax-" + 12 hex digits;
// only the moment between linking and renaming one shows it. A name longer than 100 bytes is
// shortened to its first 100 bytes and a hash of the whole name, so that two long names never
// share these names (nor does a short name, whose part before ".velltax-" is shorter).
std::string temp_prefix(const std::string& name) {
  if (name.size() <= 100) return "." + name + ".velltax-";
  return "." + name.substr(0, 100) + "." + fnv1a_hex(name) + ".velltax-";
}
constexpr size_t kTempSuffixLength = 12;

// The journal of an in-place save of `name` (see write_in_place_journaled).
std::string journal_name(const std::string& name) { return temp_prefix(name) + "journal"; }

// Where a journal that cannot be applied is kept, beside the file and in plain sight:
// "{name}.unfinished-save", then "-2", "-3", ... while those are taken.
std::string kept_journal_name(const std::string& name, int n) {
  std::string kept = name.substr(0, 200) + ".unfinished-save";
  return n < 2 ? kept : kept + "-" + std::to_string(n);
}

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
void remove_leftovers(int folder, const std::string& name) {
  std::string prefix = temp_prefix(name);
  (void)for_each_name(folder, [&](const char* entry) {
    std::string_view n = entry;
    if (n.size() != prefix.size() + kTempSuffixLength || !n.starts_with(prefix)) return;
    if (n.substr(prefix.size()).find_first_not_of("0123456789abcdef") != std::string_view::npos) return;
    struct stat st;
    if (::fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ::unlinkat(folder, entry, 0);
  });
}

// The new content's file before it is put in place: unnamed where the system allows.
struct TempFile {
  int folder = -1;
  Fd fd;
  std::string named;  // empty while unnamed
  ~TempFile() {
    if (!named.empty()) ::unlinkat(folder, named.c_str(), 0);
  }
  void keep() { named.clear(); }
  void discard() {
    if (!named.empty()) ::unlinkat(folder, named.c_str(), 0);
    named.clear();
    fd.reset(-1);
  }
  std::string self() const { return "/proc/self/fd/" + std::to_string(fd.get()); }
};

Result<void> create_temp(int folder, const std::string& name, TempFile& t, mode_t mode = 0666) {
  t.folder = folder;
  t.fd.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (t.fd.get() >= 0) return {};
  // Only a file system without unnamed files gets a named one; other refusals are the folder's.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return failed_with(errno);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string n = temp_prefix(name) + random_suffix();
    t.fd.reset(::openat(folder, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (t.fd.get() >= 0) {
      t.named = n;
      return {};
    }
    if (errno != EEXIST) return failed_with(errno);
  }
  return failed_with(EEXIST);
}

// Gives the temporary file the old file's owner, group, mode and extended attributes (ACLs
// included). False when any of them cannot be kept this way.
bool copy_attributes(int fd, int folder, const std::string& name, const struct stat& old) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  Fd place(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (place.get() < 0) return false;
  std::string from = "/proc/self/fd/" + std::to_string(place.get());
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

// Links the complete temporary file in as `name`; a failure is the step's that failed.
Result<void> put_in_place(TempFile& t, int folder, const std::string& name, bool existing) {
  if (t.named.empty()) {
    std::string self = t.self();
    // A new file appears under its name only now, complete.
    if (!existing) {
      if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
      if (errno != EEXIST) return failed_with(errno);
    }
    for (int attempt = 0;; ++attempt) {
      std::string n = temp_prefix(name) + random_suffix();
      if (::linkat(AT_FDCWD, self.c_str(), folder, n.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        t.named = n;
        break;
      }
      if (errno != EEXIST || attempt == 100) return failed_with(errno);
    }
  }
  if (::renameat(folder, t.named.c_str(), folder, name.c_str()) != 0) return failed_with(errno);
  t.keep();
  return {};
}

// Writes `content` over the open file from its start and cuts it to that length, flushed. The
// room is taken first where the file system allows, so a full disk refuses before the first
// byte changes. `touched` tells whether the file may have changed. With `from_empty` the file is
// emptied first, so that until the write ends it holds a beginning of the new content and nothing
// else: a journal then knows a save of its own cut short from a change by anyone else.
Result<void> overwrite(int fd, std::string_view content, bool& touched, bool from_empty = false) {
  touched = false;
  if (!content.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return failed_with(errno);
  }
  touched = true;
  if (from_empty && ::ftruncate(fd, 0) != 0) return failed_with(errno);
  off_t at = 0;
  for (std::string_view rest = content; !rest.empty();) {
    ssize_t n = ::pwrite(fd, rest.data(), rest.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed_with(errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  if (::ftruncate(fd, at) != 0) return failed_with(errno);
  if (::fsync(fd) != 0 && errno != EINVAL) return failed_with(errno);
  return {};
}

// Moves the journal `jn` aside to its kept name; that name, or nothing where the folder refuses.
std::optional<std::string> set_journal_aside(int folder, const std::string& name, const std::string& jn) {
  for (int n = 1; n < 100; ++n) {
    std::string kept = kept_journal_name(name, n);
    if (::renameat2(folder, jn.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
    if (errno == EEXIST) continue;
    // A file system without that rename: a link to the kept name, which never replaces, then the unlink.
    if (errno != EINVAL) return std::nullopt;
    if (::linkat(folder, jn.c_str(), folder, kept.c_str(), 0) == 0) {
      ::unlinkat(folder, jn.c_str(), 0);
      return kept;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Whether the open file holds exactly a beginning of `text` (what an in-place save of `text`
// leaves when it is cut short).
bool holds_a_beginning_of(int fd, const struct stat& st, std::string_view text) {
  if (static_cast<uint64_t>(st.st_size) > text.size()) return false;
  size_t size = static_cast<size_t>(st.st_size);
  char buf[65536];
  size_t at = 0;
  while (at < size) {
    ssize_t n = ::pread(fd, buf, std::min(sizeof buf, size - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (std::string_view(buf, static_cast<size_t>(n)) != text.substr(at, static_cast<size_t>(n))) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

bool later_or_same(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Completes an in-place save of `name` that was cut short, from its journal, only when the journal
// proves it is for this file as it is now: this user's, a regular file and its own only link
// (another name for it could bring it back after a later save), whole (its stated length and
// checksum), made for this name and this very file (device and inode), and the file either
// untouched since the save began (its stamp then) or holding a beginning of the journal's text
// and changed after the journal was made, as the save leaves it. Anything else sets the journal
// aside under a kept name, the file left as it is. A journal of another user is left alone:
// another user may not choose our content.
CutSave complete_cut_save(int folder, const std::string& name, std::string* kept = nullptr) {
  std::string jn = journal_name(name);
  Fd j(::openat(folder, jn.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (j.get() < 0) return CutSave::none;
  struct stat js, fs;
  if (::fstat(j.get(), &js) != 0 || !S_ISREG(js.st_mode) || js.st_uid != ::geteuid()) return CutSave::none;
  auto set_aside = [&]() -> CutSave {
    auto where = set_journal_aside(folder, name, jn);
    if (!where) return CutSave::none;
    if (kept) *kept = *where;
    return CutSave::set_aside;
  };
  // The most a journal of ours holds: its head, the name and the largest text.
  if (js.st_nlink != 1 || static_cast<uint64_t>(js.st_size) > kMaxTextBytes + 4096 + NAME_MAX) return set_aside();
  std::string data(static_cast<size_t>(js.st_size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(j.get(), data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return set_aside();
    got += static_cast<size_t>(n);
  }
  auto journal = read_journal(data);
  if (!journal || journal->name != name) return set_aside();
  if (::fstatat(folder, name.c_str(), &fs, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(fs.st_mode) ||
      fs.st_dev != journal->device || fs.st_ino != journal->inode) {
    return set_aside();
  }
  // Read as well where allowed, to see what the file holds; a file that cannot take the text now
  // keeps the journal for a later read or save.
  Fd f(::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  bool readable = f.get() >= 0;
  if (!readable) f.reset(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (f.get() < 0 || ::fstat(f.get(), &fs) != 0) return CutSave::none;
  if (fs.st_dev != journal->device || fs.st_ino != journal->inode) return set_aside();
  bool untouched = file_stamp_of(f.get()) == journal->stamp_before;
  bool cut_short = readable && later_or_same(fs.st_ctim, js.st_ctim) && holds_a_beginning_of(f.get(), fs, journal->text);
  if (!untouched && !cut_short) return set_aside();
  bool touched = false;
  // From empty again: a completion cut short leaves the file as the save did.
  if (!overwrite(f.get(), journal->text, touched, true)) return CutSave::none;
  ::unlinkat(folder, jn.c_str(), 0);
  return CutSave::completed;
}

// Flushes a complete copy of the new content beside the file under the journal name, with what it
// is for (see complete_cut_save).
Result<void> write_journal(int folder, const std::string& name, const SaveJournal& record) {
  TempFile j;
  if (auto made = create_temp(folder, name, j, 0600); !made) return made;
  if (auto written = write_flushed(j.fd.get(), journal_bytes(record)); !written) return written;
  std::string jn = journal_name(name);
  if (j.named.empty()) {
    std::string self = j.self();
    if (::linkat(AT_FDCWD, self.c_str(), folder, jn.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      int e = errno;
      // A journal no read or save completed (another user's, or one being written right now).
      if (e == EEXIST && ::unlinkat(folder, jn.c_str(), 0) == 0) {
        e = ::linkat(AT_FDCWD, self.c_str(), folder, jn.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      }
      if (e != 0) return failed_with(e);
    }
  } else {
    if (::renameat(folder, j.named.c_str(), folder, jn.c_str()) != 0) return failed_with(errno);
    j.keep();
  }
  // The journal's name must be on disk before the file changes.
  ::fsync(folder);
  return {};
}

// Writes the file in place, keeping it and every hard link to it. A complete copy of the new
// content is flushed beside it first under the journal name (when the folder takes new files),
// so that a save cut short in the middle is completed by the next read or save of the name.
Result<void> write_in_place_journaled(int folder, const std::string& name, std::string_view content) {
  Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return failed_with(errno);
  // The journal is for the file opened here, whatever stood at the name when it was looked at.
  struct stat now;
  if (::fstat(fd.get(), &now) != 0) return failed_with(errno);
  SaveJournal record{name, now.st_dev, now.st_ino, file_stamp_of(fd.get()).value_or(""), content};
  auto journal = record.stamp_before.empty() ? Result<void>(failed_with(EIO)) : write_journal(folder, name, record);
  // A folder that takes no new file still lets the file be written, without the journal.
  if (!journal && journal.kind() != ErrorKind::permission_denied) return journal;
  bool journaled = journal.ok();
  auto drop_journal = [&] {
    if (journaled) ::unlinkat(folder, journal_name(name).c_str(), 0);
  };
  bool touched = false;
  if (auto written = overwrite(fd.get(), content, touched, journaled); !written) {
    // Once the file may have changed, the journal stays to complete it.
    if (!touched) drop_journal();
    return written;
  }
  if (fd.close() != 0 && errno != EINTR) return failed_with(errno);
  drop_journal();
  return {};
}

// The journal's work for the final name `path` (no link at its end).
CutSave finish_cut_save_of(const std::filesystem::path& path, std::filesystem::path* kept = nullptr) {
  std::string name = path.filename().native();
  if (name.empty()) return CutSave::none;
  std::filesystem::path journal = path.parent_path() / journal_name(name);
  struct stat js;
  if (::lstat(journal.c_str(), &js) != 0) return CutSave::none;
  Fd folder = open_folder(path);
  if (folder.get() < 0) return CutSave::none;
  std::string kept_name;
  CutSave outcome = complete_cut_save(folder.get(), name, &kept_name);
  if (kept && outcome == CutSave::set_aside) *kept = path.parent_path() / kept_name;
  return outcome;
}

// 4194305 as "4,194,305".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A size as people say it: "812 bytes", "37 KB", "4 MB", "1.5 GB" (of 1,024 each).
std::string size_in_words(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes);
  int u = -1;
  while (v >= 1024 && u < 3) {
    v /= 1024;
    ++u;
  }
  // One decimal below 10, where it tells; whole numbers above.
  long tenths = std::lround(v * 10);
  std::string n = v < 9.95 && tenths % 10 != 0 ? std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)
                                                : std::to_string(std::lround(v));
  return n + " " + units[u];
}

}  // namespace

Failure FileQuote::system(int error_number) const { return quoted(*this, failed_with(error_number)); }
Failure FileQuote::not_utf8() const {
  return {std::string(stem) + std::string(shown) + ": " + std::string(kNotUtf8Reason), ErrorKind::invalid};
}
Failure FileQuote::not_regular() const { return {std::string(shown) + " is not a regular file.", ErrorKind::invalid}; }
Failure FileQuote::too_large() const { return {std::string(shown) + " is larger than 256 MiB.", ErrorKind::too_large}; }
Failure FileQuote::too_large(uint64_t size, size_t limit) const {
  std::string size_words = size_in_words(size), limit_words = size_in_words(limit);
  // Just over: the rounded size would read as the limit itself.
  if (size_words == limit_words) size_words = grouped(size) + " bytes";
  return {std::string(shown) + " is " + size_words + ", more than the " + limit_words + " this file may be.",
          ErrorKind::too_large};
}

Result<std::string> read_text(const std::filesystem::path& path, const FileQuote& quote, size_t max_bytes) {
  max_bytes = std::min(max_bytes, kMaxTextBytes);
  auto too_large = [&](uint64_t size) { return max_bytes == kMaxTextBytes ? quote.too_large() : quote.too_large(size, max_bytes); };
  if (has_nul(path)) return quote.system(EINVAL);
  auto final = final_name(path);
  if (!final) return quoted(quote, final.failure());
  const FinalName& f = final.value();
  // A save of this name cut short in the middle is completed before its text is shown.
  finish_cut_save_of(f.path);
  struct stat st;
  if (::stat(f.path.c_str(), &st) == 0 && !openable_kind(st.st_mode)) return quote.not_regular();
  // Not blocking: a pipe put in the file's place after the look above must not hold the open. Not
  // following: a link put there since was not looked at.
  Fd fd(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return quote.system(errno);
  if (::fstat(fd.get(), &st) != 0) return quote.system(errno);
  if (!openable_kind(st.st_mode)) return quote.not_regular();
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > max_bytes) return too_large(static_cast<uint64_t>(st.st_size));
  std::string data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) reserve_large(data, static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return quote.system(errno);
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the same bound.
    if (data.size() + static_cast<size_t>(n) > max_bytes) return too_large(data.size() + static_cast<size_t>(n));
    data.append(buf, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(data)) return quote.not_utf8();
  return data;
}

CutSave finish_cut_save(const std::filesystem::path& path, std::filesystem::path* kept) {
  if (has_nul(path) || path.empty() || path.native().back() == '/') return CutSave::none;
  auto final = final_name(path);
  return final ? finish_cut_save_of(final.value().path, kept) : CutSave::none;
}

Result<std::string> read_text_at(int folder, const std::string& name, const FileQuote& quote) {
  if (name.find('\0') != std::string::npos || name.find('/') != std::string::npos) {
    return quote.system(EINVAL);
  }
  return read_text("/proc/self/fd/" + std::to_string(folder) + "/" + name, quote);
}

Result<void> write_text(const std::filesystem::path& path, std::string_view content, const FileQuote& quote) {
  auto fail = [&](int e) { return quote.system(e); };
  if (path.empty()) return fail(ENOENT);
  if (has_nul(path)) return fail(EINVAL);
  // A path ending in a separator names a folder: leave the refusal to the system.
  if (path.native().back() == '/') {
    if (auto written = write_in_place(path, content); !written) return quoted(quote, written.failure());
    return {};
  }

  auto final = final_name(path);
  if (!final) return quoted(quote, final.failure());
  const FinalName& f = final.value();
  // Everything below works in the final name's folder as opened now, by name within it, so a
  // folder or link swapped in on the way is not followed.
  Fd folder = open_folder(f.path);
  if (folder.get() < 0) return fail(errno);
  std::string name = f.path.filename().native();
  complete_cut_save(folder.get(), name);

  struct stat old, place;
  bool existing = ::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existing && errno != ENOENT) return fail(errno);
  if (existing && S_ISLNK(old.st_mode)) return fail(ELOOP);  // put there since the links were followed
  if (existing && S_ISDIR(old.st_mode)) return fail(EISDIR);
  if (existing && !S_ISREG(old.st_mode)) return quote.not_regular();
  // A link must not make a new file in a folder that is not the user's: that is how another
  // user has a save put the return where they can read it.
  if (!existing && f.through_link && (::fstat(folder.get(), &place) != 0 || place.st_uid != ::geteuid())) {
    return fail(EACCES);
  }
  // Replacing must not get round a file the user may not write: answer as a plain write would.
  if (existing && ::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
  remove_leftovers(folder.get(), name);

  auto in_place = [&]() -> Result<void> {
    if (auto written = write_in_place_journaled(folder.get(), name, content); !written) {
      return quoted(quote, written.failure());
    }
    return {};
  };
  // A second name of the same file would be split from it by a rename.
  if (existing && old.st_nlink > 1) return in_place();

  TempFile temp;
  if (auto made = create_temp(folder.get(), name, temp); !made) {
    // The folder refuses a new file; the file itself may still take the content.
    if (existing && made.kind() == ErrorKind::permission_denied) return in_place();
    return quoted(quote, made.failure());
  }
  if (existing && !copy_attributes(temp.fd.get(), folder.get(), name, old)) {
    temp.discard();
    return in_place();
  }
  if (auto written = write_flushed(temp.fd.get(), content); !written) return quoted(quote, written.failure());
  if (auto put = put_in_place(temp, folder.get(), name, existing); !put) {
    // A sticky folder refuses to replace another user's file; a file mounted over (a bind
    // mount) cannot be renamed onto. Both still take a plain write.
    if (existing && (put.kind() == ErrorKind::permission_denied || put.kind() == ErrorKind::busy)) {
      temp.discard();
      return in_place();
    }
    return quoted(quote, put.failure());
  }
  // Make the rename itself durable.
  ::fsync(folder.get());
  return {};
}

Result<void> create_text_files(const std::filesystem::path& folder_path, const std::vector<NewTextFile>& files,
                               std::string_view shown) {
  std::string shown_folder(shown);
  auto fail = [&](const std::string& name, const Failure& reason) -> Failure {
    std::string where = shown_folder.empty() || shown_folder.back() == '/' ? shown_folder : shown_folder + "/";
    return quoted({"Could not write file ", where + name}, reason);
  };
  auto folder_fail = [&](int e) -> Failure { return quoted({"Could not write in folder ", shown_folder}, failed_with(e)); };
  for (const auto& f : files) {
    if (f.name.empty() || f.name == "." || f.name == ".." || f.name.find('/') != std::string::npos ||
        f.name.find('\0') != std::string::npos || f.name.size() > NAME_MAX) {
      return fail(f.name, failed_with(EINVAL));
    }
  }
  if (has_nul(folder_path) || folder_path.empty()) return folder_fail(EINVAL);
  auto final = final_name(folder_path);
  if (!final) return quoted({"Could not write in folder ", shown_folder}, final.failure());
  const char* where = final.value().path.c_str();
  // Read where allowed (so it can be flushed), else only as a place, as a save opens it.
  Fd folder(::open(where, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0 && errno == EACCES) folder.reset(::open(where, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return folder_fail(errno);

  struct Made {
    const NewTextFile* file;
    Fd fd;
    bool named = false;  // linked in (or, without unnamed files, made) under its name
  };
  std::vector<Made> made;
  made.reserve(files.size());
  // The names given so far go again when the whole cannot be made; only the very files made here.
  auto undo = [&] {
    for (auto& m : made) {
      struct stat ours, there;
      if (!m.named || ::fstat(m.fd.get(), &ours) != 0) continue;
      if (::fstatat(folder.get(), m.file->name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
          there.st_dev == ours.st_dev && there.st_ino == ours.st_ino) {
        ::unlinkat(folder.get(), m.file->name.c_str(), 0);
      }
    }
  };
  for (const auto& f : files) {
    Made m{&f, Fd(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666))};
    if (m.fd.get() < 0) {
      int e = errno;
      if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL) {
        undo();
        return fail(f.name, failed_with(e));
      }
      // A file system without unnamed files: made under its name at once, and only if new.
      m.fd.reset(::openat(folder.get(), f.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (m.fd.get() < 0) {
        e = errno;
        undo();
        if (e == EEXIST) return Failure{f.name + " is already in " + shown_folder + ".", ErrorKind::exists};
        return fail(f.name, failed_with(e));
      }
      m.named = true;
    }
    made.push_back(std::move(m));
    if (auto written = write_flushed(made.back().fd.get(), f.content); !written) {
      undo();
      return fail(f.name, written.failure());
    }
  }
  for (auto& m : made) {
    if (m.named) continue;
    std::string self = "/proc/self/fd/" + std::to_string(m.fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), folder.get(), m.file->name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      int e = errno;
      undo();
      if (e == EEXIST) return Failure{m.file->name + " is already in " + shown_folder + ".", ErrorKind::exists};
      return fail(m.file->name, failed_with(e));
    }
    m.named = true;
  }
  ::fsync(folder.get());
  return {};
}

}  // namespace velltax::base
