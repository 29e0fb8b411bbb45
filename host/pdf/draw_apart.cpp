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

base::Result<std::string> draw_apart(const std::filesystem::path& program, int pdf_fd, const std::string& shown,
                                     double page, double scale, const DrawLimits& limits) {
  std::string page_text = number_text(page);
  auto cannot = [&](int error) {
    return os_failure("Could not draw page " + page_text + " of " + shown + ": ", error);
  };
  if (::lseek(pdf_fd, 0, SEEK_SET) < 0) return cannot(errno);
  Slot slot;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return cannot(errno);
  base::Fd read_end(out[0]), write_end(out[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pdf_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  std::string page_arg = page_text, scale_arg = number_text(scale);
  std::string memory_arg = std::to_string(limits.memory_bytes), seconds_arg = std::to_string(limits.seconds);
  char* args[] = {const_cast<char*>(program.c_str()), page_arg.data(), scale_arg.data(),
                  const_cast<char*>(shown.c_str()), memory_arg.data(), seconds_arg.data(), nullptr};
  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  write_end.reset(-1);
  if (spawned != 0) return cannot(spawned);

  std::string out_bytes;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  bool timed_out = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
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
    out_bytes.append(buffer, static_cast<size_t>(n));
  }
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string page_of = "Page " + page_text + " of " + shown;
  if (timed_out) {
    return Failure{page_of + " took longer than " + std::to_string(limits.seconds) + " s to draw and was stopped."};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return out_bytes;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kDrawRefused) return Failure{base::utf8_lossy(out_bytes)};
  // Out of memory shows as the program's own status, or as the abort or fault of a library that
  // could not allocate.
  return Failure{page_of + " needs more than " + std::to_string(limits.memory_bytes >> 20) +
                 " MiB of memory to draw (its images are too large), or is damaged; it was not drawn."};
}

}  // namespace velltax::pdf
