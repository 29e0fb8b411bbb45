#include "base/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "base/fd.h"
#include "base/folder_names.h"
#include "base/large_buffer.h"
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

// The named temporary files of a save of `name` are "." + the first 200 bytes of the name +
// ".velltax-" + 12 hex digits; only the moment between linking and renaming one shows it.
std::string temp_prefix(const std::string& name) { return "." + name.substr(0, 200) + ".velltax-"; }
constexpr size_t kTempSuffixLength = 12;

// The journal of an in-place save of `name` (see write_in_place_journaled).
std::string journal_name(const std::string& name) { return temp_prefix(name) + "journal"; }
constexpr std::string_view kJournalHead = "velltax journal ";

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
// byte changes. `touched` tells whether the file may have changed.
Result<void> overwrite(int fd, std::string_view content, bool& touched) {
  touched = false;
  if (!content.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return failed_with(errno);
  }
  touched = true;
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

// Completes an in-place save of `name` that was cut short, from its journal: the file takes the
// journal's content when it is still the file the journal was made for; otherwise (another program
// has replaced or removed it since) the save is dropped and the file left as it is. Then the journal
// goes. A journal that is not this user's is left alone: another user may not choose our content.
CutSave complete_cut_save(int folder, const std::string& name) {
  std::string jn = journal_name(name);
  Fd j(::openat(folder, jn.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (j.get() < 0) return CutSave::none;
  struct stat js, fs;
  if (::fstat(j.get(), &js) != 0 || !S_ISREG(js.st_mode) || js.st_uid != ::geteuid() ||
      static_cast<uint64_t>(js.st_size) > kMaxTextBytes + 64) {
    return CutSave::none;
  }
  std::string data(static_cast<size_t>(js.st_size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(j.get(), data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CutSave::none;
    got += static_cast<size_t>(n);
  }
  size_t end = data.find('\n');
  bool ours = data.starts_with(kJournalHead) && end != std::string::npos;
  CutSave outcome = CutSave::dropped;
  if (ours && ::fstatat(folder, name.c_str(), &fs, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(fs.st_mode) &&
      fs.st_dev == js.st_dev && std::to_string(fs.st_ino) == data.substr(kJournalHead.size(), end - kJournalHead.size())) {
    Fd f(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    bool touched = false;
    // A file that cannot take it now keeps the journal for a later read or save.
    if (f.get() < 0 || !overwrite(f.get(), std::string_view(data).substr(end + 1), touched)) {
      return CutSave::none;
    }
    outcome = CutSave::completed;
  }
  ::unlinkat(folder, jn.c_str(), 0);
  return outcome;
}

// Flushes a complete copy of the new content beside the file under the journal name, headed by
// the file's inode number.
Result<void> write_journal(int folder, const std::string& name, const struct stat& old, std::string_view content) {
  TempFile j;
  if (auto made = create_temp(folder, name, j, 0600); !made) return made;
  std::string head = std::string(kJournalHead) + std::to_string(old.st_ino) + "\n";
  if (auto written = write_all(j.fd.get(), head); !written) return written;
  if (auto written = write_flushed(j.fd.get(), content); !written) return written;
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
Result<void> write_in_place_journaled(int folder, const std::string& name, const struct stat& old,
                                      std::string_view content) {
  auto journal = write_journal(folder, name, old, content);
  // A folder that takes no new file still lets the file be written, without the journal.
  if (!journal && journal.kind() != ErrorKind::permission_denied) return journal;
  bool journaled = journal.ok();
  auto drop_journal = [&] {
    if (journaled) ::unlinkat(folder, journal_name(name).c_str(), 0);
  };
  Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    Failure refused = failed_with(errno);
    drop_journal();
    return refused;
  }
  bool touched = false;
  if (auto written = overwrite(fd.get(), content, touched); !written) {
    // Once the file may have changed, the journal stays to complete it.
    if (!touched) drop_journal();
    return written;
  }
  if (fd.close() != 0 && errno != EINTR) return failed_with(errno);
  drop_journal();
  return {};
}

// The journal's work for the final name `path` (no link at its end).
CutSave finish_cut_save_of(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (name.empty()) return CutSave::none;
  std::filesystem::path journal = path.parent_path() / journal_name(name);
  struct stat js;
  if (::lstat(journal.c_str(), &js) != 0) return CutSave::none;
  Fd folder = open_folder(path);
  return folder.get() >= 0 ? complete_cut_save(folder.get(), name) : CutSave::none;
}

}  // namespace

Failure FileQuote::system(int error_number) const { return quoted(*this, failed_with(error_number)); }
Failure FileQuote::not_utf8() const {
  return {std::string(stem) + std::string(shown) + ": " + std::string(kNotUtf8Reason), ErrorKind::invalid};
}
Failure FileQuote::not_regular() const { return {std::string(shown) + " is not a regular file.", ErrorKind::invalid}; }
Failure FileQuote::too_large() const { return {std::string(shown) + " is larger than 256 MiB.", ErrorKind::too_large}; }

Result<std::string> read_text(const std::filesystem::path& path, const FileQuote& quote) {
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
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxTextBytes) return quote.too_large();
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
    if (data.size() + static_cast<size_t>(n) > kMaxTextBytes) return quote.too_large();
    data.append(buf, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(data)) return quote.not_utf8();
  return data;
}

CutSave finish_cut_save(const std::filesystem::path& path) {
  if (has_nul(path) || path.empty() || path.native().back() == '/') return CutSave::none;
  auto final = final_name(path);
  return final ? finish_cut_save_of(final.value().path) : CutSave::none;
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
    if (auto written = write_in_place_journaled(folder.get(), name, old, content); !written) {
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

}  // namespace velltax::base
