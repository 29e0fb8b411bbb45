#pragma once
// The window commands' names, free of GTK so that the tests can set them beside the command table's.
// The window's table (window_commands.cpp) handles exactly these, in this order, or it does not build.
#include <string_view>

namespace velltax::shell {

inline constexpr std::string_view kWindowCommandNames[] = {
    "choose_path",       "set_unsaved_changes", "close_window", "open_in_viewer",
    "keep_working_text", "take_kept_text",      "watch_file",
};

}  // namespace velltax::shell
