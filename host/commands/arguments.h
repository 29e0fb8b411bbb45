#pragma once
// Reading one command's string arguments in table order, with the channel's exact failure texts.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velltax::commands {

// How the JSON reader names a value that is not the string it expected,
// e.g. "invalid type: integer `5`, expected a string".
std::string describe_type_mismatch(const nlohmann::json& value, std::string_view expected = "a string");

// Reads the string at `key`, or leaves `failure` holding the "invalid args ..." text (an invalid request).
// Once a failure is set, later reads do nothing: only the first failing key is reported.
// A string taken is moved out of `args` (a file's whole text is not copied): take each key once.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, nlohmann::json& args) : command_(command), args_(args) {}

  std::string take(std::string_view key);
  // The same for a flag and a number.
  bool take_flag(std::string_view key);
  double take_number(std::string_view key);
  // A value of any type, moved out; null when the key is missing (then the failure is set).
  nlohmann::json take_any(std::string_view key);
  // Sets the failure for `key` with the reader's own description, unless one is set already.
  void fail(std::string_view key, std::string_view reason);
  const std::optional<base::Failure>& failure() const { return failure_; }

 private:
  // The value at `key` when it is there and `accept` holds for it; otherwise sets the failure.
  nlohmann::json* find(std::string_view key, bool (*accept)(const nlohmann::json&), std::string_view expected);

  std::string_view command_;
  nlohmann::json& args_;
  std::optional<base::Failure> failure_;
};

}  // namespace velltax::commands
