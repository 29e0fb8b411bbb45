#include "ots/ots_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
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

// The text without any white space, as the solvers compare titles.
std::string without_space(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') kept += c;
  }
  return kept;
}

// Whether the file's first line holding anything is a "Title:" line that holds `phrase` outside
// comments. Only the file's start is read: a title is its first line.
bool title_holds(const std::filesystem::path& file, const std::string& phrase) {
  std::ifstream in(file, std::ios::binary);
  char start[4096];
  in.read(start, sizeof start);
  std::string_view text(start, static_cast<size_t>(in.gcount()));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (without_space(line).empty()) continue;
    size_t at = line.find_first_not_of(" \t");
    if (line.substr(at).substr(0, 6) != "Title:") return false;
    std::string title;
    bool in_comment = false;
    for (char c : line.substr(at + 6)) {
      if (c == '{') in_comment = true;
      else if (c == '}') in_comment = false;
      else if (!in_comment) title += c;
    }
    return without_space(title).find(without_space(phrase)) != std::string::npos;
  }
  return false;
}

bool names_a_template(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.ends_with(".txt") && lower.find("template") != std::string::npos;
}

}  // namespace

std::optional<std::string> find_template(const std::filesystem::path& root, const std::string& template_path,
                                         const std::string& title_phrase) {
  if (joined_is_regular(root, template_path)) return template_path;
  if (without_space(title_phrase).empty() || has_nul(template_path)) return std::nullopt;
  size_t slash = template_path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : template_path.substr(0, slash + 1);
  auto place = safe_join(root, folder.empty() ? "." : folder);
  if (!place || !names_folder(place.value())) return std::nullopt;
  std::vector<std::string> names = names_or_none(place.value());
  std::sort(names.begin(), names.end());
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // A name that is not UTF-8 could not go back to the page as the same name.
    if (!names_a_template(*name) || !is_valid_utf8(*name)) continue;
    std::filesystem::path file = place.value() / *name;
    if (names_regular_file(file) && title_holds(file, title_phrase)) return folder + *name;
  }
  return std::nullopt;
}

FolderCheck check_ots_folder(const std::filesystem::path& root, const std::vector<FormPlaces>& forms) {
  FolderCheck check;
  check.has_templates = names_folder(root / "tax_form_files");
  check.has_bin = names_folder(root / "bin");
  for (const auto& form : forms) {
    bool solver = joined_is_regular(root, "bin/linux/" + form.solver_name) ||
                  joined_is_regular(root, "bin/" + form.solver_name);
    bool ready = solver && find_template(root, form.template_path, form.title_phrase).has_value();
    check.ready.push_back(ready);
    if (ready) ++check.forms_ready;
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
