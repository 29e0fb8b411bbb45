#include "ots/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <optional>

#include "base/fd.h"
#include "ots/console_capture.h"

extern char** environ;

namespace velltax::ots {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

// True once the program has ended; it stays unreaped, so its number (and its process group's)
// cannot be given to another program while a stop may still signal it.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A descriptor that becomes readable when the program ends, so the wait below wakes at its end
// rather than at the next check; -1 where the system has none.
int open_end_watch(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

int run_program(const ProgramStart& start, RunTicket& ticket, const RunLimits& limits, ProgramEnd& end,
                size_t console_keep) {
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
  if (start.folder_fd >= 0) posix_spawn_file_actions_addfchdir_np(&actions, start.folder_fd);
  else posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
  // Nothing of the host but the three standard streams reaches the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // Signal handling set up by the window toolkit is not the program's business. A process group
  // of its own lets a stop end the program together with whatever it started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> args{start.program.native()};
  args.insert(args.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = ::posix_spawn(&pid, start.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc;
  ticket.started(pid);
  ::close(out.write); out.write = -1;
  ::close(err.write); err.write = -1;
  for (int fd : {out.read, err.read}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  // Both streams are drained together: a program blocked on a full pipe would never end.
  ConsoleCapture captures[2] = {ConsoleCapture(console_keep), ConsoleCapture(console_keep)};
  base::Fd end_watch(open_end_watch(pid));
  std::array<pollfd, 3> polls{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {end_watch.get(), POLLIN, 0}}};
  int open_streams = 2;
  const Clock::time_point deadline = Clock::now() + limits.time_limit;
  std::optional<Clock::time_point> ended_at;
  std::array<char, 1 << 16> local;
  for (;;) {
    if (ticket.stop_requested()) {
      end.how = ProgramEnd::How::stopped;
      break;
    }
    Clock::time_point now = Clock::now();
    if (!ended_at && has_ended(pid)) ended_at = now;
    if (ended_at && (open_streams == 0 || now - *ended_at >= limits.pipe_grace)) break;
    if (!ended_at && now >= deadline) {
      end.how = ProgramEnd::How::timed_out;
      break;
    }
    // Short waits: the end of the program, a stop and the deadline are looked at between them.
    int wait_ms = end_watch.get() >= 0 || open_streams > 0 ? 50 : 2;
    if (ended_at) polls[2].fd = -1;
    if (::poll(polls.data(), polls.size(), wait_ms) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < 2; ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      // A bounded number of reads per stream and turn, so a flood does not delay the checks above.
      for (int reads = 0; reads < 16; ++reads) {
        ssize_t n = ::read(polls[i].fd, local.data(), local.size());
        if (n > 0) {
          captures[i].append(std::string_view(local.data(), static_cast<size_t>(n)));
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        polls[i].fd = -1;
        --open_streams;
        break;
      }
    }
  }
  // Stopped, out of time, or ended but leaving programs that hold its pipes: the whole group goes.
  if (end.how != ProgramEnd::How::ended || open_streams > 0) ::kill(-pid, SIGKILL);
  ticket.ended();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  end.wait_status = status;
  end.out = captures[0].text();
  end.err = captures[1].text();
  return 0;
}

}  // namespace velltax::ots
