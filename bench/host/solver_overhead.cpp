// Solver-run overhead: run_solver through the dispatcher against starting the same trivial
// solver directly (posix_spawn in the work folder, wait, read its output file).
//
//   velltax-bench-solver <trivial solver program> <scratch folder> <runs>
//
// Prints one JSON line with the per-run times in milliseconds of both, taken in alternation,
// and of a third way for the notes: the direct run after saving its input as the program saves
// the user's files (write_text: a new file beside the old, flushed to disk, put in its place);
// the program writes the solver's own input plainly.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "bench_util.h"
#include "commands/dispatcher.h"

extern char** environ;

namespace fs = std::filesystem;
using velltax::bench::now_ms;
using velltax::bench::quantile;

namespace {

constexpr const char* solver_name = "taxsolve_bench";
constexpr const char* input_name = "bench_input.txt";
constexpr const char* output_name = "bench_input_out.txt";

// A short input like a small filled-in return.
std::string sample_input() {
  std::string text = "Title:  Bench return 2025\n\n{ --- Income --- }\n";
  for (int i = 1; i <= 20; ++i) text += "L" + std::to_string(i) + "  " + std::to_string(i * 100) + ".00  ;  { Line }\n";
  return text;
}

bool run_directly(const fs::path& solver, const fs::path& work, std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
  std::string program = solver.string();
  std::string argument = input_name;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  auto text = velltax::bench::read_whole((work / output_name).string());
  if (!text) return false;
  output = std::move(*text);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

nlohmann::json summary(const std::vector<double>& ms) {
  return {{"median", quantile(ms, 0.5)}, {"p10", quantile(ms, 0.1)}, {"p90", quantile(ms, 0.9)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: velltax-bench-solver <trivial solver> <scratch folder> <runs>\n";
    return 2;
  }
  fs::path trivial = argv[1];
  fs::path scratch = fs::absolute(argv[2]);
  int runs = std::atoi(argv[3]);

  // An OpenTaxSolver folder of one solver, and a work folder of the bench's own.
  fs::path root = scratch / "ots";
  fs::create_directories(root / "bin");
  fs::path solver = root / "bin" / solver_name;
  fs::copy_file(trivial, solver, fs::copy_options::overwrite_existing);
  fs::permissions(solver, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::path temp = scratch / "tmp";
  fs::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");

  velltax::ots::AppContext ctx;
  ctx.resource_folder = [] { return std::optional<fs::path>(); };
  nlohmann::json args = {
      {"otsRoot", root.string()}, {"solverName", solver_name}, {"inputFileName", input_name}, {"content", sample_input()}};

  auto velltax_run = [&]() {
    auto reply = velltax::commands::dispatch("run_solver", args, ctx);
    if (!reply || reply.value().find("Trivial solver output") == std::string::npos) {
      std::cerr << "run_solver failed: " << (reply ? reply.value() : reply.error()) << "\n";
      std::exit(1);
    }
  };
  // The work folder exists from here on, as it does for every run after a program's first.
  velltax_run();
  fs::path work = temp / ("velltax-" + std::to_string(::geteuid()));
  auto direct_run = [&]() {
    std::string output;
    if (!run_directly(solver, work, output) || output.find("Trivial solver output") == std::string::npos) {
      std::cerr << "the direct run failed\n";
      std::exit(1);
    }
  };

  for (int i = 0; i < 20; ++i) {
    velltax_run();
    direct_run();
  }
  std::string input = sample_input();
  auto saved_direct_run = [&]() {
    if (auto saved = velltax::base::write_text(work / input_name, input, {"", input_name}); !saved) {
      std::cerr << "saving the input failed: " << saved.error() << "\n";
      std::exit(1);
    }
    direct_run();
  };
  std::vector<double> velltax_ms, direct_ms, saved_ms;
  for (int i = 0; i < runs; ++i) {
    // Alternating, and in turn first, so that a busy moment of the machine falls on both alike.
    auto timed = [](auto&& run) {
      double t0 = now_ms();
      run();
      return now_ms() - t0;
    };
    if (i % 2 == 0) {
      velltax_ms.push_back(timed(velltax_run));
      direct_ms.push_back(timed(direct_run));
    } else {
      direct_ms.push_back(timed(direct_run));
      velltax_ms.push_back(timed(velltax_run));
    }
    if (i % 5 == 0) saved_ms.push_back(timed(saved_direct_run));
  }
  nlohmann::json result = {{"runs", runs}, {"velltax_ms", summary(velltax_ms)}, {"baseline_ms", summary(direct_ms)},
                           {"saved_input_baseline_ms", summary(saved_ms)}};
  std::cout << result.dump() << std::endl;
  return 0;
}
