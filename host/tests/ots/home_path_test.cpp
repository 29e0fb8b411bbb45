#include "ots/home_path.h"

#include <gtest/gtest.h>

#include "ots/ots_root.h"
#include "ots/test_support.h"

namespace velltax::ots {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using Env = std::optional<std::string>;

TEST(ExpandHome, ALeadingTildeSlashOrALoneTildeNamesTheHomeFolder) {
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

TEST(ExpandHome, AppliesToTheOpenTaxSolverFolderWhoseFailureQuotesItAsReceived) {
  TempDir dir;
  std::filesystem::create_directories(dir / "OpenTaxSolver2025");
  ScopedEnv env("HOME", dir.path().string());
  AppContext ctx{[]() -> std::optional<std::filesystem::path> { return std::nullopt; }, "/nowhere/host"};
  auto found = resolve_ots_root(ctx, " ~/OpenTaxSolver2025 ");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found.value(), dir / "OpenTaxSolver2025");
  auto missing = resolve_ots_root(ctx, "~/OpenTaxSolver2024");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "OpenTaxSolver folder does not exist: ~/OpenTaxSolver2024");
}

}  // namespace
}  // namespace velltax::ots
