#pragma once
// Starting one program of the OpenTaxSolver folder (a solver, the PDF filler) in its own process
// group and waiting for it within bounds; nothing it starts outlives the run or this process.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "ots/run_control.h"

namespace velltax::ots {

struct ProgramStart {
  std::filesystem::path program;       // started by this path, which is also its own name (argv[0])
  std::vector<std::string> arguments;  // the arguments after its own name, each passed whole (no shell)
  std::filesystem::path folder;   // its working folder, by name when folder_fd is -1
  int folder_fd = -1;             // or by an open folder
  // The keeper program (velltax-run-keeper) that starts and outlives it; empty: a forked copy of
  // this process keeps the run instead.
  std::filesystem::path keeper{};
};

struct ProgramEnd {
  // unanswered: the program's keeper stopped answering (the program stopped or killed it), so
  // how the program ended is not known for sure; it was ended with everything it started.
  enum class How { ended, stopped, timed_out, unanswered } how = How::ended;
  int wait_status = 0;   // when ended
  std::string out, err;  // each stream's first and last MiB (ConsoleCapture)
};

// Runs the program with standard input from the null device and both output streams captured,
// until it ends, the ticket is stopped or the time limit passes; a stopped or timed-out program's
// whole process group is ended. Whatever the program leaves running when the run is over (even a
// process that left its group) is ended then too, and so is everything it started if this
// process itself ends first, by a kill of it or of its process group included. The run's keeper
// is waited for within limits.keeper_grace: one the program stopped or killed cannot hold the run. A start that failed gives the system's reason
// ("No such file or directory (os error 2)") with its kind, for the caller to put after its own words.
base::Result<ProgramEnd> run_program(const ProgramStart& start, RunTicket& ticket, const RunLimits& limits,
                                     size_t console_keep = size_t{1} << 20);

// The keeper program's whole work: velltax-run-keeper {host pid} {working folder, or "" when it
// is open as descriptor 7} {program} {arguments...}, with the run's pipes as descriptors 3 to 6.
int run_keeper_main(int argc, char** argv);

}  // namespace velltax::ots
