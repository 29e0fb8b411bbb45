#pragma once
// The window's title: the open file's name, a mark while changes are unsaved, then the product.
#include <string>
#include <string_view>

namespace velltax::shell {

// "• my1040.txt — Velltax"; without a file name "• Velltax". The title always ends with the
// product name, which is what window lists and the tests' close helper look for.
std::string window_title(std::string_view product, std::string_view file_name, bool unsaved);

}  // namespace velltax::shell
