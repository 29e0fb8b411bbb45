#pragma once
// Looking at OpenTaxSolver folders on disk: what one holds, where the user's copies are, and which
// solver outputs lie in a return's folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace velltax::ots {

struct FormPlaces {
  std::string template_path;  // relative to the folder, as the catalogue gives it
  std::string solver_name;
};

struct FolderCheck {
  bool has_templates = false;  // "tax_form_files" is a folder there
  bool has_bin = false;        // "bin" is a folder there
  int forms_ready = 0;         // forms whose template and solver are both regular files
};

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
