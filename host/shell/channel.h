#pragma once
// The page's command messages and the host's replies, free of GTK.
//
// The page posts the text {"command": <name>, "args": <object>}; the host always answers with
// a text, {"ok":true,"result":<record>} or {"ok":false,"error":<failure text>,"code":<kind>}, so
// that a failure reaches the page as its plain sentence with a stable code to decide on, rather
// than the web view's Error object.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/reply.h"
#include "commands/request.h"

namespace velltax::shell {

// Runs one command; the arguments are handed over to be taken apart (moved out of).
using Dispatch = std::function<commands::Reply(std::string_view name, nlohmann::json&& args)>;

// The envelope text of one reply. A record given as a temporary is wrapped in place.
std::string envelope(commands::Reply reply);

// Reads one message, runs it through `dispatch` and answers with the envelope text.
// A message that is not the envelope fails with a plain text and runs nothing.
// The message fuzzer and the tests drive the channel through this; the window reads the message
// itself, so that it can let go of the text before the command runs, and routes it by the tables.
std::string answer_message(std::string_view message, const Dispatch& dispatch);

// The failure text for a message that is not {"command": <text>, "args": <object>}.
inline constexpr std::string_view malformed_message =
    "Malformed command message: expected a JSON object with a text \"command\" and an object \"args\".";

// The failure text for a message from anything other than the program's own page.
inline constexpr std::string_view refused_origin = "Command refused: the sender is not the Velltax page.";

// The two failures with those texts.
inline base::Failure malformed() { return {std::string(malformed_message), base::ErrorKind::invalid}; }
inline base::Failure refused() { return {std::string(refused_origin), base::ErrorKind::permission_denied}; }

}  // namespace velltax::shell
