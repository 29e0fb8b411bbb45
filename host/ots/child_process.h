#pragma once
// Running one helper program of the OpenTaxSolver folder: an argument list (no shell), a working
// folder, standard input from the null device, both output streams captured, its own process
// group, and a bounded wait.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velltax::ots {

struct ChildRun {
  int wait_status = 0;     // as waitpid reports it
  bool timed_out = false;  // the time limit ran out and the whole group was killed
  std::string out, err;
};

// Starts `program` with `argv` (argv[0] included) in `folder` and waits for it, at most `limit`.
// Once the program has exited, its streams are read on for `grace` only: a background child that
// keeps them open must not hold the caller. Whatever of its group is still running then is
// killed. 0, or the error number of a failed start.
int run_child(const std::filesystem::path& program, const std::vector<std::string>& argv,
              const std::filesystem::path& folder, std::chrono::milliseconds limit, ChildRun& done,
              std::chrono::milliseconds grace = std::chrono::milliseconds(500));

}  // namespace velltax::ots
