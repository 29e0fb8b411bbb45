#include "shell/data_folder.h"

namespace velltax::shell {

std::string data_folder(std::string_view user_data_dir, std::string_view identifier) {
  std::string folder(user_data_dir);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + std::string(identifier);
}

}  // namespace velltax::shell
