#include "pdf/draw_apart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/fd.h"
#include "base/text.h"
#include "pdf/page_drawing.h"

extern char** environ;

namespace velltax::pdf {

namespace {

using base::Failure;
using base::os_failure;

// Two drawings at a time: one long page leaves the other pages a way through, and a page of
// many large images cannot be asked for ten times over.
constexpr int kDrawingsAtOnce = 2;
std::mutex slots_mutex;
std::condition_variable slot_freed;
int slots_taken = 0;

struct Slot {
  Slot() {
    std::unique_lock lock(slots_mutex);
    slot_freed.wait(lock, [] { return slots_taken < kDrawingsAtOnce; });
    ++slots_taken;
  }
  ~Slot() {
    {
      std::lock_guard lock(slots_mutex);
      --slots_taken;
    }
    slot_freed.notify_one();
  }
};

}  // namespace

namespace {

// How a run of the program ended: its standard output, and its wait status unless it timed out.
struct Apart {
  bool timed_out = false;
  int status = 0;
  std::string out;
};

// Runs the program with the PDF open at `pdf_fd` (read from its start) as its standard input and
// `args` after its name, two at a time with the other runs, killed at the time limit. 0 or the
// system's error number.
int run_apart(const std::filesystem::path& program, int pdf_fd, std::vector<std::string> args, const DrawLimits& limits,
              Apart& end) {
  if (::lseek(pdf_fd, 0, SEEK_SET) < 0) return errno;
  Slot slot;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return errno;
  base::Fd read_end(out[0]), write_end(out[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pdf_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  args.insert(args.begin(), program.native());
  args.push_back(std::to_string(limits.memory_bytes));
  args.push_back(std::to_string(limits.seconds));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  write_end.reset(-1);
  if (spawned != 0) return spawned;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      end.timed_out = true;
      break;
    }
    pollfd p{read_end.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    char buffer[1 << 16];
    ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    end.out.append(buffer, static_cast<size_t>(n));
  }
  if (end.timed_out) ::kill(pid, SIGKILL);
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

}  // namespace

base::Result<std::string> draw_apart(const std::filesystem::path& program, int pdf_fd, const std::string& shown,
                                     double page, double scale, const DrawLimits& limits) {
  std::string page_text = number_text(page);
  Apart end;
  if (int e = run_apart(program, pdf_fd, {page_text, number_text(scale), shown}, limits, end)) {
    return os_failure("Could not draw page " + page_text + " of " + shown + ": ", e);
  }
  std::string page_of = "Page " + page_text + " of " + shown;
  if (end.timed_out) {
    return Failure{page_of + " took longer than " + std::to_string(limits.seconds) + " s to draw and was stopped."};
  }
  if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) return std::move(end.out);
  if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == kDrawRefused) return Failure{base::utf8_lossy(end.out)};
  // Out of memory shows as the program's own status, or as the abort or fault of a library that
  // could not allocate.
  return Failure{page_of + " needs more than " + std::to_string(limits.memory_bytes >> 20) +
                 " MiB of memory to draw (its images are too large), or is damaged; it was not drawn."};
}

base::Result<std::string> sizes_apart(const std::filesystem::path& program, int pdf_fd, const std::string& shown,
                                      const DrawLimits& limits) {
  Apart end;
  if (int e = run_apart(program, pdf_fd, {std::string(kSizesArgument), shown}, limits, end)) {
    return os_failure("Could not count the pages of " + shown + ": ", e);
  }
  if (end.timed_out) {
    return Failure{"Counting the pages of " + shown + " took longer than " + std::to_string(limits.seconds) +
                   " s and was stopped."};
  }
  if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) return std::move(end.out);
  if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == kDrawRefused) return Failure{base::utf8_lossy(end.out)};
  if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == kTooManyPages) {
    return Failure{base::utf8_lossy(end.out), base::ErrorKind::too_large};
  }
  return Failure{shown + " needs more than " + std::to_string(limits.memory_bytes >> 20) +
                 " MiB of memory to read its pages, or is damaged; its pages were not counted."};
}

}  // namespace velltax::pdf
