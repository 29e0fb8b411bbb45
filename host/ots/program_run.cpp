#include "ots/program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "base/fd.h"
#include "base/text.h"
#include "ots/console_capture.h"

extern char** environ;

namespace velltax::ots {

namespace {

using Clock = std::chrono::steady_clock;
using base::Fd;
using base::Result;
using base::os_failure;

// Every program is started by two keepers that never run anything else. The outer one is the
// small keeper program (velltax-run-keeper), or where there is none a forked copy of this
// process, in a process group of its own; the inner one, its fork, is the program's parent. Both
// are subreapers, so whatever the program leaves behind (even a child that started a session of
// its own, and so left the process group) becomes the inner keeper's child when its parent ends,
// and the outer keeper's when the inner one is gone. When the host closes the "life" pipe, at the
// end of a run or because the host itself ended (a kill of its group included), the keepers end
// the program's group and every descendant left, then end too. The program gets a parent-death
// signal from the inner keeper; each keeper watches the other, so that a program that kills (or
// stops) either one still leaves the other to end everything. The host waits for them within a
// bound and kills one that does not end.
//
// The keeper reports to the host over a pipe, one whole message at a time.
struct Report {
  int32_t kind;
  int32_t value;
};
enum : int32_t { kStarted = 1, kStartFailed = 2, kEnded = 3 };

// The keeper's descriptors once it has set them in place.
enum : int { kLife = 3, kReport = 4, kOut = 5, kErr = 6, kFolder = 7, kFirstFree = 8 };

// All the keeper and the program need, made before the fork: in a child of a process with
// threads only async-signal-safe calls are allowed.
struct Plan {
  const char* program;
  char* const* argv;
  const char* folder;  // used when folder_fd is -1
  int fds[5];          // life, report, out, err, folder (or -1), at any numbers
  int highest_fd;      // for closing without close_range
};

void close_from(int first, int highest) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  for (int fd = first; fd <= highest; ++fd) ::close(fd);
}

void send(Report r) {
  while (::write(kReport, &r, sizeof r) < 0 && errno == EINTR) {
  }
}

// The wait status that waitpid would give for what waitid saw.
int wait_status_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return (info.si_status & 0xff) << 8;
  if (info.si_code == CLD_DUMPED) return (info.si_status & 0x7f) | 0x80;
  return info.si_status & 0x7f;
}

// "/proc/{pid}/stat" ("pid (name) state ppid ...") into `buffer`, without allocating (a forked
// keeper is a copy of a process with threads); its length, or -1.
ssize_t read_proc_stat(pid_t pid, char* buffer, size_t size) {
  char path[32] = "/proc/";
  char digits[12];
  int k = 0;
  for (pid_t v = pid; v > 0; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
  int p = 6;
  while (k > 0) path[p++] = digits[--k];
  for (const char* s = "/stat"; *s;) path[p++] = *s++;
  path[p] = '\0';
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t len = ::read(fd, buffer, size - 1);
  ::close(fd);
  return len;
}

// Where the name of a stat line ends: the name may hold anything but ends at the last ')'; -1 when none.
ssize_t last_close_paren(const char* stat, ssize_t len) {
  ssize_t close_paren = -1;
  for (ssize_t i = 0; i < len; ++i) {
    if (stat[i] == ')') close_paren = i;
  }
  return close_paren;
}

// A process's state letter and parent as /proc tells them; state 0 when it cannot be read.
struct ProcState {
  char state = 0;
  pid_t parent = -1;
};
ProcState proc_state(pid_t pid) {
  char stat[512];
  ssize_t len = read_proc_stat(pid, stat, sizeof stat);
  ssize_t close_paren = last_close_paren(stat, len);
  if (close_paren < 0 || close_paren + 4 >= len) return {};
  ProcState found{stat[close_paren + 2], 0};
  for (ssize_t i = close_paren + 4; i < len && stat[i] >= '0' && stat[i] <= '9'; ++i) found.parent = found.parent * 10 + (stat[i] - '0');
  return found;
}

// Sends SIGKILL to every child of this process: looks through /proc for processes whose parent it is.
void kill_children() {
  int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  pid_t self = ::getpid();
  alignas(8) char entries[8192];
  for (;;) {
    long n = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(entries + at);
      at += d->d_reclen;
      pid_t pid = 0;
      const char* c = d->d_name;
      for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      if (*c != '\0' || pid <= 0) continue;
      ProcState found = proc_state(pid);
      if (found.state != 0 && found.parent == self) ::kill(pid, SIGKILL);
    }
  }
  ::close(proc);
}

