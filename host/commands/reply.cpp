/*
 * Turns either kind of finished record into a successful Reply holding its JSON text.
 */
#include "commands/reply.h"

namespace velltax::commands {

Reply succeeded(JsonRecord& record) { return record.take(); }

Reply succeeded(const nlohmann::ordered_json& record) {
  // -1 leaves out line breaks and indentation; false keeps non-ASCII characters unescaped.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velltax::commands
