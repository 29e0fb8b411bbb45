#pragma once
// The federal return a state form reads: the file named on its federal-return line, opened as a
// solver opens it (relative to the folder it runs in, or absolute).
#include <optional>
#include <string>
#include <string_view>

namespace velltax::standin {

// The name on the text's federal-return line (FederalReturn:, FedReturn, FileName, FileName1040,
// Form1040FileName, with or without ":"): the rest of the line up to a comment for a key with ":",
// the first word for one without. Nothing when the text has no such line or it names nothing.
std::optional<std::string> federal_return_name(std::string_view text);

// "Could not open Federal return '{name}'"
std::string federal_return_error(std::string_view name);

}  // namespace velltax::standin