// The program's side, between the keeper's fork and the program's start.
[[noreturn]] void start_program(const Plan& plan, pid_t keeper, int failure_pipe) {
  ::setpgid(0, 0);
  // Ends with the keeper; a keeper already gone before this was set is caught by the check.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != keeper) _exit(127);
  // Signal handling set up by the window toolkit is not the program's business.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &default_action, nullptr);
  int e = 0;
  int null = ::open("/dev/null", O_RDONLY);
  if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(kOut, 1) < 0 || ::dup2(kErr, 2) < 0) e = errno;
  if (e == 0 && (plan.fds[4] >= 0 ? ::fchdir(kFolder) : ::chdir(plan.folder)) != 0) e = errno;
  if (e == 0) {
    // Nothing of the host but the three standard streams reaches the program (the failure pipe
    // closes itself at the start).
    for (int fd = 3; fd < kFirstFree; ++fd) ::close(fd);
    if (null > 2) ::close(null);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.argv, environ);
    e = errno;
  }
  while (::write(failure_pipe, &e, sizeof e) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Ends every process left under this keeper, a subreaper: the group of `program` first (when
// known), then every child, round after round, as those whose parents end come to it; then ends.
[[noreturn]] void end_everything(pid_t program) {
  if (program > 0) {
    ::kill(-program, SIGKILL);
    // Once the program is reaped, whatever it left has come to the keeper already; when nothing
    // did, as with most runs, no look through every process is needed.
    while (::waitpid(program, nullptr, __WALL) < 0 && errno == EINTR) {
    }
  }
  for (;;) {
    pid_t reaped;
    while ((reaped = ::waitpid(-1, nullptr, WNOHANG | __WALL)) > 0) {
    }
    if (reaped < 0 && errno == ECHILD) break;
    kill_children();
    struct timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  _exit(0);
}

// A pidfd of the process, or -1; above the keepers' fixed numbers, which they close and reuse.
int pidfd_of(pid_t pid) {
#ifdef SYS_pidfd_open
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0 || fd >= kFirstFree) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFree);
  ::close(fd);
  return moved;
#else
  (void)pid;
  return -1;
#endif
}

// The inner keeper: the program's parent. It reports the program's start and end, and at the end
// of the run (the host's "life" pipe closed) or when the outer keeper ends before it (killed by
// the program, say), it ends the program and everything left.
[[noreturn]] void keep_program(const Plan& plan, pid_t outer) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  int outer_watch = pidfd_of(outer);
  // The host, the outer keeper's parent while it lives.
  const pid_t host = proc_state(outer).parent;
  if (::getppid() != outer) end_everything(-1);  // the outer keeper is gone already: nothing to start

  int failure[2];
  if (::pipe2(failure, O_CLOEXEC) != 0) {
    send({kStartFailed, errno});
    _exit(0);
  }
  pid_t self = ::getpid();
  // A forked keeper is a copy of the whole host, whose page tables a fork would copy once more;
  // the program's side only calls the system until it starts the program or ends.
  pid_t program = ::vfork();
  if (program == 0) {
    ::close(failure[0]);
    start_program(plan, self, failure[1]);
  }
  ::close(failure[1]);
  if (program < 0) {
    send({kStartFailed, errno});
    _exit(0);
  }
  ::setpgid(program, program);
  // The streams are the program's now: the host sees them end when its side closes them.
  for (int fd : {kOut, kErr, kFolder}) ::close(fd);
  int e = 0;
  ssize_t n;
  while ((n = ::read(failure[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  ::close(failure[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
    }
    send({kStartFailed, e});
    _exit(0);
  }
  send({kStarted, program});

  // The program stays unreaped while the host may still signal its group, so neither its number
  // nor its group's can be given to another program meanwhile.
  int end_watch = pidfd_of(program);
  bool ended = false;
  for (;;) {
    pollfd polls[3] = {{kLife, POLLIN, 0}, {ended ? -1 : end_watch, POLLIN, 0}, {outer_watch, POLLIN, 0}};
    int wait_ms = (!ended && end_watch < 0) || outer_watch < 0 ? 20 : -1;
    ::poll(polls, 3, wait_ms);
    if (!ended) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == program) {
        ended = true;
        send({kEnded, wait_status_of(info)});
      }
    }
    if (polls[0].revents != 0 || polls[2].revents != 0 || ::getppid() != outer) break;
  }
  // Once the host is gone, an outer keeper the program stopped would stay stopped for good, holding
  // the host's standard streams: once the program can stop it no more, it is ended. (A host still
  // there ends a stopped keeper itself, and fails the run.)
  ::kill(-program, SIGKILL);
  if (::getppid() == outer) {
    ProcState now = proc_state(outer);
    if ((now.state == 'T' || now.state == 't') && now.parent != host) ::kill(outer, SIGKILL);
  }
  end_everything(program);
}

// The outer keeper, the host's child: in a process group of its own (a kill of the window's group
// leaves it to end the run), it outlives the inner keeper. When the inner one ends early (the
// program killed it), the program was ended with it (its parent-death signal) and what it left
// comes here; at the end of the run, or when the host ends, it ends the inner keeper (even one
// stopped by the program) and everything left.
[[noreturn]] void keep(const Plan& plan, pid_t host) {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  // Its own descriptors to fixed numbers, every other one of the host's closed.
  int high[5];
  for (int i = 0; i < 5; ++i) high[i] = plan.fds[i] >= 0 ? ::fcntl(plan.fds[i], F_DUPFD_CLOEXEC, 64) : -1;
  for (int i = 0; i < 5; ++i) {
    if (high[i] >= 0) ::dup2(high[i], kLife + i);
    else ::close(kLife + i);
  }
  close_from(kFirstFree, plan.highest_fd + 64 + 5);
  // Its children must stay for it to wait for, whatever the host set.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &default_action, nullptr);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::setpgid(0, 0);
  if (::getppid() != host) _exit(0);  // the host is gone already: nothing to start

  pid_t outer = ::getpid();
  // Without the fork handlers of whatever libraries the host loaded: a forked keeper is a copy of a
  // process with threads, where those handlers may wait for locks nobody will let go.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  pid_t inner = ::_Fork();
#else
  pid_t inner = ::fork();
#endif
  if (inner == 0) keep_program(plan, outer);
  if (inner < 0) {
    send({kStartFailed, errno});
    _exit(0);
  }
  for (int fd : {kOut, kErr, kFolder}) ::close(fd);
  int inner_watch = pidfd_of(inner);
  bool inner_ended = false;
  for (;;) {
    pollfd polls[2] = {{kLife, POLLIN, 0}, {inner_ended ? -1 : inner_watch, POLLIN, 0}};
    ::poll(polls, 2, !inner_ended && inner_watch < 0 ? 20 : -1);
    if (!inner_ended) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(inner), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == inner) {
        inner_ended = true;
        // Its program went with it; a report it gave first stands (the host takes the first).
        send({kEnded, SIGKILL});
      }
    }
    if (polls[0].revents != 0) break;
  }
  ::kill(inner, SIGKILL);
  end_everything(-1);
}

