#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "commands/dispatcher.h"
#include "shell/window_command_names.h"

namespace velltax::shell {
namespace {

// The router asks the window's table first: a name in both tables would leave the command
// table's handler unreachable, and a name twice among the window's would hide its second handler.
TEST(CommandNames, NoNameIsInBothTablesNorTwiceAmongTheWindowCommands) {
  std::set<std::string_view> window;
  for (std::string_view name : kWindowCommandNames) {
    EXPECT_TRUE(window.insert(name).second) << name << " is twice among the window commands";
    EXPECT_EQ(commands::find_command(name), nullptr) << name << " is in both tables";
  }
  // The page sends this one on every start: an empty or stale list would pass the loop above.
  EXPECT_TRUE(window.contains("set_unsaved_changes"));
}

}  // namespace
}  // namespace velltax::shell
