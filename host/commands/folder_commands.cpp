#include "commands/folder_commands.h"

#include <cstdlib>

#include "base/home_path.h"
#include "base/text.h"
#include "commands/arguments.h"
#include "commands/reply.h"
#include "ots/ots_root.h"
#include "ots/ots_folder.h"

namespace velltax::commands {

namespace {

// How long the search for the user's copies may take in all.
constexpr std::chrono::seconds kFindBudget{1};

// The forms list: [{templatePath, solverName}, ...], read as the string arguments are.
std::vector<ots::FormPlaces> read_forms(ArgumentReader& in, const nlohmann::json& forms) {
  std::vector<ots::FormPlaces> places;
  if (in.failure()) return places;
  if (!forms.is_array()) {
    in.fail("forms", describe_type_mismatch(forms, "a sequence"));
    return places;
  }
  for (const auto& form : forms) {
    if (!form.is_object()) {
      in.fail("forms", describe_type_mismatch(form, "a map with templatePath and solverName"));
      return {};
    }
    ots::FormPlaces p;
    for (auto [key, into] : {std::pair{"templatePath", &p.template_path}, std::pair{"solverName", &p.solver_name}}) {
      auto it = form.find(key);
      if (it == form.end()) {
        in.fail("forms", std::string("missing field `") + key + "`");
        return {};
      }
      if (!it->is_string()) {
        in.fail("forms", describe_type_mismatch(*it));
        return {};
      }
      *into = it->get<std::string>();
    }
    // Optional: the words that find the form's template by its title when its name is not there.
    if (auto phrase = form.find("titlePhrase"); phrase != form.end()) {
      if (!phrase->is_string()) {
        in.fail("forms", describe_type_mismatch(*phrase));
        return {};
      }
      p.title_phrase = phrase->get<std::string>();
    }
    places.push_back(std::move(p));
  }
  return places;
}

}  // namespace

Reply check_ots_folder(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("check_ots_folder", args);
  std::string ots_root = in.take("otsRoot");
  nlohmann::json forms_arg = in.take_any("forms");
  std::vector<ots::FormPlaces> forms = read_forms(in, forms_arg);
  if (in.failure()) return *in.failure();

  auto root = ots::resolve_ots_root(ctx, ots_root);
  if (!root) return root.failure();
  ots::FolderCheck check = ots::check_ots_folder(root.value(), forms);
  nlohmann::ordered_json record;
  record["path"] = base::display_path(root.value());
  record["has_templates"] = check.has_templates;
  record["has_bin"] = check.has_bin;
  record["forms_ready"] = check.forms_ready;
  record["ready"] = check.ready;
  return succeeded(record);
}

Reply find_ots_folders(nlohmann::json&, const ots::AppContext&) {
  const char* home = std::getenv("HOME");
  auto deadline = std::chrono::steady_clock::now() + kFindBudget;
  auto paths = ots::find_ots_folders(ots::usual_ots_places(home ? home : ""), deadline);
  nlohmann::ordered_json record;
  record["paths"] = paths;
  return succeeded(record);
}

Reply list_output_files(nlohmann::json& args, const ots::AppContext&) {
  ArgumentReader in("list_output_files", args);
  std::string folder = in.take("folder");
  if (in.failure()) return *in.failure();

  auto names = ots::list_output_files(base::expand_home(folder));
  if (!names) return failed(names.kind(), "Could not list folder " + folder + ": " + names.error());
  nlohmann::ordered_json record;
  record["names"] = names.value();
  return succeeded(record);
}

}  // namespace velltax::commands
