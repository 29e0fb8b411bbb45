#include "shell/channel.h"

#include "commands/json_text.h"

namespace velltax::shell {

std::string envelope(commands::Outcome outcome) {
  if (!outcome.ok) {
    // Failure texts quote user input as received; bytes that are not UTF-8 must not make the reply fail.
    std::string reply = "{\"ok\":false,\"error\":";
    commands::append_json_text(reply, outcome.text);
    return reply + "}";
  }
  // The result is already compact JSON with its keys in order: it goes in unchanged. The record
  // writer leaves room for these few bytes, so a whole file's text is moved along, not copied.
  static constexpr std::string_view head = "{\"ok\":true,\"result\":";
  outcome.text.insert(0, head);
  outcome.text += '}';
  return std::move(outcome.text);
}

std::string answer_request(std::optional<commands::Request> request, const Dispatch& dispatch) {
  if (!request) return envelope({false, std::string(malformed_message)});
  return envelope(dispatch(request->command, std::move(request->args)));
}

std::string answer_message(std::string_view message, const Dispatch& dispatch) {
  return answer_request(commands::read_request(message), dispatch);
}

}  // namespace velltax::shell
