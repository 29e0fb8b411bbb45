#include "ots/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

#include "base/fd.h"
#include "base/folder_names.h"
#include "base/text.h"

namespace velltax::ots {

using base::Failure;
using base::Fd;
using base::Result;
using base::display_path;
using base::os_failure;
using base::os_reason;

namespace {

// Held (shared) by the process that made a private folder for as long as it lives, so a later
// start knows which such folders are left over.
constexpr const char* kOwnerLockName = ".velltax-owner.lock";
// Records of PDF fills in progress: ".filling-" + random digits; each names its partial PDF.
constexpr std::string_view kFillRecordPrefix = ".filling-";

// Creates the missing parents of the scratch folder as ordinary folders. A failure tells the
// system's reason alone.
Result<void> make_parents(const std::filesystem::path& folder) {
  std::filesystem::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return {};
  struct stat st;
  if (::stat(parent.c_str(), &st) == 0) return {};
  if (errno != ENOENT) return os_failure("", errno);
  if (auto made = make_parents(parent); !made) return made;
  if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return os_failure("", errno);
  return {};
}

// A folder found at the scratch place is used only when it is fit; otherwise the failure says why.
Result<void> fit(const std::filesystem::path& w, const struct stat& st) {
  std::string head = "Work folder " + display_path(w);
  if (S_ISLNK(st.st_mode)) return Failure{head + " is a link; Velltax does not use it."};
  if (!S_ISDIR(st.st_mode)) return Failure{head + " is not a folder; Velltax does not use it."};
  if (st.st_uid != ::geteuid()) return Failure{head + " belongs to another user; Velltax does not use it."};
  if ((st.st_mode & 077) != 0) return Failure{head + " is open to other users; Velltax does not use it."};
  return {};
}

// The folder at `w`, opened after checking what is there; `is_unfit` when what is there is not a
// private folder of this user (rather than the system refusing).
Result<ScratchFolder> open_checked(const std::filesystem::path& w, bool* is_unfit = nullptr) {
  auto system = [&](int e) { return os_failure("Could not create work directory " + display_path(w) + ": ", e); };
  auto refused = [&](const Result<void>& unfit) {
    if (is_unfit) *is_unfit = true;
    return unfit.failure();
  };
  struct stat st;
  if (::lstat(w.c_str(), &st) != 0) return system(errno);
  if (auto fits = fit(w, st); !fits) return refused(fits);
  Fd fd(::open(w.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return system(errno);
  ScratchFolder folder(w, std::move(fd));
  // What was opened is what was looked at: a folder swapped in between is looked at again.
  if (::fstat(folder.fd(), &st) != 0) return system(errno);
  if (auto fits = fit(w, st); !fits) return refused(fits);
  return folder;
}

// The private folder this process computes in when the usual name cannot be used.
struct PrivateFolder {
  std::mutex mutex;
  std::filesystem::path usual;  // the name it stands in for
  std::filesystem::path path;
  Fd owner_lock;
  bool told = false;
};
PrivateFolder& private_folder() {
  static PrivateFolder* p = new PrivateFolder;  // never destroyed: worker threads may outlive main
  return *p;
}

// The names a private folder takes beside the usual one: its name + "-" + six characters.
bool is_private_name(std::string_view name, std::string_view usual) {
  return name.size() == usual.size() + 7 && name.starts_with(usual) && name[usual.size()] == '-';
}

Result<ScratchFolder> open_private_folder(const std::filesystem::path& usual, const std::string& why) {
  PrivateFolder& p = private_folder();
  std::lock_guard lock(p.mutex);
  if (!p.path.empty() && p.usual == usual) {
    if (auto folder = open_checked(p.path)) return folder;
  }
  p.owner_lock.reset(-1);
  std::string pattern = (usual.parent_path() / (usual.filename().native() + "-XXXXXX")).native();
  if (!::mkdtemp(pattern.data())) {
    return os_failure("Could not create work directory " + display_path(pattern) + ": ", errno);
  }
  auto folder = open_checked(pattern);
  if (!folder) return folder;
  Fd owner(::openat(folder.value().fd(), kOwnerLockName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (owner.get() >= 0) ::flock(owner.get(), LOCK_SH);
  p.owner_lock.reset(owner.get() >= 0 ? ::dup(owner.get()) : -1);
  p.path = pattern;
  p.usual = usual;
  if (!p.told) {
    p.told = true;
    std::fprintf(stderr, "%s It computes in %s instead.\n", why.c_str(), display_path(pattern).c_str());
  }
  return folder;
}

// Removes the partial PDF each ended fill recorded in the folder, and the records.
void remove_ended_fills(int folder) {
  (void)base::for_each_name(folder, [&](const char* name) {
    if (!std::string_view(name).starts_with(kFillRecordPrefix)) return;
    Fd record(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A record still locked belongs to a fill that is running now.
    if (record.get() < 0 || ::flock(record.get(), LOCK_EX | LOCK_NB) != 0) return;
    char buf[4097];
    ssize_t n = ::read(record.get(), buf, sizeof buf - 1);
    std::string pdf(buf, n > 0 ? static_cast<size_t>(n) : 0);
    struct stat st;
    if (pdf.starts_with('/') && pdf.ends_with(kPartialPdfEnding) && pdf.find('\0') == std::string::npos &&
        ::lstat(pdf.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      ::unlink(pdf.c_str());
    }
    ::unlinkat(folder, name, 0);
  });
}

// Removes the files in the folder that `remove` picks (never folders).
template <class Pick>
void remove_files(int folder, Pick remove) {
  (void)base::for_each_name(folder, [&](const char* name) {
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
    if (remove(std::string_view(name), st)) ::unlinkat(folder, name, 0);
  });
}

// Removes the private folders beside `usual` that processes now ended made, with what they held.
void remove_ended_private_folders(const std::filesystem::path& usual, std::time_t started) {
  std::filesystem::path parent = usual.parent_path();
  Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent_fd.get() < 0) return;
  std::string usual_name = usual.filename().native();
  (void)base::for_each_name(parent_fd.get(), [&](const char* name) {
    if (!is_private_name(name, usual_name)) return;
    auto folder = open_checked(parent / name);
    if (!folder) return;
    int f = folder.value().fd();
    Fd owner(::openat(f, kOwnerLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (owner.get() >= 0) {
      if (::flock(owner.get(), LOCK_EX | LOCK_NB) != 0) return;  // its process lives
    } else {
      // A folder so new that its maker has not locked it yet is left alone.
      struct stat st;
      if (::fstat(f, &st) != 0 || st.st_mtime >= started) return;
    }
    remove_ended_fills(f);
    remove_files(f, [](std::string_view, const struct stat&) { return true; });
    ::unlinkat(parent_fd.get(), name, AT_REMOVEDIR);
  });
}

}  // namespace

std::filesystem::path scratch_folder_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "velltax";
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  return base / ("velltax-" + std::to_string(::geteuid()));
}

Result<void> ScratchFolder::write_file(const std::string& name, std::string_view content) const {
  Fd fd(::openat(fd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return os_failure("", errno);
  // A file an earlier version left with a wider mode is narrowed too.
  ::fchmod(fd.get(), 0600);
  for (std::string_view rest = content; !rest.empty();) {
    ssize_t written = ::write(fd.get(), rest.data(), rest.size());
    if (written < 0 && errno != EINTR) return os_failure("", errno);
    if (written > 0) rest.remove_prefix(static_cast<size_t>(written));
  }
  if (fd.close() != 0 && errno != EINTR) return os_failure("", errno);
  return {};
}

Result<ScratchFolder> open_scratch_folder() {
  std::filesystem::path w = scratch_folder_path();
  if (auto made = make_parents(w); !made) {
    return base::with_stem("Could not create work directory " + display_path(w) + ": ", made.failure());
  }
  if (::mkdir(w.c_str(), 0700) != 0 && errno != EEXIST) {
    return os_failure("Could not create work directory " + display_path(w) + ": ", errno);
  }
  bool is_unfit = false;
  auto usual = open_checked(w, &is_unfit);
  // Something at the usual name that is not this user's private folder (another user may have
  // put it there first) must not stop the user computing: a fresh private folder is used instead.
  if (!usual && is_unfit) return open_private_folder(w, usual.error());
  return usual;
}

void remove_stale_scratch_files(std::time_t started) {
  std::filesystem::path w = scratch_folder_path();
  remove_ended_private_folders(w, started);
  struct stat st;
  if (::lstat(w.c_str(), &st) != 0) return;
  auto folder = open_checked(w);
  if (!folder) return;
  int fd = folder.value().fd();
  // Runs hold this lock from writing their input to reading their output: while another
  // instance's run holds it, its files are left alone.
  Fd lock(::openat(fd, kScratchLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return;
  remove_ended_fills(fd);
  remove_files(fd, [&](std::string_view name, const struct stat& file) {
    return name != kScratchLockName && !name.starts_with(kFillRecordPrefix) && file.st_mtime < started;
  });
}

FillRecord::FillRecord(const std::filesystem::path& partial_pdf) {
  auto folder = open_scratch_folder();
  if (!folder) return;
  std::random_device rd;
  for (int attempt = 0; attempt < 20 && fd_.get() < 0; ++attempt) {
    std::string name = std::string(kFillRecordPrefix) + std::to_string(rd()) + std::to_string(rd());
    Fd fd(::openat(folder.value().fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    if (::flock(fd.get(), LOCK_EX) != 0 || ::write(fd.get(), partial_pdf.c_str(), partial_pdf.native().size()) < 0) {
      ::unlinkat(folder.value().fd(), name.c_str(), 0);
      return;
    }
    fd_.reset(fd.release());
    folder_.reset(::dup(folder.value().fd()));
    name_ = name;
  }
}

FillRecord::~FillRecord() {
  if (fd_.get() < 0) return;
  if (folder_.get() >= 0) ::unlinkat(folder_.get(), name_.c_str(), 0);
}

}  // namespace velltax::ots
