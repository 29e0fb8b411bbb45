#include "commands/dispatcher.h"

#include "commands/arguments.h"

namespace velltax::commands {

namespace {

Outcome failed(std::string text) { return {false, std::move(text)}; }

Outcome not_ready(std::string_view name) {
  return failed("Command " + std::string(name) + " is not available yet.");
}

}  // namespace

Outcome dispatch(std::string_view name, const nlohmann::json& args, const ots::AppContext& ctx) {
  (void)ctx;
  if (name == "read_template") {
    ArgumentReader in(name, args);
    in.take("otsRoot");
    in.take("templatePath");
    if (in.failure()) return failed(*in.failure());
    return not_ready(name);
  }
  if (name == "read_text_file") {
    ArgumentReader in(name, args);
    in.take("path");
    if (in.failure()) return failed(*in.failure());
    return not_ready(name);
  }
  if (name == "write_text_file") {
    ArgumentReader in(name, args);
    in.take("path");
    in.take("content");
    if (in.failure()) return failed(*in.failure());
    return not_ready(name);
  }
  if (name == "run_solver") {
    ArgumentReader in(name, args);
    in.take("otsRoot");
    in.take("solverName");
    in.take("inputFileName");
    in.take("content");
    if (in.failure()) return failed(*in.failure());
    return not_ready(name);
  }
  return failed("Command " + std::string(name) + " not found");
}

}  // namespace velltax::commands
