#pragma once
// Where the web view keeps its per-user data, and keeping that data the user's alone.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velltax::shell {

// The per-user folder of the web view's data: the user data folder joined with the identifier.
std::string data_folder(std::string_view user_data_dir, std::string_view identifier);

// Makes `folder` (with any missing parents) readable by its owner alone: created 0700 when
// missing; every folder inside it that the user owns loses its group and other bits (0700), and
// every file its group and other bits (0600 for a file the web view wrote). Links inside are
// neither followed nor changed; `folder` itself may be a link to a folder the user owns. Fails with
// the one-line reason the folder itself could not be made private; a file inside that cannot be
// changed is left as it is.
base::Result<void> make_private(const std::filesystem::path& folder);

}  // namespace velltax::shell
