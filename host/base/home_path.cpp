#include "base/home_path.h"

#include <cstdlib>

namespace velltax::base {

std::string expand_home(std::string_view path) {
  if (path != "~" && !path.starts_with("~/")) return std::string(path);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string(path);
  std::string expanded = home;
  // "~/" on a home of "/" gives "/x", not "//x".
  if (path.size() > 1 && expanded.ends_with('/')) expanded.pop_back();
  expanded += path.substr(1);
  return expanded;
}

}  // namespace velltax::base
