#pragma once
// Running one OpenTaxSolver solver program on the page's text in the shared work folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ots/app_context.h"
#include "ots/result.h"

namespace velltax::ots {

struct SolverRun {
  std::optional<int> status_code;  // nothing when a signal ended the program
  std::string stdout_text;
  std::string stderr_text;
  std::optional<std::string> output_path;  // display form; set together with output_text
  std::optional<std::string> output_text;
};

// The name under which a solver writes its results for input file `n`: its stem + "_out.txt".
std::string output_file_name(std::string_view n);

// $TMPDIR (when set, even empty) or "/tmp", joined with "velltax-tax-work".
std::filesystem::path work_folder();

// Finds the solver under "bin/linux/" or "bin/", writes `content` to the work folder under the
// trimmed input file name, runs the solver there and collects what it left.
Result<SolverRun> run_solver(const AppContext& ctx, std::string_view ots_root, std::string_view solver_name,
                             std::string_view input_file_name, std::string_view content);

}  // namespace velltax::ots
