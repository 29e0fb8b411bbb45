#pragma once
// What the shell hands to the commands that work inside an OpenTaxSolver folder:
// the application's resource-folder query and the host folder recorded at build time.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "ots/run_control.h"

namespace velltax::ots {

struct AppContext {
  // The application's resource folder, or nothing when it cannot be determined.
  std::function<std::optional<std::filesystem::path>()> resource_folder;
  // The host's source folder as recorded when the program was built; its parent is the project root.
  std::filesystem::path host_source_dir;
  // The program's solver runs and PDF fills, which stop_solver ends; shared by the copies of one context.
  std::shared_ptr<RunControl> runs = std::make_shared<RunControl>();
  RunLimits run_limits;
  // The keeper program of each solver run (velltax-run-keeper); empty: a forked copy of this
  // process keeps each run instead.
  std::filesystem::path run_keeper{};
};

// The keeper program's name in the resource folder.
inline constexpr const char* kRunKeeperName = "velltax-run-keeper";

// The context of the running program: resource folder from the executable's place,
// $APPDIR and the build folder; host folder from the build.
AppContext app_context_for_running_program();

}  // namespace velltax::ots
