#include "commands/dispatcher.h"

#include "base/file_stamp.h"
#include "base/home_path.h"
#include "base/text.h"
#include "base/text_file.h"
#include "commands/arguments.h"
#include "commands/folder_commands.h"
#include "commands/json_text.h"
#include "commands/link_commands.h"
#include "commands/pdf_commands.h"
#include "commands/return_folder_commands.h"
#include "ots/ots_root.h"
#include "ots/solver.h"

namespace velltax::commands {

namespace {

Outcome failed(std::string text) { return {false, std::move(text)}; }

// Every text in a record is valid UTF-8 already; the writer's replacing keeps a stray byte from
// aborting a reply.
Outcome succeeded(JsonRecord& record) { return {true, record.take()}; }

Outcome content_response(std::string_view content) {
  return succeeded(JsonRecord(json_text_room(content)).text("content", content));
}

Outcome read_template(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("read_template", args);
  std::string ots_root = in.take("otsRoot");
  std::string template_path = in.take("templatePath");
  if (in.failure()) return failed(*in.failure());

  auto root = ots::resolve_ots_root(ctx, ots_root);
  if (!root) return failed(root.error());
  auto path = ots::safe_join(root.value(), template_path);
  if (!path) return failed(path.error());
  std::string shown = base::display_path(path.value());
  auto text = base::read_text(path.value(), {"Could not read template ", shown});
  if (!text) return failed(text.error());
  return content_response(text.value());
}

// "completed" or "dropped" for a save found cut short; nothing when there was none.
std::optional<std::string> cut_save_name(base::CutSave cut) {
  switch (cut) {
    case base::CutSave::completed:
      return "completed";
    case base::CutSave::dropped:
      return "dropped";
    case base::CutSave::none:
      break;
  }
  return std::nullopt;
}

Outcome read_text_file(nlohmann::json& args) {
  ArgumentReader in("read_text_file", args);
  std::string path = in.take("path");
  if (in.failure()) return failed(*in.failure());

  std::filesystem::path file = base::expand_home(path);
  // A save of the file cut short (Velltax killed, the power gone) is finished first, so that the
  // stamp is the finished file's and the page can say what became of that save.
  std::optional<std::string> unfinished = cut_save_name(base::finish_cut_save(file));
  // Looked at before the read: a change made during the read shows as a change later, never the
  // other way round.
  std::optional<std::string> stamp = base::file_stamp(file);
  auto text = base::read_text(file, {"Could not read file ", path});
  if (!text) return failed(text.error());
  JsonRecord record(json_text_room(text.value()));
  record.text("content", text.value()).optional_text("stamp", stamp);
  // Only when there was one: the usual answer stays as it was.
  if (unfinished) record.text("unfinished_save", *unfinished);
  return succeeded(record);
}

// The text of a save refused because the file is not the version the page loaded or saved.
std::string changed_on_disk(std::string_view path) {
  return std::string(path) + " was changed by another program since you opened it.";
}

Outcome write_text_file(nlohmann::json& args) {
  ArgumentReader in("write_text_file", args);
  std::string path = in.take("path");
  std::string content = in.take("content");
  // Optional: the stamp of the version the page holds; null or missing saves whatever is there.
  std::optional<std::string> expected;
  if (args.is_object() && args.contains("expectedStamp") && !args["expectedStamp"].is_null())
    expected = in.take("expectedStamp");
  if (in.failure()) return failed(*in.failure());

  std::filesystem::path file = base::expand_home(path);
  if (expected && base::file_stamp(file) != expected) return failed(changed_on_disk(path));
  if (auto failure = base::write_text(file, content, {"Could not write file ", path})) {
    return failed(*failure);
  }
  return succeeded(JsonRecord(json_text_room(path)).text("path", path).optional_text("stamp", base::file_stamp(file)));
}

// The stamp of the file at `path` now; null when there is none.
Outcome file_stamp(nlohmann::json& args) {
  ArgumentReader in("file_stamp", args);
  std::string path = in.take("path");
  if (in.failure()) return failed(*in.failure());
  return succeeded(JsonRecord().optional_text("stamp", base::file_stamp(base::expand_home(path))));
}

// The SolverRunResponse record of a run, or its failure.
Outcome solver_run_response(base::Result<ots::SolverRun> run) {
  if (!run) return failed(run.error());
  auto& r = run.value();
  size_t room = json_text_room(r.stdout_text) + json_text_room(r.stderr_text);
  if (r.output_path) room += json_text_room(*r.output_path);
  if (r.output_text) room += json_text_room(*r.output_text);
  JsonRecord record(room);
  record.optional_integer("status_code", r.status_code)
      .text("stdout", r.stdout_text)
      .text("stderr", r.stderr_text)
      .optional_text("output_path", r.output_path)
      .optional_text("output_text", r.output_text);
  return succeeded(record);
}

Outcome run_solver(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("run_solver", args);
  std::string ots_root = in.take("otsRoot");
  std::string solver_name = in.take("solverName");
  std::string input_file_name = in.take("inputFileName");
  std::string content = in.take("content");
  if (in.failure()) return failed(*in.failure());

  return solver_run_response(ots::run_solver(ctx, ots_root, solver_name, input_file_name, content));
}

Outcome run_solver_on_file(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("run_solver_on_file", args);
  std::string ots_root = in.take("otsRoot");
  std::string solver_name = in.take("solverName");
  std::string path = in.take("path");
  std::string content = in.take("content");
  // Optional: the return's own folder unless the page asks for the OpenTaxSolver folder.
  std::string run_in = args.is_object() && args.contains("runIn") ? in.take("runIn") : "returnFolder";
  auto where = ots::run_folder_named(run_in);
  if (!where) in.fail("runIn", "expected returnFolder or otsFolder");
  if (in.failure()) return failed(*in.failure());

  return solver_run_response(ots::run_solver_on_file(ctx, ots_root, solver_name, path, content, *where));
}

// Whether a run waits for another Velltax computation to finish; the page shows the wait.
Outcome run_status(const ots::AppContext& ctx) {
  bool waiting = ctx.runs && ctx.runs->waiting();
  return {true, waiting ? "{\"waiting\":true}" : "{\"waiting\":false}"};
}

Outcome stop_solver(const ots::AppContext& ctx) {
  bool stopped = ctx.runs && ctx.runs->stop();
  return {true, stopped ? "{\"stopped\":true}" : "{\"stopped\":false}"};
}

// How a name argument is called in the refusal of a NUL in it.
std::string name_label(const std::string& key) {
  static const std::pair<const char*, const char*> labels[] = {
      {"path", "Path"},
      {"inputFileName", "Input file name"},
      {"solverName", "Solver name"},
      {"otsRoot", "OpenTaxSolver folder"},
      {"formDataName", "PDF form data name"},
      {"outputPath", "Output path"},
      {"templatePath", "Template path"},
      {"folder", "Folder"},
  };
  for (const auto& [k, label] : labels) {
    if (key == k) return label;
  }
  return key;
}

// A NUL ends a name early for the system, so the command would act on another file than the one
// named: every name (any string argument but a file's content) holding one is refused.
std::optional<std::string> nul_in_names(const nlohmann::json& value, const std::string& key) {
  if (value.is_string()) {
    if (value.get_ref<const std::string&>().find('\0') == std::string::npos) return std::nullopt;
    return name_label(key) + " must not contain a NUL character.";
  }
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "content") continue;
      if (auto found = nul_in_names(it.value(), it.key())) return found;
    }
  }
  if (value.is_array()) {
    for (const auto& item : value) {
      if (auto found = nul_in_names(item, key)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

bool runs_in_background(std::string_view name) {
  // Commands that start programs or read or write whole documents: the window keeps going
  // meanwhile. A whole file's read or save (up to 256 MiB, flushed to disk) is one of them.
  return name == "run_solver" || name == "run_solver_on_file" || name == "fill_pdf_forms" ||
         name == "read_text_file" || name == "write_text_file" || name == "pdf_page_count" ||
         name == "render_pdf_page" || name == "find_ots_folders" || name == "look_for_files" ||
         name == "list_return_folder";
}

std::optional<std::string> written_file(std::string_view name, const nlohmann::json& args) {
  if (name != "write_text_file" && name != "run_solver_on_file") return std::nullopt;
  if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) return std::nullopt;
  return args["path"].get<std::string>();
}

Outcome dispatch(std::string_view name, nlohmann::json args, const ots::AppContext& ctx) {
  if (auto nul = nul_in_names(args, "")) return failed(*nul);
  if (name == "read_template") return read_template(args, ctx);
  if (name == "read_text_file") return read_text_file(args);
  if (name == "write_text_file") return write_text_file(args);
  if (name == "file_stamp") return file_stamp(args);
  if (name == "run_solver") return run_solver(args, ctx);
  if (name == "run_solver_on_file") return run_solver_on_file(args, ctx);
  if (name == "stop_solver") return stop_solver(ctx);
  if (name == "run_status") return run_status(ctx);
  if (name == "check_ots_folder") return check_ots_folder(args, ctx);
  if (name == "find_ots_folders") return find_ots_folders(args);
  if (name == "list_output_files") return list_output_files(args);
  if (name == "look_for_files") return look_for_files(args, ctx);
  if (name == "list_return_folder") return list_return_folder(args);
  if (name == "fill_pdf_forms") return fill_pdf_forms(args, ctx);
  if (name == "pdf_page_count") return pdf_page_count(args);
  if (name == "render_pdf_page") return render_pdf_page(args, ctx);
  return failed("Command " + std::string(name) + " not found");
}

}  // namespace velltax::commands
