#include "ots/app_context.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "ots/resource_folder.h"

namespace velltax::ots {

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
  if (auto folder = ctx.resource_folder()) {
    auto keeper = *folder / kRunKeeperName;
    if (::access(keeper.c_str(), X_OK) == 0) ctx.run_keeper = keeper;
  }
  return ctx;
}

}  // namespace velltax::ots
