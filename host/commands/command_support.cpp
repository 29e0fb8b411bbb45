#include "commands/command_support.h"

#include "ots/home_path.h"
#include "ots/ots_root.h"
#include "ots/text.h"

namespace velltax::commands {

Outcome succeeded(const nlohmann::ordered_json& record) {
  return {true, record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

ots::Result<std::filesystem::path> resolve_ots_root_at_home(const ots::AppContext& ctx, std::string_view ots_root) {
  std::string typed = ots::trim_white_space(ots_root);
  std::string expanded = ots::expand_home(typed);
  auto root = ots::resolve_ots_root(ctx, expanded);
  if (!root && expanded != typed) return ots::Failure{"OpenTaxSolver folder does not exist: " + typed};
  return root;
}

}  // namespace velltax::commands
