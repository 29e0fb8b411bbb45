#include "ots/linked_files.h"

#include "base/file_kind.h"
#include "base/home_path.h"
#include "base/text.h"

namespace velltax::ots {

namespace {

FileLook look(const std::filesystem::path& path) {
  // A NUL would cut the name short for the system, which would then look at another file.
  bool nul = path.native().find('\0') != std::string::npos;
  return {base::display_path(path), !nul && base::names_regular_file(path)};
}

std::filesystem::path absolute_or_same(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path a = p.is_absolute() ? p : std::filesystem::absolute(p, ec);
  return ec ? p : a;
}

}  // namespace

std::optional<RunFolder> run_folder_named(std::string_view name) {
  if (name == "returnFolder") return RunFolder::return_folder;
  if (name == "otsFolder") return RunFolder::ots_folder;
  return std::nullopt;
}

std::filesystem::path ots_working_folder(const std::filesystem::path& root) {
  std::string folder = absolute_or_same(root).native();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

FileLook look_from_folder(const std::filesystem::path& folder, std::string_view name) {
  if (name.starts_with('/')) return look(std::filesystem::path(name));
  std::string joined = folder.native();
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return look(joined);
}

FileLook look_at(std::string_view path) { return look(absolute_or_same(base::expand_home(path))); }

}  // namespace velltax::ots
