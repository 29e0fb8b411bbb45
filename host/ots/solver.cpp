#include "ots/solver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "base/fd.h"
#include "base/file_stamp.h"
#include "base/home_path.h"
#include "base/text.h"
#include "base/text_file.h"
#include "ots/ots_root.h"
#include "ots/program_run.h"
#include "ots/scratch_folder.h"

namespace velltax::ots {

using base::ErrorKind;
using base::Failure;
using base::Result;
using base::display_path;
using base::expand_home;
using base::os_failure;
using base::os_reason;
using base::trim_white_space;
using base::utf8_lossy;
using base::write_text;

namespace {

constexpr std::string_view kStopped = "Solver was stopped.";
// The solver stopped or killed the small program that watches over its run for Velltax, so how it
// ended is not known for sure.
constexpr std::string_view kUnanswered =
    "Solver interfered with the program that watches over its run, so the run was ended and its results are not used.";

std::string timed_out_text(const RunLimits& limits) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count();
  return "Solver did not finish within " + std::to_string(seconds) + " s and was stopped.";
}

// Step 2: the solver under "bin/linux/" or else "bin/".
Result<std::filesystem::path> find_solver(const std::filesystem::path& root, std::string_view solver_name) {
  auto solver = safe_join(root, "bin/linux/" + std::string(solver_name));
  if (!solver) return solver.failure();
  if (has_status(solver.value())) return solver.value();
  solver = safe_join(root, "bin/" + std::string(solver_name));
  if (!solver) return solver.failure();
  if (!has_status(solver.value())) {
    return Failure{"Solver binary does not exist: " + display_path(solver.value()), ErrorKind::not_found};
  }
  return solver.value();
}

// A NUL would end a name early for the system, which would then name another file or program.
Result<void> free_of_nul(std::initializer_list<std::pair<std::string_view, std::string_view>> names) {
  for (const auto& [what, value] : names) {
    if (value.find('\0') != std::string_view::npos) {
      return Failure{std::string(what) + " must not contain a NUL character.", ErrorKind::invalid};
    }
  }
  return {};
}

// The output file's name must fit the system's limit for one name, or the solver could never write it.
Result<void> output_name_fits(const std::string& n) {
  if (output_file_name(n).size() <= NAME_MAX) return {};
  return Failure{"Input file name is too long: its output file name would be longer than " + std::to_string(NAME_MAX) +
                     " bytes.",
                 ErrorKind::too_large};
}

// The solver's argument for input `n`: a name that starts with "-" must not read as an option.
std::string argument_for(const std::string& n) { return n.starts_with('-') ? "./" + n : n; }

// The solver started in another folder: a path relative to the host's folder must not change meaning.
std::filesystem::path absolute_program(const std::filesystem::path& s) {
  std::error_code ec;
  std::filesystem::path program = s.is_absolute() ? s : std::filesystem::absolute(s, ec);
  return ec ? s : program;
}

// Holds the lock of the scratch folder, waiting for it within the bound and giving up early on a
// stop; the lock lasts as long as the descriptor is open. `input` names the file a failure is told of.
Result<base::Fd> lock_work_folder(const ScratchFolder& folder, const std::filesystem::path& input, RunTicket& ticket,
                                  std::chrono::milliseconds bound) {
  auto cannot = [&](int e) { return os_failure("Could not write solver input " + display_path(input) + ": ", e); };
  base::Fd fd(::openat(folder.fd(), kScratchLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return cannot(errno);
  auto deadline = std::chrono::steady_clock::now() + bound;
  // Said while it lasts, so that the window can show the wait (Stop ends it).
  struct Waiting {
    RunTicket& ticket;
    ~Waiting() { ticket.waiting(false); }
  } said{ticket};
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    ticket.waiting(true);
    if (errno != EWOULDBLOCK && errno != EINTR) return cannot(errno);
    if (ticket.stop_requested()) return Failure{std::string(kStopped), ErrorKind::stopped};
    if (std::chrono::steady_clock::now() >= deadline) {
      return Failure{"Another Velltax computation is still running in " + display_path(folder.path()) +
                         "; try again when it has finished.",
                     ErrorKind::busy};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fd;
}

// Runs the started program and turns its end into the run's status and console.
Result<SolverRun> run_and_collect(const ProgramStart& start, const std::filesystem::path& shown_program,
                                  RunTicket& ticket, const RunLimits& limits) {
  if (ticket.stop_requested()) return Failure{std::string(kStopped), ErrorKind::stopped};
  auto ran = run_program(start, ticket, limits);
  if (!ran) return base::with_stem("Could not run solver " + display_path(shown_program) + ": ", ran.failure());
  const ProgramEnd& end = ran.value();
  if (end.how == ProgramEnd::How::stopped) return Failure{std::string(kStopped), ErrorKind::stopped};
  if (end.how == ProgramEnd::How::timed_out) return Failure{timed_out_text(limits), ErrorKind::stopped};
  if (end.how == ProgramEnd::How::unanswered) return Failure{std::string(kUnanswered)};
  SolverRun run;
  if (WIFEXITED(end.wait_status)) run.status_code = WEXITSTATUS(end.wait_status);
  run.stdout_text = utf8_lossy(end.out);
  run.stderr_text = utf8_lossy(end.err);
  return run;
}

// Step 8: the output file, when there is one: opened within the folder the run worked in, never
// by its path (where another folder may have been put since) nor through a link put at its name.
Result<void> read_output(SolverRun& run, int folder, const std::filesystem::path& output) {
  std::string shown = display_path(output);
  base::FileQuote quote{"Solver ran but output could not be read from ", shown};
  base::Fd fd(::openat(folder, output.filename().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return quote.system(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return quote.system(errno);
  if (!S_ISREG(st.st_mode)) return quote.not_regular();
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return quote.system(errno);
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > base::kMaxTextBytes) return quote.too_large();
    text.append(buf, static_cast<size_t>(n));
  }
  if (!base::is_valid_utf8(text)) return quote.not_utf8();
  run.output_path = shown;
  run.output_text = std::move(text);
  return {};
}

// What identifies one version of a file: a solver's rewrite changes at least one of these.
struct Version {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  off_t size = 0;
  bool operator==(const Version& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec &&
           size == o.size;
  }
};

Version version_of(const struct stat& st) { return {true, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, st.st_size}; }

Version version_of(int folder, const std::string& name) {
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return version_of(st);
}

// The output name before a run in the return's folder.
struct OutputName {
  Version before;
  bool made = false;  // an empty file made for the run, to be removed if the solver writes nothing
};

// The solver opens its output by name and writes through whatever is there, so before it starts
// that name must be the user's own plain file, or nothing. A missing name is taken at once (an
// empty file, made exclusively), so that nobody can put a link there while the solver runs; in a
// sticky folder nobody else can then remove or rename it either.
Result<OutputName> claim_output_name(int folder, const std::string& name, const std::filesystem::path& output) {
  auto refused = [&](const std::string& why, ErrorKind kind) {
    return Failure{"Velltax did not start the solver: its output file " + display_path(output) + " " + why +
                       " Remove or rename that file, then compute again.",
                   kind};
  };
  for (int tries = 0; tries < 8; ++tries) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) {
        return refused("is a link, through which the solver would write to another file.", ErrorKind::permission_denied);
      }
      if (!S_ISREG(st.st_mode)) return refused("is not a regular file.", ErrorKind::invalid);
      if (st.st_uid != ::geteuid()) {
        return refused("belongs to another user, who could read what the solver writes there.",
                       ErrorKind::permission_denied);
      }
      if (st.st_nlink > 1) {
        return refused("has another name (a hard link), through which the solver would change another file.",
                       ErrorKind::permission_denied);
      }
      return OutputName{version_of(st), false};
    }
    if (errno != ENOENT) return os_failure("Could not look at the solver's output file " + display_path(output) + ": ", errno);
    base::Fd made(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (made.get() >= 0 && ::fstat(made.get(), &st) == 0) return OutputName{version_of(st), true};
    // Put there since the look: look again. A folder that takes no new file is the solver's to fail in.
    if (errno != EEXIST) return OutputName{};
  }
  return refused("keeps changing.", ErrorKind::busy);
}

// Removes the empty file made for the run when the solver wrote nothing to it.
void release_output_name(int folder, const std::string& name, const OutputName& claimed) {
  if (!claimed.made) return;
  Version now = version_of(folder, name);
  if (now == claimed.before && now.size == 0) ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

std::string output_file_name(std::string_view n) {
  size_t dot = n.rfind('.');
  std::string_view stem = (dot == std::string_view::npos || dot == 0) ? n : n.substr(0, dot);
  return std::string(stem) + std::string(kOutputFileSuffix);
}

Result<SolverRun> run_solver(const AppContext& ctx, std::string_view ots_root, std::string_view solver_name,
                             std::string_view input_file_name, std::string_view content) {
  if (auto named = free_of_nul({{"OpenTaxSolver folder", ots_root}, {"Solver name", solver_name},
                                 {"Input file name", input_file_name}});
      !named) {
    return named.failure();
  }
  auto root = resolve_ots_root(ctx, ots_root);
  if (!root) return root.failure();
  auto s = find_solver(root.value(), solver_name);
  if (!s) return s.failure();

  std::string n = trim_white_space(input_file_name);
  if (n.empty()) return Failure{"Input file name is required.", ErrorKind::invalid};
  if (n.find('/') != std::string::npos || n == "." || n == "..") {
    return Failure{"Use a file name only, without folder separators.", ErrorKind::invalid};
  }
  if (auto fits = output_name_fits(n); !fits) return fits.failure();

  RunTicket ticket(ctx.runs.get());
  auto folder = open_scratch_folder();
  if (!folder) return folder.failure();
  const ScratchFolder& w = folder.value();
  std::filesystem::path input = w.path() / n;
  std::string out_name = output_file_name(n);

  auto lock = lock_work_folder(w, input, ticket, ctx.run_limits.lock_wait);
  if (ticket.stop_requested()) return Failure{std::string(kStopped), ErrorKind::stopped};
  if (!lock) return lock.failure();
  // The input is the run's own scratch copy, rewritten every run: a plain write, not a durable save.
  if (auto written = w.write_file(n, content); !written) {
    return base::with_stem("Could not write solver input " + display_path(input) + ": ", written.failure());
  }
  // An earlier run's output must not pass for this run's.
  if (::unlinkat(w.fd(), out_name.c_str(), 0) != 0 && errno != ENOENT) {
    return os_failure("Could not run solver " + display_path(s.value()) + ": ", errno);
  }

  ProgramStart start{absolute_program(s.value()), {argument_for(n)}, w.path(), w.fd(), ctx.run_keeper};
  auto run = run_and_collect(start, s.value(), ticket, ctx.run_limits);
  if (!run) return run;
  struct stat st;
  if (::fstatat(w.fd(), out_name.c_str(), &st, 0) == 0) {
    if (auto read = read_output(run.value(), w.fd(), w.path() / out_name); !read) return read.failure();
  }
  return run;
}

Result<SolverRun> run_solver_on_file(const AppContext& ctx, std::string_view ots_root, std::string_view solver_name,
                                     std::string_view path, std::string_view content, RunFolder where,
                                     const std::optional<std::string>& expected_stamp) {
  if (auto named = free_of_nul({{"OpenTaxSolver folder", ots_root}, {"Solver name", solver_name}, {"Path", path}});
      !named) {
    return named.failure();
  }
  auto root = resolve_ots_root(ctx, ots_root);
  if (!root) return root.failure();
  auto s = find_solver(root.value(), solver_name);
  if (!s) return s.failure();

  std::filesystem::path file = expand_home(path);
  std::string n = file.filename().native();
  if (auto fits = output_name_fits(n); !fits) return fits.failure();
  RunTicket ticket(ctx.runs.get());
  std::filesystem::path output = file.parent_path() / output_file_name(n);
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  // The run starts in, and reads back from, the folder as opened here.
  base::Fd place(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (place.get() < 0 && errno == EACCES) place.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  int place_error = place.get() < 0 ? errno : 0;
  std::string out_name = output.filename().native();
  // Before the return is saved: a name the run must not write through is refused first. The
  // user's earlier output stays until the solver replaces it, but is not shown as this run's.
  Result<OutputName> claimed = OutputName{};
  if (place.get() >= 0) claimed = claim_output_name(place.get(), out_name, output);
  if (!claimed) return claimed.failure();
  // Whatever way the run ends, an empty output file made for it and left empty goes.
  struct Released {
    int folder;
    const std::string& name;
    const OutputName& claimed;
    ~Released() {
      if (folder >= 0) release_output_name(folder, name, claimed);
    }
  } released{place.get(), out_name, claimed.value()};

  // A file that already holds the text is left as it is: running an unchanged return again
  // (each round of "Compute all") costs no save.
  auto held = base::read_text(file, {"Could not read file ", path});
  if (!held || held.value() != content) {
    // Looked at after the ticket: a change made while this run waited for another is seen too.
    if (expected_stamp && base::file_stamp(file) != expected_stamp) return Failure{changed_on_disk(path), ErrorKind::changed};
    if (auto saved = write_text(file, content, {"Could not write file ", path}); !saved) return saved.failure();
  }
  // The version the run read, for the page to hold as the file's.
  std::optional<std::string> stamp = base::file_stamp(file);
  if (place_error != 0) return os_failure("Could not run solver " + display_path(s.value()) + ": ", place_error);
  const Version before = claimed.value().before;
  ProgramStart start{absolute_program(s.value()), {argument_for(n)}, folder, place.get(), ctx.run_keeper};
  if (where == RunFolder::ots_folder) {
    // The solver writes its output beside the input path it is given: the return's full path.
    // Its output is still read back through the return's folder as opened here.
    start.arguments = {absolute_program(file).native()};
    start.folder = ots_working_folder(root.value());
    start.folder_fd = -1;
  }
  auto run = run_and_collect(start, s.value(), ticket, ctx.run_limits);
  if (!run) return run;
  Version after = version_of(place.get(), out_name);
  if (after.exists && !(after == before)) {
    if (auto read = read_output(run.value(), place.get(), output); !read) return read.failure();
  }
  run.value().file_stamp = stamp;
  return run;
}

std::string changed_on_disk(std::string_view path) {
  return std::string(path) + " was changed by another program since you opened it.";
}

}  // namespace velltax::ots
