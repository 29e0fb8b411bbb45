#include "commands/arguments.h"

namespace velltax::commands {

std::string describe_type_mismatch(const nlohmann::json& value) {
  std::string kind;
  switch (value.type()) {
    case nlohmann::json::value_t::null: kind = "null"; break;
    case nlohmann::json::value_t::boolean: kind = "boolean `" + value.dump() + "`"; break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: kind = "integer `" + value.dump() + "`"; break;
    case nlohmann::json::value_t::number_float: kind = "floating point `" + value.dump() + "`"; break;
    case nlohmann::json::value_t::array: kind = "sequence"; break;
    case nlohmann::json::value_t::object: kind = "map"; break;
    case nlohmann::json::value_t::binary: kind = "byte array"; break;
    case nlohmann::json::value_t::string: kind = "string " + value.dump(); break;
    case nlohmann::json::value_t::discarded: kind = "unit value"; break;
  }
  return "invalid type: " + kind + ", expected a string";
}

std::string ArgumentReader::take(std::string_view key) {
  if (failure_) return {};
  std::string head = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: ";
  // An argument value that is no object has no keys at all: every key reads as missing.
  auto it = args_.is_object() ? args_.find(key) : args_.end();
  if (!args_.is_object() || it == args_.end()) {
    failure_ = head + "command " + std::string(command_) + " missing required key " + std::string(key);
    return {};
  }
  if (!it->is_string()) {
    failure_ = head + describe_type_mismatch(*it);
    return {};
  }
  return std::move(it->get_ref<std::string&>());
}

}  // namespace velltax::commands
