#include "shell/channel.h"

#include "commands/json_text.h"

namespace velltax::shell {

std::string envelope(commands::Reply reply) {
  if (!reply) {
    // Failure texts quote user input as received; bytes that are not UTF-8 must not make the reply fail.
    std::string answer = "{\"ok\":false,\"error\":";
    commands::append_json_text(answer, reply.error());
    answer += ",\"code\":\"";
    answer += base::error_code(reply.kind());
    return answer + "\"}";
  }
  // The result is already compact JSON with its keys in order: it goes in unchanged. The record
  // writer leaves room for these few bytes, so a whole file's text is moved along, not copied.
  static constexpr std::string_view head = "{\"ok\":true,\"result\":";
  std::string& record = reply.value();
  record.insert(0, head);
  record += '}';
  return std::move(record);
}

std::string answer_message(std::string_view message, const Dispatch& dispatch) {
  auto request = commands::read_request(message);
  if (!request) return envelope(malformed());
  return envelope(dispatch(request->command, std::move(request->args)));
}

}  // namespace velltax::shell
