/*
 * Answers three PDF commands: one fills forms from a return's data, two measure and draw pages.
 * Each reads all its arguments before checking for a failure, passes on a failure from the layer
 * below unchanged, and otherwise writes the result into a JSON record. The two page commands share
 * one lookup of the drawing program and hand on the path both expanded and as the page gave it.
 */
#include "commands/pdf_commands.h"

#include "base/home_path.h"
#include "commands/arguments.h"
#include "commands/reply.h"
#include "ots/ots_root.h"
#include "ots/pdf_filler.h"
#include "pdf/pdf_pages.h"

namespace velltax::commands {

Reply fill_pdf_forms(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("fill_pdf_forms", args);
  std::string ots_root = in.take("otsRoot");
  std::string form_data_name = in.take("formDataName");
  std::string output_path = in.take("outputPath");
  bool whole_dollars = in.take_flag("wholeDollars");
  if (in.failure()) return *in.failure();

  auto root = ots::resolve_ots_root(ctx, ots_root);
  if (!root) return root.failure();
  // ctx.runs is lent as a plain pointer; the context keeps ownership.
  auto fill = ots::fill_pdf_forms(root.value(), form_data_name, output_path, whole_dollars, ctx.runs.get(),
                                    ctx.run_limits);
  if (!fill) return fill.failure();
  nlohmann::ordered_json record;
  record["pdf_path"] = fill.value().pdf_path;
  record["stdout"] = fill.value().stdout_text;
  record["stderr"] = fill.value().stderr_text;
  return succeeded(record);
}

// The drawing program sits in the resource folder; without one, its runs fail as a missing program.
std::filesystem::path drawing_program(const ots::AppContext& ctx) {
  // The callback itself may be unset, and a set one may still return nothing; both cases end in an
  // empty path.
  auto resources = ctx.resource_folder ? ctx.resource_folder() : std::nullopt;
  return resources ? *resources / pdf::kDrawingProgramName : std::filesystem::path();
}

// The reply carries no number: the count is the length of `pages`, whose entries follow the order
// of page_sizes.
Reply pdf_page_count(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("pdf_page_count", args);
  std::string path = in.take("path");
  if (in.failure()) return *in.failure();

  auto sizes = pdf::page_sizes(base::expand_home(path), path, drawing_program(ctx));
  if (!sizes) return sizes.failure();
  nlohmann::ordered_json pages = nlohmann::ordered_json::array();
  for (const auto& s : sizes.value()) pages.push_back({{"width", s.width}, {"height", s.height}});
  nlohmann::ordered_json record;
  record["pages"] = std::move(pages);
  return succeeded(record);
}

Reply render_pdf_page(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("render_pdf_page", args);
  std::string path = in.take("path");
  // Page and scale stay doubles and are handed on as read; no range is applied here.
  double page = in.take_number("page");
  double scale = in.take_number("scale");
  if (in.failure()) return *in.failure();

  auto png = pdf::render_page_png(base::expand_home(path), path, page, scale, drawing_program(ctx));
  if (!png) return png.failure();
  nlohmann::ordered_json record;
  // PNG bytes are not UTF-8 (the first is 0x89), and the reply's writer would replace them with
  // U+FFFD. Base64 keeps them whole at four characters for every three bytes.
  record["png"] = pdf::base64(png.value());
  return succeeded(record);
}

}  // namespace velltax::commands
