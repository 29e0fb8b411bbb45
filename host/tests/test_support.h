#pragma once
// Small helpers shared by the host's tests: throw-away folders, raw file access, environment changes.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velltax::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "velltax-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

inline void put_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes;
  // Read in large pieces: files of tens of MiB are read here.
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) bytes.append(buf, static_cast<size_t>(in.gcount()));
  return bytes;
}

inline unsigned mode_of(const fs::path& p) {
  struct stat st;
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// How many living processes have `folder` as their working folder.
inline int processes_in_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path wanted = fs::canonical(folder, ec);
  if (ec) return 0;
  int count = 0;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(e.path() / "cwd", link_ec) == wanted) ++count;
  }
  return count;
}

// True while a living process has `folder` as its working folder.
inline bool any_process_in_folder(const fs::path& folder) { return processes_in_folder(folder) > 0; }

// True once no living process has `folder` as its working folder, within a second: a process
// sent SIGKILL ends only when it is next scheduled, which on a busy machine takes a moment.
inline bool no_process_in_folder_soon(const fs::path& folder) {
  for (int i = 0; i < 100; ++i, ::usleep(10000)) {
    if (!any_process_in_folder(folder)) return true;
  }
  return false;
}

// Sets (or unsets) one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A user account made for one test and removed after it, for cases that need a second user.
// `made()` is false (with `why()` saying why) where accounts cannot be made: then the test skips.
class ScopedUser {
 public:
  ScopedUser() {
    if (::geteuid() != 0) {
      why_ = "making a second user needs root";
      return;
    }
    name_ = "velltax-t" + std::to_string(::getpid() % 100000) + "-" + std::to_string(counter()++);
    if (run({"/usr/sbin/useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", "--user-group", name_.c_str()}) != 0) {
      why_ = "useradd could not make a user";
      name_.clear();
      return;
    }
    if (passwd* pw = ::getpwnam(name_.c_str())) {
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    } else {
      why_ = "the new user is not known to the system";
    }
  }
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;
  ~ScopedUser() {
    if (!name_.empty()) run({"/usr/sbin/userdel", name_.c_str()});
  }
  bool made() const { return uid_ != 0; }
  const std::string& why() const { return why_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  static int run(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  std::string name_, why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Runs `f` in a forked child with the user's ids (real, effective and saved) and gives its exit
// code; 100 when the ids could not be taken.
template <class F>
int as_user(uid_t uid, gid_t gid, F f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) _exit(100);
    _exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Copies the tests' stand-in solver to `where` with the given permission bits (in the test programs
// of the rooms that run programs, which are built with its path).
#ifdef VELLTAX_TEST_SOLVER
inline void install_test_solver(const fs::path& where, fs::perms perms = fs::perms(0755)) {
  fs::create_directories(where.parent_path());
  fs::copy_file(VELLTAX_TEST_SOLVER, where, fs::copy_options::overwrite_existing);
  fs::permissions(where, perms);
}
#endif

}  // namespace velltax::testing
