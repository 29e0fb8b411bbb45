#pragma once
// The one home-folder rule for the paths the page sends: "~" and a leading "~/" name $HOME.
#include <string>
#include <string_view>

namespace velltax::base {

// `path` with a leading "~/" (or the whole "~") replaced by $HOME. Anything else, "~user/"
// included, and any path while HOME is unset or empty, comes back unchanged.
std::string expand_home(std::string_view path);

}  // namespace velltax::base
