#include "shell/window_title.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velltax::shell {
namespace {

TEST(WindowTitle, NamesTheFileAndMarksUnsavedChanges) {
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"", false, "Velltax"},
      {"", true, "\u2022 Velltax"},
      {"my 1040.txt", false, "my 1040.txt \u2014 Velltax"},
      {"my 1040.txt", true, "\u2022 my 1040.txt \u2014 Velltax"},
      {"two\nlines.txt", false, "two \u2014 Velltax"},
  };
  for (const auto& [name, unsaved, title] : cases) EXPECT_EQ(window_title("Velltax", name, unsaved), title) << name;
}

}  // namespace
}  // namespace velltax::shell
