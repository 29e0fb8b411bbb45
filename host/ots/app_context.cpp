#include "ots/app_context.h"

#include <cstdlib>
#include <system_error>

#include "ots/resource_folder.h"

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

AppContext app_context_for_running_program() {
  AppContext ctx;
  ctx.host_source_dir = VELLTAX_HOST_SOURCE_DIR;
  ctx.resource_folder = []() -> std::optional<std::filesystem::path> {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    ResourceFolderFacts facts;
    facts.exe_folder = exe.parent_path();
    facts.build_output_dir = VELLTAX_BUILD_OUTPUT_DIR;
    if (const char* appdir = std::getenv("APPDIR")) facts.appdir = appdir;
    facts.canonical = canonical_if_exists;
    return resource_folder_for(facts, VELLTAX_PRODUCT_NAME);
  };
  return ctx;
}

}  // namespace velltax::ots
