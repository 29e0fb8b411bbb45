#include "ots/ots_root.h"

#include <sys/stat.h>

#include <string>

#include "base/home_path.h"
#include "base/text.h"

namespace velltax::ots {

using base::ErrorKind;
using base::Failure;
using base::Result;
using base::expand_home;
using base::trim_white_space;

namespace {

constexpr std::string_view kShippedCopy = "vendor/opentaxsolver/2025";

std::filesystem::path join(const std::filesystem::path& root, std::string_view relative) {
  std::string joined = root.native();
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += relative;
  return joined;
}

}  // namespace

bool has_status(const std::filesystem::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

Result<std::filesystem::path> resolve_ots_root(const AppContext& ctx, std::string_view ots_root) {
  std::string t = trim_white_space(ots_root);
  if (!t.empty() && t != kBundledMarker) {
    // A NUL would cut the path short for the system; such a path names nothing.
    std::string folder = expand_home(t);
    if (folder.find('\0') == std::string::npos && has_status(folder)) return std::filesystem::path(folder);
    return Failure{"OpenTaxSolver folder does not exist: " + t, ErrorKind::not_found};
  }
  if (ctx.resource_folder) {
    if (auto r = ctx.resource_folder()) {
      for (auto candidate : {join(*r, kShippedCopy), join(*r, "_up_/" + std::string(kShippedCopy))}) {
        if (has_status(candidate)) return candidate;
      }
    }
  }
  std::filesystem::path host = ctx.host_source_dir;
  // A trailing separator does not make a folder of its own.
  if (host.has_relative_path() && !host.has_filename()) host = host.parent_path();
  if (!host.has_relative_path()) return Failure{"Could not resolve project directory."};
  std::filesystem::path project_root = host.parent_path();
  std::filesystem::path candidate = join(project_root, kShippedCopy);
  if (has_status(candidate)) return candidate;
  return Failure{"Bundled OpenTaxSolver files were not found.", ErrorKind::not_found};
}

Result<std::filesystem::path> safe_join(const std::filesystem::path& root, std::string_view relative) {
  if (!relative.empty() && relative.front() == '/') {
    return Failure{"Expected a relative path inside the OpenTaxSolver folder.", ErrorKind::invalid};
  }
  std::string joined;
  size_t pos = 0;
  while (pos <= relative.size()) {
    size_t slash = relative.find('/', pos);
    if (slash == std::string_view::npos) slash = relative.size();
    std::string_view part = relative.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return Failure{"Path cannot leave the OpenTaxSolver folder.", ErrorKind::invalid};
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return Failure{"Path cannot be empty.", ErrorKind::invalid};
  return join(root, joined);
}

}  // namespace velltax::ots
