#include "ots/ots_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>

#include "base/file_kind.h"
#include "base/text.h"
#include "ots/ots_root.h"
#include "ots/solver.h"

namespace velltax::ots {

using base::Failure;
using base::names_folder;
using base::names_regular_file;
using base::Result;
using base::is_valid_utf8;
using base::os_reason;

namespace {

constexpr std::string_view kFolderPrefix = "OpenTaxSolver2025";

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

bool joined_is_regular(const std::filesystem::path& root, const std::string& relative) {
  if (has_nul(relative)) return false;
  auto p = safe_join(root, relative);
  return p && names_regular_file(p.value());
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The names in `folder` but "." and "..". A failure tells the system's reason alone.
Result<std::vector<std::string>> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  Dir dir(::opendir(folder.c_str()));
  if (!dir) return base::os_failure("", errno);
  while (true) {
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return base::os_failure("", errno);
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

// The names in `folder`, or none when it cannot be listed: a search goes on past such folders.
std::vector<std::string> names_or_none(const std::filesystem::path& folder) {
  auto names = names_in(folder);
  return names ? std::move(names.value()) : std::vector<std::string>{};
}

}  // namespace

FolderCheck check_ots_folder(const std::filesystem::path& root, const std::vector<FormPlaces>& forms) {
  FolderCheck check;
  check.has_templates = names_folder(root / "tax_form_files");
  check.has_bin = names_folder(root / "bin");
  for (const auto& form : forms) {
    bool solver = joined_is_regular(root, "bin/linux/" + form.solver_name) ||
                  joined_is_regular(root, "bin/" + form.solver_name);
    if (solver && joined_is_regular(root, form.template_path)) ++check.forms_ready;
  }
  return check;
}

std::vector<std::filesystem::path> usual_ots_places(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> places;
  if (!home.empty()) {
    places.push_back(home);
    places.push_back(home / "Downloads");
    places.push_back(home / "Desktop");
  }
  places.emplace_back("/opt");
  places.emplace_back("/usr/local");
  return places;
}

std::vector<std::string> find_ots_folders(const std::vector<std::filesystem::path>& places,
                                          std::chrono::steady_clock::time_point deadline,
                                          const std::function<std::chrono::steady_clock::time_point()>& now) {
  std::set<std::string> found;
  auto consider = [&](const std::filesystem::path& folder, const std::string& name) {
    // A path that is not UTF-8 could not come back from the page as the same path.
    if (name.starts_with(kFolderPrefix) && is_valid_utf8(folder.native()) && names_folder(folder / "tax_form_files"))
      found.insert(folder.native());
  };
  // Each folder listed costs one look at the clock: a slow disk or a huge folder ends the search.
  for (const auto& place : places) {
    if (now() >= deadline) break;
    std::vector<std::string> children = names_or_none(place);
    for (const auto& child : children) {
      std::filesystem::path level1 = place / child;
      if (!names_folder(level1)) continue;
      consider(level1, child);
      // Hidden folders (caches, settings) are not where people unpack a download.
      if (child.starts_with('.')) continue;
      if (now() >= deadline) break;
      for (const auto& grandchild : names_or_none(level1)) {
        if (grandchild.starts_with(kFolderPrefix)) consider(level1 / grandchild, grandchild);
      }
    }
  }
  return {found.begin(), found.end()};
}

Result<std::vector<std::string>> list_output_files(const std::filesystem::path& folder) {
  if (has_nul(folder.native())) return base::os_failure("", EINVAL);
  auto names = names_in(folder);
  if (!names) return names.failure();
  std::vector<std::string> outputs;
  for (auto& name : names.value()) {
    // A name that is not UTF-8 could not come back from the page as the same name.
    if (name.ends_with(kOutputFileSuffix) && is_valid_utf8(name) && names_regular_file(folder / name)) outputs.push_back(name);
  }
  std::sort(outputs.begin(), outputs.end());
  return outputs;
}

}  // namespace velltax::ots
