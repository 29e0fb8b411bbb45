#pragma once
// Where the web view keeps its per-user data.
#include <string>
#include <string_view>

namespace velltax::shell {

// The per-user folder of the web view's data: the user data folder joined with the identifier.
std::string data_folder(std::string_view user_data_dir, std::string_view identifier);

}  // namespace velltax::shell
