#include "ots/resource_folder.h"

#include <system_error>

namespace velltax::ots {

std::optional<std::filesystem::path> canonical_if_exists(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::canonical(p, ec);
  if (ec) return std::nullopt;
  return c;
}

std::filesystem::path resource_folder_for(const ResourceFolderFacts& facts, const std::string& product_name) {
  if (!facts.build_output_dir.empty()) {
    auto exe = facts.canonical(facts.exe_folder);
    auto build = facts.canonical(facts.build_output_dir);
    if (exe && build && *exe == *build) return *exe;
  }
  if (auto lib = facts.canonical(facts.exe_folder / ".." / "lib" / product_name)) return *lib;
  std::string system_folder = "/usr/lib/" + product_name;
  // $APPDIR is a prefix of the whole path, not a folder to join onto.
  if (facts.appdir) return std::filesystem::path(*facts.appdir + system_folder);
  return system_folder;
}

}  // namespace velltax::ots
