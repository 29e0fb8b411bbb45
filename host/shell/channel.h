#pragma once
// The page's command messages and the host's replies, free of GTK.
//
// The page posts the text {"command": <name>, "args": <object>}; the host always answers with
// a text, {"ok":true,"result":<record>} or {"ok":false,"error":<failure text>}, so that a failure
// reaches the page as a plain string rather than the web view's Error object.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"

namespace velltax::shell {

using Dispatch = std::function<commands::Outcome(std::string_view name, const nlohmann::json& args)>;

// The reply envelope for one outcome.
std::string envelope(const commands::Outcome& outcome);

// Reads one message, runs it through `dispatch` and answers with the envelope text.
// A message that is not the envelope fails with a plain text and runs nothing.
std::string answer_message(std::string_view message, const Dispatch& dispatch);

// The failure text for a message that is not {"command": <text>, "args": <object>}.
inline constexpr std::string_view malformed_message =
    "Malformed command message: expected a JSON object with a text \"command\" and an object \"args\".";

// The failure text for a message from anything other than the program's own page.
inline constexpr std::string_view refused_origin = "Command refused: the sender is not the Velltax page.";

}  // namespace velltax::shell
