#include "ots/solver.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "ots/ots_root.h"
#include "ots/text.h"
#include "ots/text_file.h"

extern char** environ;

namespace velltax::ots {

namespace {

// Held by every run, from writing its input to reading its output, so that runs of other
// instances with the same input name cannot swap files underneath it.
constexpr const char* kLockName = ".velltax-run.lock";

// Creates the folder and its missing parents; 0 or the error number.
int make_folders(const std::filesystem::path& w) {
  if (::mkdir(w.c_str(), 0777) == 0) return 0;
  int e = errno;
  std::filesystem::path parent = w.parent_path();
  if (e == ENOENT && !parent.empty() && parent != w) {
    if (int pe = make_folders(parent)) return pe;
    if (::mkdir(w.c_str(), 0777) == 0) return 0;
    e = errno;
  }
  // A folder that is already there (perhaps made by a run of another instance) is used as it is.
  struct stat st;
  if (e == EEXIST && ::stat(w.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return e;
}

class RunLock {
 public:
  explicit RunLock(const std::filesystem::path& folder) {
    // Read-only suffices for flock, so a lock file made by another user still serves.
    fd_ = ::open((folder / kLockName).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) { error_ = errno; return; }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) { error_ = errno; return; }
    }
  }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() { if (fd_ >= 0) ::close(fd_); }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

struct Finished {
  int wait_status = 0;
  std::string out, err;
};

// Starts `program` with argv [argv0, arg] in `folder`, stdin from the null device and both output
// streams captured; waits for it to end. 0 or the error number of a failed start.
int run_program(const std::filesystem::path& program, const std::string& argv0, const std::string& arg,
                const std::filesystem::path& folder, Finished& done) {
  Pipe out, err;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  out.read = fds[0]; out.write = fds[1];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  err.read = fds[0]; err.write = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Nothing of the host but the three standard streams reaches the solver.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // Signal handling set up by the window toolkit is not the solver's business.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string argv0_copy = argv0, arg_copy = arg;
  char* argv[] = {argv0_copy.data(), arg_copy.data(), nullptr};
  pid_t pid;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc;
  ::close(out.write); out.write = -1;
  ::close(err.write); err.write = -1;

  // Drain both streams together: a program blocked on a full pipe would never end.
  std::array<pollfd, 2> polls{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&done.out, &done.err};
  int open_streams = 2;
  char buf[65536];
  while (open_streams > 0) {
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      ssize_t n = ::read(polls[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        polls[i].fd = -1;
        --open_streams;
      }
    }
  }
  while (::waitpid(pid, &done.wait_status, 0) < 0) {
    if (errno != EINTR) break;
  }
  return 0;
}

}  // namespace

std::string output_file_name(std::string_view n) {
  size_t dot = n.rfind('.');
  std::string_view stem = (dot == std::string_view::npos || dot == 0) ? n : n.substr(0, dot);
  return std::string(stem) + "_out.txt";
}

std::filesystem::path work_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp ? tmp : "/tmp") / "velltax-tax-work";
}

Result<SolverRun> run_solver(const AppContext& ctx, std::string_view ots_root, std::string_view solver_name,
                             std::string_view input_file_name, std::string_view content) {
  auto root = resolve_ots_root(ctx, ots_root);
  if (!root) return Failure{root.error()};

  auto solver = safe_join(root.value(), "bin/linux/" + std::string(solver_name));
  if (!solver) return Failure{solver.error()};
  std::filesystem::path s = solver.value();
  if (!has_status(s)) {
    solver = safe_join(root.value(), "bin/" + std::string(solver_name));
    if (!solver) return Failure{solver.error()};
    s = solver.value();
    if (!has_status(s)) return Failure{"Solver binary does not exist: " + display_path(s)};
  }

  std::string n = trim_white_space(input_file_name);
  if (n.empty()) return Failure{"Input file name is required."};
  if (n.find('/') != std::string::npos || n == "." || n == "..") {
    return Failure{"Use a file name only, without folder separators."};
  }

  std::filesystem::path w = work_folder();
  if (int e = make_folders(w)) {
    return Failure{"Could not create work directory " + display_path(w) + ": " + os_reason(e)};
  }
  std::filesystem::path input = w / n;
  std::filesystem::path output = w / output_file_name(n);

  RunLock lock(w);
  if (lock.error()) {
    return Failure{"Could not write solver input " + display_path(input) + ": " + os_reason(lock.error())};
  }
  // The input is the run's own scratch copy, rewritten every run: a plain write, not a durable save.
  if (auto reason = overwrite_text(input, content)) {
    return Failure{"Could not write solver input " + display_path(input) + ": " + *reason};
  }
  // An earlier run's output must not pass for this run's.
  if (::unlink(output.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {
    return Failure{"Could not run solver " + display_path(s) + ": " + os_reason(errno)};
  }

  // The solver starts in the work folder: a path relative to the host's folder must not change meaning.
  std::error_code ec;
  std::filesystem::path program = s.is_absolute() ? s : std::filesystem::absolute(s, ec);
  if (ec) program = s;
  Finished done;
  if (int e = run_program(program, program.native(), n, w, done)) {
    return Failure{"Could not run solver " + display_path(s) + ": " + os_reason(e)};
  }

  SolverRun run;
  if (WIFEXITED(done.wait_status)) run.status_code = WEXITSTATUS(done.wait_status);
  run.stdout_text = utf8_lossy(done.out);
  run.stderr_text = utf8_lossy(done.err);
  if (has_status(output)) {
    auto text = read_text(output);
    if (!text) {
      return Failure{"Solver ran but output could not be read from " + display_path(output) + ": " + text.error()};
    }
    run.output_path = display_path(output);
    run.output_text = std::move(text.value());
  }
  return run;
}

}  // namespace velltax::ots
