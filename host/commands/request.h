#pragma once
// Reading the page's command message, {"command": <text>, "args": <object>}.
//
// Messages are read by nlohmann's parser, with one shortcut: a message whose values are all
// texts, or objects of texts (what the page sends), is read by a small reader of its own that
// decodes each text once, straight into the string the command then takes. A 64 MiB `content`
// thus costs one copy and one quick pass, where a general parser is many times slower. Every
// other message, and any one the shortcut has a doubt about, goes to nlohmann's parser, so the
// outcome is the same either way.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velltax::commands {

struct Request {
  std::string command;
  nlohmann::json args;  // always an object
};

// The request in `message`, or nothing when it is not such a message.
std::optional<Request> read_request(std::string_view message);

// A NUL ends a name early for the system, so a command would act on another file than the one
// named: the arguments of every command, of the command table and the window's alike, are refused
// when any name in them (any text but a file's text, `content` or `text`) holds one, with
// "{what} must not contain a NUL character.".
base::Result<void> names_free_of_nul(const nlohmann::json& args);

// The shortcut alone: nothing when it leaves the message to the general parser.
std::optional<nlohmann::json> read_plain_message(std::string_view message);

}  // namespace velltax::commands
