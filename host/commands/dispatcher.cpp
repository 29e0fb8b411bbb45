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
#include "commands/reply.h"
#include "commands/request.h"
#include "commands/return_folder_commands.h"
#include "ots/ots_folder.h"
#include "ots/ots_root.h"
#include "ots/solver.h"

namespace velltax::commands {

namespace {

Reply content_response(std::string_view content) {
  return succeeded(JsonRecord(json_text_room(content)).text("content", content));
}

Reply read_template(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("read_template", args);
  std::string ots_root = in.take("otsRoot");
  std::string template_path = in.take("templatePath");
  // Optional: the words of the form's title, which find its template when the name given is not there.
  std::string title_phrase = args.is_object() && args.contains("titlePhrase") ? in.take("titlePhrase") : "";
  if (in.failure()) return *in.failure();

  auto root = ots::resolve_ots_root(ctx, ots_root);
  if (!root) return root.failure();
  if (auto found = ots::find_template(root.value(), template_path, title_phrase)) template_path = *found;
  auto path = ots::safe_join(root.value(), template_path);
  if (!path) return path.failure();
  std::string shown = base::display_path(path.value());
  auto text = base::read_text(path.value(), {"Could not read template ", shown});
  if (!text) return text.failure();
  return content_response(text.value());
}

// "completed" or "set_aside" for a save found cut short; nothing when there was none.
std::optional<std::string> cut_save_name(base::CutSave cut) {
  switch (cut) {
    case base::CutSave::completed:
      return "completed";
    case base::CutSave::set_aside:
      return "set_aside";
    case base::CutSave::none:
      break;
  }
  return std::nullopt;
}

Reply read_text_file(nlohmann::json& args, const ots::AppContext&) {
  ArgumentReader in("read_text_file", args);
  std::string path = in.take("path");
  // Optional: the most the page will take of this file; a larger one is refused with its size.
  size_t max_bytes = base::kMaxTextBytes;
  if (args.is_object() && args.contains("maxBytes")) {
    double most = in.take_number("maxBytes");
    if (!in.failure() && !(most >= 0 && most <= static_cast<double>(base::kMaxTextBytes)))
      in.fail("maxBytes", "expected a number of bytes up to 268435456");
    if (!in.failure()) max_bytes = static_cast<size_t>(most);
  }
  if (in.failure()) return *in.failure();

  std::filesystem::path file = base::expand_home(path);
  // A save of the file cut short (Velltax killed, the power gone) is finished first, so that the
  // stamp is the finished file's and the page can say what became of that save.
  std::filesystem::path kept;
  std::optional<std::string> unfinished = cut_save_name(base::finish_cut_save(file, &kept));
  // Looked at before the read: a change made during the read shows as a change later, never the
  // other way round.
  std::optional<std::string> stamp = base::file_stamp(file);
  auto text = base::read_text(file, {"Could not read file ", path}, max_bytes);
  if (!text) return text.failure();
  JsonRecord record(json_text_room(text.value()) + json_text_room(kept.native()));
  record.text("content", text.value()).optional_text("stamp", stamp);
  // Only when there was one: the usual answer stays as it was.
  if (unfinished) record.text("unfinished_save", *unfinished);
  if (!kept.empty()) record.text("kept_as", base::display_path(kept));
  return succeeded(record);
}

Reply write_text_file(nlohmann::json& args, const ots::AppContext&) {
  ArgumentReader in("write_text_file", args);
  std::string path = in.take("path");
  std::string content = in.take("content");
  // Optional: the stamp of the version the page holds; null or missing saves whatever is there.
  std::optional<std::string> expected;
  if (args.is_object() && args.contains("expectedStamp") && !args["expectedStamp"].is_null())
    expected = in.take("expectedStamp");
  if (in.failure()) return *in.failure();

  std::filesystem::path file = base::expand_home(path);
  if (expected && base::file_stamp(file) != expected) return failed(base::ErrorKind::changed, ots::changed_on_disk(path));
  if (auto saved = base::write_text(file, content, {"Could not write file ", path}); !saved) return saved.failure();
  return succeeded(JsonRecord(json_text_room(path)).text("path", path).optional_text("stamp", base::file_stamp(file)));
}

// New files in one folder, all or none, each only where its name is free (New return).
Reply create_text_files(nlohmann::json& args, const ots::AppContext&) {
  ArgumentReader in("create_text_files", args);
  std::string folder = in.take("folder");
  nlohmann::json list = in.take_any("files");
  if (!in.failure() && !list.is_array()) in.fail("files", describe_type_mismatch(list, "a list"));
  std::vector<base::NewTextFile> files;
  if (!in.failure()) {
    for (auto& item : list) {
      ArgumentReader file("create_text_files", item);
      std::string name = file.take("name");
      std::string content = file.take("content");
      if (file.failure()) return *file.failure();
      files.push_back({std::move(name), std::move(content)});
    }
  }
  if (in.failure()) return *in.failure();

  std::string path = base::expand_home(folder);
  // "/x/" is the folder "/x"; "/" stays.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (auto made = base::create_text_files(path, files, folder); !made) return made.failure();
  return succeeded(JsonRecord().optional_integer("created", static_cast<int32_t>(files.size())));
}

// The stamp of the file at `path` now; null when there is none.
Reply file_stamp(nlohmann::json& args, const ots::AppContext&) {
  ArgumentReader in("file_stamp", args);
  std::string path = in.take("path");
  if (in.failure()) return *in.failure();
  return succeeded(JsonRecord().optional_text("stamp", base::file_stamp(base::expand_home(path))));
}

// The SolverRunResponse record of a run, or its failure.
Reply solver_run_response(base::Result<ots::SolverRun> run) {
  if (!run) return run.failure();
  auto& r = run.value();
  size_t room = json_text_room(r.stdout_text) + json_text_room(r.stderr_text);
  if (r.output_path) room += json_text_room(*r.output_path);
  if (r.output_text) room += json_text_room(*r.output_text);
  if (r.file_stamp) room += json_text_room(*r.file_stamp);
  JsonRecord record(room);
  record.optional_integer("status_code", r.status_code)
      .text("stdout", r.stdout_text)
      .text("stderr", r.stderr_text)
      .optional_text("output_path", r.output_path)
      .optional_text("output_text", r.output_text);
  // Only for a run on a return's file: the other answers stay as they were.
  if (r.file_stamp) record.text("file_stamp", *r.file_stamp);
  return succeeded(record);
}

Reply run_solver(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("run_solver", args);
  std::string ots_root = in.take("otsRoot");
  std::string solver_name = in.take("solverName");
  std::string input_file_name = in.take("inputFileName");
  std::string content = in.take("content");
  if (in.failure()) return *in.failure();

  return solver_run_response(ots::run_solver(ctx, ots_root, solver_name, input_file_name, content));
}

Reply run_solver_on_file(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("run_solver_on_file", args);
  std::string ots_root = in.take("otsRoot");
  std::string solver_name = in.take("solverName");
  std::string path = in.take("path");
  std::string content = in.take("content");
  // Optional: the return's own folder unless the page asks for the OpenTaxSolver folder.
  std::string run_in = args.is_object() && args.contains("runIn") ? in.take("runIn") : "returnFolder";
  auto where = ots::run_folder_named(run_in);
  if (!where) in.fail("runIn", "expected returnFolder or otsFolder");
  // Optional, as for write_text_file: the stamp of the version the page holds.
  std::optional<std::string> expected;
  if (args.is_object() && args.contains("expectedStamp") && !args["expectedStamp"].is_null())
    expected = in.take("expectedStamp");
  if (in.failure()) return *in.failure();

  return solver_run_response(ots::run_solver_on_file(ctx, ots_root, solver_name, path, content, *where, expected));
}

// Whether a run waits for another Velltax computation to finish; the page shows the wait.
Reply run_status(nlohmann::json&, const ots::AppContext& ctx) {
  bool waiting = ctx.runs && ctx.runs->waiting();
  return std::string(waiting ? "{\"waiting\":true}" : "{\"waiting\":false}");
}

Reply stop_solver(nlohmann::json&, const ots::AppContext& ctx) {
  bool stopped = ctx.runs && ctx.runs->stop();
  return std::string(stopped ? "{\"stopped\":true}" : "{\"stopped\":false}");
}

constexpr Command kCommands[] = {
    {"read_template", read_template, RunsOn::window},
    {"read_text_file", read_text_file, RunsOn::worker},
    {"write_text_file", write_text_file, RunsOn::worker},
    {"create_text_files", create_text_files, RunsOn::worker},
    {"file_stamp", file_stamp, RunsOn::window},
    {"run_solver", run_solver, RunsOn::worker},
    {"run_solver_on_file", run_solver_on_file, RunsOn::worker},
    {"stop_solver", stop_solver, RunsOn::window},
    {"run_status", run_status, RunsOn::window},
    {"check_ots_folder", check_ots_folder, RunsOn::window},
    {"find_ots_folders", find_ots_folders, RunsOn::worker},
    {"list_output_files", list_output_files, RunsOn::window},
    {"look_for_files", look_for_files, RunsOn::worker},
    {"list_return_folder", list_return_folder, RunsOn::worker},
    {"fill_pdf_forms", fill_pdf_forms, RunsOn::worker},
    {"pdf_page_count", pdf_page_count, RunsOn::worker},
    {"render_pdf_page", render_pdf_page, RunsOn::worker},
};

}  // namespace

std::optional<std::string> written_file(std::string_view name, const nlohmann::json& args) {
  if (name != "write_text_file" && name != "run_solver_on_file") return std::nullopt;
  if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) return std::nullopt;
  return args["path"].get<std::string>();
}

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

Reply dispatch(std::string_view name, nlohmann::json args, const ots::AppContext& ctx) {
  // The router checks a page's messages before either table; this is for every other caller.
  if (auto named = names_free_of_nul(args); !named) return named.failure();
  const Command* command = find_command(name);
  if (!command) return failed(base::ErrorKind::invalid, "Command " + std::string(name) + " not found");
  return command->run(args, ctx);
}

}  // namespace velltax::commands
