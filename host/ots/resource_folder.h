#pragma once
// Where the running program finds its resources (the shipped OpenTaxSolver copy among them).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velltax::ots {

struct ResourceFolderFacts {
  // Folder of the running executable, as the system reports it.
  std::filesystem::path exe_folder;
  // Build output folder recorded when the program was built.
  std::filesystem::path build_output_dir;
  // Value of $APPDIR, when set.
  std::optional<std::string> appdir;
  // Canonical form of a path, or nothing when it does not exist.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> canonical;
};

// The resource folder by the packaging rules:
// 1. a development build started from its build output folder uses that folder;
// 2. else exe folder + "../lib/<product>", canonical, when it exists;
// 3. else "/usr/lib/<product>", with $APPDIR put in front when set.
std::filesystem::path resource_folder_for(const ResourceFolderFacts& facts, const std::string& product_name);

// Canonical form of an existing path; nothing when it does not exist or cannot be resolved.
std::optional<std::filesystem::path> canonical_if_exists(const std::filesystem::path& p);

}  // namespace velltax::ots
