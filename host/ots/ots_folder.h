#pragma once
// Looking at OpenTaxSolver folders on disk: what one holds, where the user's copies are, and which
// solver outputs lie in a return's folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace velltax::ots {

struct FormPlaces {
  std::string template_path;  // relative to the folder, as the catalogue gives it
  std::string solver_name;
  std::string title_phrase = "";  // the words its solver looks for in a "Title:" line; "" for none
};

struct FolderCheck {
  bool has_templates = false;  // "tax_form_files" is a folder there
  bool has_bin = false;        // "bin" is a folder there
  int forms_ready = 0;         // forms whose template and solver are both regular files
  std::vector<bool> ready;     // for each form asked about, in order: whether it is ready
};

// The template of a form in `root`, relative to it: `template_path` when that is a regular file
// there; otherwise, when `title_phrase` is not empty, a regular file of the same folder whose name
// holds "template" and ends ".txt" and whose "Title:" line holds the phrase (white space ignored),
// the last such name in name order (template names carry a year that lags). Nothing when neither.
std::optional<std::string> find_template(const std::filesystem::path& root, const std::string& template_path,
                                         const std::string& title_phrase);

// What `root` holds for the given forms. A form whose places cannot be joined inside the folder
// is simply not ready.
FolderCheck check_ots_folder(const std::filesystem::path& root, const std::vector<FormPlaces>& forms);

// The places a user's copy usually lies in: the home folder, its Downloads and Desktop, /opt and
// /usr/local.
std::vector<std::filesystem::path> usual_ots_places(const std::filesystem::path& home);

// Folders named "OpenTaxSolver2025..." that hold "tax_form_files/", one or two levels below any of
// `places`; sorted, each once. Gives up at `deadline` (read from `now`) with what it has found.
std::vector<std::string> find_ots_folders(const std::vector<std::filesystem::path>& places,
                                          std::chrono::steady_clock::time_point deadline,
                                          const std::function<std::chrono::steady_clock::time_point()>& now =
                                              std::chrono::steady_clock::now);

// Names of the regular files in `folder` whose names end "_out.txt", sorted; or the system's reason
// the folder cannot be listed.
base::Result<std::vector<std::string>> list_output_files(const std::filesystem::path& folder);

}  // namespace velltax::ots
