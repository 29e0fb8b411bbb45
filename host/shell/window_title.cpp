#include "shell/window_title.h"

namespace velltax::shell {

std::string window_title(std::string_view product, std::string_view file_name, bool unsaved) {
  std::string title = unsaved ? "\u2022 " : "";
  // A name the page sends is one line; anything after a line break would not show in a title bar.
  file_name = file_name.substr(0, file_name.find_first_of("\r\n"));
  if (!file_name.empty()) title.append(file_name).append(" \u2014 ");
  title.append(product);
  return title;
}

}  // namespace velltax::shell
