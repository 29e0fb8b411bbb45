/*
 * Tells which files exist, without opening a solver run. The arguments are read first, with
 * failures gathered in the ArgumentReader and checked once before the root folder is resolved.
 * Each path is then looked at as given and each name from the working folder, and both result
 * lists keep the order of the request.
 */
#include "commands/link_commands.h"

#include "base/text.h"
#include "commands/arguments.h"
#include "commands/reply.h"
#include "ots/linked_files.h"
#include "ots/ots_root.h"

namespace velltax::commands {

namespace {

// A list of strings, read as the string arguments are.
std::vector<std::string> read_strings(ArgumentReader& in, std::string_view key, nlohmann::json value) {
  std::vector<std::string> strings;
  // An earlier failure stands: the value taken after it is not judged, so it cannot add a second
  // complaint.
  if (in.failure()) return strings;
  if (!value.is_array()) {
    in.fail(key, describe_type_mismatch(value, "a sequence"));
    return strings;
  }
  for (auto& item : value) {
    if (!item.is_string()) {
      in.fail(key, describe_type_mismatch(item));
      // An empty list is also a valid argument, so the caller can tell this case only by
      // in.failure().
      return {};
    }
    // `value` is this function's own, so its texts can be moved out instead of copied.
    strings.push_back(std::move(item.get_ref<std::string&>()));
  }
  return strings;
}

nlohmann::ordered_json looks_json(const std::vector<ots::FileLook>& looks) {
  // Made an array explicitly: with no looks the reply then holds [] rather than null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& look : looks) {
    nlohmann::ordered_json item;
    item["path"] = look.path;
    item["found"] = look.found;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

Reply look_for_files(nlohmann::json& args, const ots::AppContext& ctx) {
  ArgumentReader in("look_for_files", args);
  std::string ots_root = in.take("otsRoot");
  nlohmann::json paths_arg = in.take_any("paths");
  std::vector<std::string> paths = read_strings(in, "paths", std::move(paths_arg));
  nlohmann::json names_arg = in.take_any("inOtsFolder");
  std::vector<std::string> names = read_strings(in, "inOtsFolder", std::move(names_arg));
  if (in.failure()) return *in.failure();

  auto root = ots::resolve_ots_root(ctx, ots_root);
  if (!root) return root.failure();
  std::filesystem::path folder = ots::ots_working_folder(root.value());
  std::vector<ots::FileLook> at_paths, in_folder;
  for (const auto& path : paths) at_paths.push_back(ots::look_at(path));
  for (const auto& name : names) in_folder.push_back(ots::look_from_folder(folder, name));
  nlohmann::ordered_json record;
  record["ots_folder"] = base::display_path(folder);
  record["paths"] = looks_json(at_paths);
  record["in_ots_folder"] = looks_json(in_folder);
  return succeeded(record);
}

}  // namespace velltax::commands
