#pragma once
// What a command answers: the compact JSON text of its result record, or its failure (the
// user's sentence with its kind).
#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"
#include "commands/json_text.h"

namespace velltax::commands {

using Reply = base::Result<std::string>;

// A record written key by key. Every text in it is valid UTF-8 already; the writer's replacing
// keeps a stray byte from aborting a reply.
Reply succeeded(JsonRecord& record);

// A record built as a JSON value, written compactly with its keys in the order given; a stray
// byte that is not UTF-8 becomes U+FFFD rather than failing the reply.
Reply succeeded(const nlohmann::ordered_json& record);

inline Reply failed(base::ErrorKind kind, std::string text) { return base::Failure{std::move(text), kind}; }

}  // namespace velltax::commands
