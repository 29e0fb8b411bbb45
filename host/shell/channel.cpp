#include "shell/channel.h"

namespace velltax::shell {

namespace {

// Failure texts quote user input as received; bytes that are not UTF-8 must not make the reply fail.
std::string json_text(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string envelope(const commands::Outcome& outcome) {
  // The result is already compact JSON with its keys in order: it goes in unchanged.
  if (outcome.ok) return "{\"ok\":true,\"result\":" + outcome.text + "}";
  return "{\"ok\":false,\"error\":" + json_text(outcome.text) + "}";
}

std::string answer_message(std::string_view message, const Dispatch& dispatch) {
  nlohmann::json request = nlohmann::json::parse(message, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return envelope({false, std::string(malformed_message)});
  auto command = request.find("command");
  auto args = request.find("args");
  if (command == request.end() || !command->is_string() || args == request.end() || !args->is_object())
    return envelope({false, std::string(malformed_message)});
  return envelope(dispatch(command->get_ref<const std::string&>(), *args));
}

}  // namespace velltax::shell
