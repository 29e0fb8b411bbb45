#include "commands/arguments.h"

namespace velltax::commands {

std::string describe_type_mismatch(const nlohmann::json& value, std::string_view expected) {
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
  return "invalid type: " + kind + ", expected " + std::string(expected);
}

void ArgumentReader::fail(std::string_view key, std::string_view reason) {
  if (failure_) return;
  failure_ = base::Failure{
      "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + std::string(reason),
      base::ErrorKind::invalid};
}

nlohmann::json* ArgumentReader::find(std::string_view key, bool (*accept)(const nlohmann::json&),
                                     std::string_view expected) {
  if (failure_) return nullptr;
  // An argument value that is no object has no keys at all: every key reads as missing.
  auto it = args_.is_object() ? args_.find(key) : args_.end();
  if (!args_.is_object() || it == args_.end()) {
    fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
    return nullptr;
  }
  if (!accept(*it)) {
    fail(key, describe_type_mismatch(*it, expected));
    return nullptr;
  }
  return &*it;
}

std::string ArgumentReader::take(std::string_view key) {
  auto* v = find(key, [](const nlohmann::json& j) { return j.is_string(); }, "a string");
  return v ? std::move(v->get_ref<std::string&>()) : std::string();
}

bool ArgumentReader::take_flag(std::string_view key) {
  auto* v = find(key, [](const nlohmann::json& j) { return j.is_boolean(); }, "a boolean");
  return v && v->get<bool>();
}

double ArgumentReader::take_number(std::string_view key) {
  auto* v = find(key, [](const nlohmann::json& j) { return j.is_number(); }, "a number");
  return v ? v->get<double>() : 0;
}

nlohmann::json ArgumentReader::take_any(std::string_view key) {
  auto* v = find(key, [](const nlohmann::json&) { return true; }, "");
  return v ? std::move(*v) : nlohmann::json();
}

}  // namespace velltax::commands
