#include "commands/command_support.h"

namespace velltax::commands {

Outcome succeeded(const nlohmann::ordered_json& record) {
  return {true, record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

}  // namespace velltax::commands