struct Pipe {
  base::Fd read, write;
  Result<void> open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return os_failure("", errno);
    read.reset(fds[0]);
    write.reset(fds[1]);
    return {};
  }
};

// One report of the keeper; false when the keeper ended without one.
bool receive(int fd, Report& r) {
  ssize_t n;
  while ((n = ::read(fd, &r, sizeof r)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof r);
}

// Starts the keeper program with its descriptors in place. Spawned, not forked: the window's
// large process is not copied, neither at the start nor page by page while the run goes on.
// 0 or the error number.
int spawn_keeper(const ProgramStart& start, const std::vector<char*>& program_argv, const int (&fds)[5], pid_t& keeper) {
  std::string host = std::to_string(::getpid());
  std::string folder = start.folder_fd >= 0 ? std::string() : start.folder.native();
  std::string keeper_path = start.keeper.native();
  std::vector<char*> argv{keeper_path.data(), host.data(), folder.data()};
  argv.insert(argv.end(), program_argv.begin(), program_argv.end());  // ends with its null
  // Copies above the keeper's own numbers, so that no descriptor is overwritten before it is moved.
  Fd copies[5];
  for (int i = 0; i < 5; ++i) {
    if (fds[i] < 0) continue;
    copies[i].reset(::fcntl(fds[i], F_DUPFD_CLOEXEC, kFirstFree));
    if (copies[i].get() < 0) return errno;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int e = posix_spawn_file_actions_init(&actions)) return e;
  if (int e = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return e;
  }
  int e = 0;
  for (int i = 0; i < 5 && e == 0; ++i) {
    if (copies[i].get() >= 0) e = posix_spawn_file_actions_adddup2(&actions, copies[i].get(), kLife + i);
  }
  // Every signal held from the start until the keeper has set its own handling.
  sigset_t all;
  sigfillset(&all);
  if (e == 0) e = posix_spawnattr_setsigmask(&attributes, &all);
  // In a process group of its own: a kill of the window's group leaves it to end the run.
  if (e == 0) e = posix_spawnattr_setpgroup(&attributes, 0);
  if (e == 0) e = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  if (e == 0) e = posix_spawn(&keeper, keeper_path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return e;
}

// Reaps the child within the bound, watching its pidfd where there is one; true once it is reaped.
bool reap_within(pid_t child, int watch, Clock::duration bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    pid_t r = ::waitpid(child, nullptr, WNOHANG);
    if (r == child || (r < 0 && errno == ECHILD)) return true;
    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd p{watch, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(watch >= 0 ? left : std::min<long long>(left, 10)));
  }
}

// A child killed but not yet gone (held in the kernel, on a stuck file system say) is reaped
// whenever it goes, without holding the run.
void reap_later(pid_t child) {
  std::thread([child] {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Reads the keepers' reports to the pipe's end within the bound; true at its end.
bool drained_within(int fd, Clock::duration bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) > 0) {
      Report r{};
      if (!receive(fd, r)) return true;
    }
  }
}

}  // namespace

