#pragma once
// The files a return names on its text lines (another form's output, a spreadsheet of
// trades), looked for where a solver would open them, and the folder a run starts in so
// that those names resolve. A solver opens a relative name from its working folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velltax::ots {

// Where a return that has a file is computed: its own folder, or the OpenTaxSolver folder (as
// OpenTaxSolver's own program runs every solver), with the return's full path as the argument so
// that its output still lands beside it. Only these two: no other folder is taken from outside.
enum class RunFolder { return_folder, ots_folder };

// The page's names for the two: "returnFolder" and "otsFolder"; nothing for any other text.
std::optional<RunFolder> run_folder_named(std::string_view name);

// A resolved OpenTaxSolver folder as a working folder and as shown: absolute, without a trailing
// separator.
std::filesystem::path ots_working_folder(const std::filesystem::path& root);

struct FileLook {
  std::string path;  // the full path looked at, as shown
  bool found = false;  // a regular file (or a link to one) is there
};

// `name` as a solver started in `folder` opens it: `folder`/`name`, or `name` itself when absolute.
FileLook look_from_folder(const std::filesystem::path& folder, std::string_view name);

// A path as the page sends paths ("~/" naming the home folder), made absolute.
FileLook look_at(std::string_view path);

}  // namespace velltax::ots
