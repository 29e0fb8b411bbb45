#include "commands/dispatcher.h"

#include "commands/arguments.h"
#include "ots/ots_root.h"
#include "ots/solver.h"
#include "ots/text.h"
#include "ots/text_file.h"

namespace velltax::commands {

namespace {

using Record = nlohmann::ordered_json;

Outcome failed(std::string text) { return {false, std::move(text)}; }

Outcome succeeded(const Record& record) {
  // Every text in a record is valid UTF-8 already; replacing keeps a stray byte from aborting a reply.
  return {true, record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Record optional_text(const std::optional<std::string>& text) { return text ? Record(*text) : Record(nullptr); }

Outcome read_template(const nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("read_template", args);
  std::string ots_root = in.take("otsRoot");
  std::string template_path = in.take("templatePath");
  if (in.failure()) return failed(*in.failure());

  auto root = ots::resolve_ots_root(ctx, ots_root);
  if (!root) return failed(root.error());
  auto path = ots::safe_join(root.value(), template_path);
  if (!path) return failed(path.error());
  auto text = ots::read_text(path.value());
  if (!text) return failed("Could not read template " + ots::display_path(path.value()) + ": " + text.error());
  return succeeded(Record{{"content", std::move(text.value())}});
}

Outcome read_text_file(const nlohmann::json& args) {
  ArgumentReader in("read_text_file", args);
  std::string path = in.take("path");
  if (in.failure()) return failed(*in.failure());

  auto text = ots::read_text(path);
  if (!text) return failed("Could not read file " + path + ": " + text.error());
  return succeeded(Record{{"content", std::move(text.value())}});
}

Outcome write_text_file(const nlohmann::json& args) {
  ArgumentReader in("write_text_file", args);
  std::string path = in.take("path");
  std::string content = in.take("content");
  if (in.failure()) return failed(*in.failure());

  if (auto reason = ots::write_text(path, content)) return failed("Could not write file " + path + ": " + *reason);
  return succeeded(Record{{"path", path}});
}

Outcome run_solver(const nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("run_solver", args);
  std::string ots_root = in.take("otsRoot");
  std::string solver_name = in.take("solverName");
  std::string input_file_name = in.take("inputFileName");
  std::string content = in.take("content");
  if (in.failure()) return failed(*in.failure());

  auto run = ots::run_solver(ctx, ots_root, solver_name, input_file_name, content);
  if (!run) return failed(run.error());
  auto& r = run.value();
  Record record;
  record["status_code"] = r.status_code ? Record(*r.status_code) : Record(nullptr);
  record["stdout"] = std::move(r.stdout_text);
  record["stderr"] = std::move(r.stderr_text);
  record["output_path"] = optional_text(r.output_path);
  record["output_text"] = optional_text(r.output_text);
  return succeeded(record);
}

}  // namespace

Outcome dispatch(std::string_view name, const nlohmann::json& args, const ots::AppContext& ctx) {
  if (name == "read_template") return read_template(args, ctx);
  if (name == "read_text_file") return read_text_file(args);
  if (name == "write_text_file") return write_text_file(args);
  if (name == "run_solver") return run_solver(args, ctx);
  return failed("Command " + std::string(name) + " not found");
}

}  // namespace velltax::commands