int run_keeper_main(int argc, char** argv) {
  // {keeper} {host pid} {working folder, or "" for descriptor 7} {program} {arguments...}
  if (argc < 4) return 2;
  pid_t host = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
  bool by_name = argv[2][0] != '\0';
  Plan plan{argv[3], argv + 3, argv[2], {kLife, kReport, kOut, kErr, by_name ? -1 : kFolder}, 0};
  struct rlimit files {};
  plan.highest_fd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? static_cast<int>(files.rlim_cur) : 65536;
  keep(plan, host);
}

Result<ProgramEnd> run_program(const ProgramStart& start, RunTicket& ticket, const RunLimits& limits,
                               size_t console_keep) {
  Pipe out, err, life, report;
  for (Pipe* p : {&out, &err, &life, &report}) {
    if (auto opened = p->open(); !opened) return opened.failure();
  }
  std::vector<std::string> args{start.program.native()};
  args.insert(args.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Plan plan{start.program.c_str(), argv.data(), start.folder.c_str(),
            {life.read.get(), report.write.get(), out.write.get(), err.write.get(), start.folder_fd}, 0};
  struct rlimit files {};
  plan.highest_fd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? static_cast<int>(files.rlim_cur) : 65536;

  pid_t keeper = -1;
  // A keeper program that cannot be started (moved, removed) must not stop the run: the window
  // keeps the run itself then, as it would with no keeper program at all.
  if (start.keeper.empty() || spawn_keeper(start, argv, plan.fds, keeper) != 0) {
    pid_t host = ::getpid();
    keeper = ::fork();
    if (keeper == 0) keep(plan, host);
    if (keeper < 0) return os_failure("", errno);
    // Set from both sides, so that it holds before either goes on.
    ::setpgid(keeper, keeper);
  }
  Fd keeper_watch(pidfd_of(keeper));
  out.write.reset(-1);
  err.write.reset(-1);
  report.write.reset(-1);
  life.read.reset(-1);
  // Ends the keepers: told by the life pipe's end, each ends what is left and then itself. One
  // that does not within the bound (stopped, say, by the program) is killed: first the outer one,
  // so that the inner one still ends what it holds, then both with their group. False when one
  // did not end when told.
  auto end_keepers = [&] {
    life.write.reset(-1);
    bool answered = true;
    if (!reap_within(keeper, keeper_watch.get(), limits.keeper_grace)) {
      answered = false;
      ::kill(keeper, SIGKILL);
      if (!reap_within(keeper, keeper_watch.get(), limits.keeper_grace)) reap_later(keeper);
    }
    // The inner keeper holds the report pipe until it ends. One held stopped is let go on first,
    // so that it still ends what it holds, and killed only when it does not.
    if (!drained_within(report.read.get(), limits.keeper_grace)) {
      answered = false;
      ::kill(-keeper, SIGCONT);
      if (!drained_within(report.read.get(), limits.keeper_grace)) ::kill(-keeper, SIGKILL);
    }
    return answered;
  };
  const Clock::time_point deadline = Clock::now() + limits.time_limit;
  ProgramEnd end;
  // The start's report, within the run's bounds: a program may stop its keeper before the keeper
  // has told its start. Ended then by the keepers, through its parent-death signal.
  Report first{};
  bool heard_first = false;
  for (;;) {
    if (ticket.stop_requested() || Clock::now() >= deadline) {
      end.how = ticket.stop_requested() ? ProgramEnd::How::stopped : ProgramEnd::How::timed_out;
      end_keepers();
      return end;
    }
    pollfd p{report.read.get(), POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      heard_first = receive(report.read.get(), first);
      break;
    }
  }
  if (!heard_first || first.kind != kStarted) {
    end_keepers();
    return os_failure("", heard_first && first.kind == kStartFailed ? first.value : ECHILD);
  }
  pid_t pid = first.value;
  ticket.started(pid);
  // The program's end as the system sees it, for a keeper that does not report it.
  Fd program_watch(pidfd_of(pid));
  for (int fd : {out.read.get(), err.read.get()}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  // Both streams are drained together: a program blocked on a full pipe would never end.
  ConsoleCapture captures[2] = {ConsoleCapture(console_keep), ConsoleCapture(console_keep)};
  std::array<pollfd, 4> polls{{{out.read.get(), POLLIN, 0},
                               {err.read.get(), POLLIN, 0},
                               {report.read.get(), POLLIN, 0},
                               {program_watch.get(), POLLIN, 0}}};
  int open_streams = 2;
  std::optional<Clock::time_point> ended_at, gone_at;
  int status = 0;
  std::array<char, 1 << 16> local;
  for (;;) {
    if (ticket.stop_requested()) {
      end.how = ProgramEnd::How::stopped;
      break;
    }
    Clock::time_point now = Clock::now();
    if (ended_at && (open_streams == 0 || now - *ended_at >= limits.pipe_grace)) break;
    if (!ended_at && now >= deadline) {
      end.how = ProgramEnd::How::timed_out;
      break;
    }
    // The program has ended, but its keeper does not say how: the keeper was stopped or is stuck.
    if (!ended_at && gone_at && now - *gone_at >= limits.keeper_grace) {
      end.how = ProgramEnd::How::unanswered;
      break;
    }
    // Short waits: a stop and the deadline are looked at between them.
    if (ended_at) polls[2].fd = -1;
    if (::poll(polls.data(), polls.size(), 50) < 0 && errno != EINTR) break;
    if (polls[3].fd >= 0 && polls[3].revents != 0) {
      polls[3].fd = -1;
      gone_at = Clock::now();
    }
    if (polls[2].fd >= 0 && polls[2].revents != 0) {
      Report r{};
      // Keepers that ended without a word were killed, and their program with them.
      bool heard = receive(report.read.get(), r);
      if (!heard || r.kind == kEnded) {
        ended_at = Clock::now();
        status = heard ? r.value : SIGKILL;
      }
    }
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
  // The keepers then end whatever else the program left, even outside its group.
  if (!end_keepers() && end.how == ProgramEnd::How::ended) end.how = ProgramEnd::How::unanswered;
  end.wait_status = status;
  end.out = captures[0].text();
  end.err = captures[1].text();
  return end;
}

}  // namespace velltax::ots
