#pragma once
// The home folder in paths the user types: "~" and a leading "~/" mean $HOME.
#include <string>
#include <string_view>

namespace velltax::ots {

// `path` with a leading "~/" (or the whole text "~") replaced by $HOME; any other text, and every
// text while $HOME is unset or empty, unchanged. "~user" forms are not expanded.
std::string expand_home(std::string_view path);

}  // namespace velltax::ots
