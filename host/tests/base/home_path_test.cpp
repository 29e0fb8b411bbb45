/*
 * Checks when expand_home replaces a leading tilde with HOME and when it returns the path
 * unchanged.
 */
#include "base/home_path.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace velltax::base {
namespace {

using testing::ScopedEnv;
using Env = std::optional<std::string>;

TEST(ExpandHome, ALeadingTildeSlashOrALoneTildeNamesTheHomeFolder) {
  // A home ending in a slash gives no double one: "/" with "~/x" is "/x". With HOME unset or empty
  // the tilde stays, and "~ann/x" is not looked up as a user.
  const std::tuple<Env, std::string, std::string> cases[] = {
      {"/home/ann", "~/returns/us.txt", "/home/ann/returns/us.txt"},
      {"/home/ann", "~", "/home/ann"},
      {"/home/ann/", "~/x", "/home/ann/x"},
      {"/", "~/x", "/x"},
      {"/home/ann", "~ann/x", "~ann/x"},
      {"/home/ann", "a/~/x", "a/~/x"},
      {"/home/ann", " ~/x", " ~/x"},
      {"/home/ann", "~x", "~x"},
      {"/home/ann", "", ""},
      {std::nullopt, "~/x", "~/x"},
      {"", "~/x", "~/x"},
  };
  for (const auto& [home, path, expected] : cases) {
    ScopedEnv env("HOME", home);
    EXPECT_EQ(expand_home(path), expected) << path;
  }
}

}  // namespace
}  // namespace velltax::base
