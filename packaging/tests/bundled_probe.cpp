// Tells where the program that runs from this executable's place finds the shipped
// OpenTaxSolver copy: the install tests copy it beside an installed velltax and run it.
// It goes through the program's own context and resolver, so it sees what velltax sees.
//
//   velltax_bundled_probe [--without-source-tree]
//
// Prints the resolved folder (exit 0) or the failure text (exit 1). The option forgets
// the source tree recorded at build time, as on a machine where the program was not built.
#include <iostream>
#include <string_view>

#include "ots/app_context.h"
#include "ots/ots_root.h"

int main(int argc, char** argv) {
  auto ctx = velltax::ots::app_context_for_running_program();
  if (argc > 1 && std::string_view(argv[1]) == "--without-source-tree") {
    ctx.host_source_dir = "/nonexistent/velltax-source/host";
  }
  auto root = velltax::ots::resolve_ots_root(ctx, velltax::ots::kBundledMarker);
  if (!root) {
    std::cout << root.error() << '\n';
    return 1;
  }
  std::cout << root.value().native() << '\n';
  return 0;
}
