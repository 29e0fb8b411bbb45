#include "commands/command_support.h"

#include "base/home_path.h"
#include "base/text.h"
#include "ots/ots_root.h"

namespace velltax::commands {

Outcome succeeded(const nlohmann::ordered_json& record) {
  return {true, record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

base::Result<std::filesystem::path> resolve_ots_root_at_home(const ots::AppContext& ctx, std::string_view ots_root) {
  std::string typed = base::trim_white_space(ots_root);
  std::string expanded = base::expand_home(typed);
  auto root = ots::resolve_ots_root(ctx, expanded);
  if (!root && expanded != typed) return base::Failure{"OpenTaxSolver folder does not exist: " + typed};
  return root;
}

}  // namespace velltax::commands
