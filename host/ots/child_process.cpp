#include "ots/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace velltax::ots {

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

int milliseconds_until(Clock::time_point t) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 100));
}

}  // namespace

int run_child(const std::filesystem::path& program, const std::vector<std::string>& argv,
              const std::filesystem::path& folder, std::chrono::milliseconds limit, ChildRun& done,
              std::chrono::milliseconds grace) {
  Fd out_read, out_write, err_read, err_write;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  out_read.fd = fds[0];
  out_write.fd = fds[1];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  err_read.fd = fds[0];
  err_write.fd = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Nothing of the host but the three standard streams reaches the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // Signal handling set up by the window toolkit is not the program's business; its own process
  // group lets the whole of it be stopped at once.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers;
  for (auto& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  pid_t pid;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, arg_pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc;
  out_write.reset();
  err_write.reset();

  // Both streams are drained together: a program blocked on a full pipe would never end.
  std::array<pollfd, 2> polls{{{out_read.fd, POLLIN, 0}, {err_read.fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&done.out, &done.err};
  int open_streams = 2;
  bool exited = false;
  Clock::time_point stop_at = Clock::now() + limit;
  char buf[65536];
  while (open_streams > 0 || !exited) {
    if (!exited) {
      pid_t r = ::waitpid(pid, &done.wait_status, WNOHANG);
      if (r == pid || (r < 0 && errno == ECHILD)) {
        exited = true;
        stop_at = std::min(stop_at, Clock::now() + grace);
      }
    }
    if (Clock::now() >= stop_at) break;
    if (open_streams == 0) {
      // Both streams are closed: the program is about to end, or has closed them itself.
      ::poll(nullptr, 0, std::min(milliseconds_until(stop_at), 5));
      continue;
    }
    if (::poll(polls.data(), polls.size(), milliseconds_until(stop_at)) < 0 && errno != EINTR) break;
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
  // Whatever of the group is left (the program itself when time ran out, or its background
  // children) is stopped, so nothing of this run outlives the reply.
  ::kill(-pid, SIGKILL);
  if (!exited) {
    done.timed_out = true;
    while (::waitpid(pid, &done.wait_status, 0) < 0 && errno == EINTR) {
    }
  }
  return 0;
}

}  // namespace velltax::ots
