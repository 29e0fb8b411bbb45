#pragma once
// Running one OpenTaxSolver solver program on the page's text: in the private scratch folder,
// or on a return file in its own folder.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ots/app_context.h"
#include "ots/linked_files.h"

namespace velltax::ots {

struct SolverRun {
  std::optional<int> status_code;  // nothing when a signal ended the program
  std::string stdout_text;         // each stream's first and last MiB
  std::string stderr_text;
  std::optional<std::string> output_path;  // display form; set together with output_text
  std::optional<std::string> output_text;
  // A run on a return's file: the file's stamp as the run left it (after its save), so that the
  // next save or run can tell another program's later change; nothing when the disk cannot tell.
  std::optional<std::string> file_stamp;
};

// How the name of a solver's output file ends.
inline constexpr std::string_view kOutputFileSuffix = "_out.txt";

// The name under which a solver writes its results for input file `n`: its stem + "_out.txt".
std::string output_file_name(std::string_view n);

// Finds the solver under "bin/linux/" or "bin/", writes `content` to the scratch folder under the
// trimmed input file name, runs the solver there and collects what it left.
base::Result<SolverRun> run_solver(const AppContext& ctx, std::string_view ots_root, std::string_view solver_name,
                             std::string_view input_file_name, std::string_view content);

// Saves `content` to `path` (as received; "~/" names the home folder) as write_text_file does,
// unless the file already holds it, then runs the solver on that file: in its folder with its name, or in the OpenTaxSolver folder
// with its full path (so that names relative to that folder resolve). Either way the output file
// lands beside it. With `expected_stamp`, a file that must be written but no longer has that
// stamp (another program changed it) is left as it is and nothing runs: a `changed` failure.
base::Result<SolverRun> run_solver_on_file(const AppContext& ctx, std::string_view ots_root, std::string_view solver_name,
                                     std::string_view path, std::string_view content,
                                     RunFolder where = RunFolder::return_folder,
                                     const std::optional<std::string>& expected_stamp = std::nullopt);

// The sentence of a save or run refused because the file is no longer the version the page holds.
std::string changed_on_disk(std::string_view path);

}  // namespace velltax::ots
