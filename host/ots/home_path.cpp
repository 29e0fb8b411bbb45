#include "ots/home_path.h"

#include <cstdlib>

namespace velltax::ots {

std::string expand_home(std::string_view path) {
  if (path != "~" && !path.starts_with("~/")) return std::string(path);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string(path);
  std::string expanded = home;
  // "~/x" with HOME "/home/a/" gives "/home/a/x", not a doubled separator.
  std::string_view rest = path.substr(1);
  if (!rest.empty() && !expanded.empty() && expanded.back() == '/') rest.remove_prefix(1);
  return expanded + std::string(rest);
}

}  // namespace velltax::ots
