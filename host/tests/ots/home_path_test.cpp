/*
 * Checks how a leading tilde is replaced by the value of HOME, and which texts must come back
 * unchanged.
 */
#include "ots/home_path.h"

#include <gtest/gtest.h>

#include "ots/test_support.h"

namespace velltax::ots {
namespace {

// The tilde must be the whole first part of the path, so "~~/x" stays. A HOME that ends in a slash
// must not yield two.
TEST(ExpandHome, OnlyALeadingTildeAloneOrBeforeASeparatorIsTheHomeFolder) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"/home/a", "~/returns/my1040.txt", "/home/a/returns/my1040.txt"},
      {"/home/a", "~", "/home/a"},
      {"/home/a", "~/", "/home/a/"},
      {"/home/a/", "~/x", "/home/a/x"},  // no doubled separator
      {"/", "~/x", "/x"},
      {"/home/a", "~user/x", "~user/x"},  // another user's home is not looked up
      {"/home/a", "a/~/x", "a/~/x"},
      {"/home/a", " ~/x", " ~/x"},  // texts are taken as received
      {"/home/a", "~~/x", "~~/x"},
      {"/home/a", "", ""},
      {"/home/a", "/abs/~", "/abs/~"},
  };
  for (const auto& [home, path, expanded] : cases) {
    testing::ScopedEnv env("HOME", home);
    EXPECT_EQ(expand_home(path), expanded) << path << " with HOME " << home;
  }
}

TEST(ExpandHome, WithoutAHomeFolderTheTildeStays) {
  // HOME without a value and an empty HOME count alike; putting in the empty text would turn "~/x"
  // into "/x", a path at the root.
  for (std::optional<std::string> home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    testing::ScopedEnv env("HOME", home);
    EXPECT_EQ(expand_home("~/x"), "~/x");
    EXPECT_EQ(expand_home("~"), "~");
  }
}

}  // namespace
}  // namespace velltax::ots
