/*
 * Checks how text from a caller becomes a folder on disk. Successes and failures are flattened to
 * one prefixed string, so a single table can hold accepted and refused inputs together. The root
 * tests build real folders in a temporary directory and pass an AppContext whose callable supplies
 * the resource folder, while its host folder leads to the project root. The resource folder rules
 * run against an in-memory map instead, so they need none of the system paths they name.
 */
#include "ots/ots_root.h"

#include <gtest/gtest.h>

#include "ots/resource_folder.h"
#include "test_support.h"

namespace velltax::ots {
namespace {

using base::Result;

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// The prefix keeps the two kinds apart: a path that happened to read like an error text still
// could not equal a failure.
std::string outcome(const Result<fs::path>& r) { return r ? "path " + r.value().string() : "fail " + r.error(); }

// The kind of refusal depends on order: "/../x" is reported as not relative, not as leaving the
// folder. Any ".." component is refused even when the result would stay inside, as in "a/../b",
// whereas "..." and "a\\..\\b" are ordinary names because only "/" separates components here.
TEST(SafeJoin, JoinsNameComponentsAndRefusesInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"tax_form_files/US_1040/US_1040_template.txt", "path /ots/tax_form_files/US_1040/US_1040_template.txt"},
      {"./bin//linux/", "path /ots/bin/linux"},
      {"a/./b", "path /ots/a/b"},
      {"~/x", "path /ots/~/x"},
      {"...", "path /ots/..."},
      {" a", "path /ots/ a"},
      {"a\\..\\b", "path /ots/a\\..\\b"},
      {".hidden", "path /ots/.hidden"},
      {"a/../b", "fail Path cannot leave the OpenTaxSolver folder."},
      {"..", "fail Path cannot leave the OpenTaxSolver folder."},
      {"../x", "fail Path cannot leave the OpenTaxSolver folder."},
      {"../", "fail Path cannot leave the OpenTaxSolver folder."},
      {"/etc/hosts", "fail Expected a relative path inside the OpenTaxSolver folder."},
      {"/", "fail Expected a relative path inside the OpenTaxSolver folder."},
      {"/../x", "fail Expected a relative path inside the OpenTaxSolver folder."},
      {"", "fail Path cannot be empty."},
      {".", "fail Path cannot be empty."},
      {"./.", "fail Path cannot be empty."},
      {".//./", "fail Path cannot be empty."},
  };
  for (const auto& [rel, expected] : cases) EXPECT_EQ(outcome(safe_join("/ots", rel)), expected) << rel;
  // A trailing slash on the root must not double the separator.
  EXPECT_EQ(outcome(safe_join("/ots/", "a")), "path /ots/a");
}

class ResolveOtsRoot : public ::testing::Test {
 protected:
  // A resource folder and a project root (host folder's parent), both empty at first.
  TempDir dir;
  // Members are initialised in declaration order, so dir has to stay above the paths built from
  // it, and project above ctx.
  fs::path resources = dir / "resources";
  fs::path project = dir / "project";
  // The callable reads resources through this each time it is called, whereas the host path is
  // fixed at construction. Its parent is project, where the last shipped candidate is looked for.
  AppContext ctx{[this]() -> std::optional<fs::path> { return resources; }, project / "host"};

  fs::path make(const fs::path& p) {
    fs::create_directories(p);
    return p;
  }
};

TEST_F(ResolveOtsRoot, BlankTextAndMarkerSelectTheShippedCopy) {
  fs::path shipped = make(resources / "vendor/opentaxsolver/2025");
  // Surrounding whitespace, newlines included, is dropped before the text is compared with the
  // marker.
  for (std::string text : {"", "   ", "\t\n", "__bundled__", "  __bundled__  ", "__bundled__\n"}) {
    EXPECT_EQ(outcome(resolve_ots_root(ctx, text)), "path " + shipped.string()) << text;
  }
}

TEST_F(ResolveOtsRoot, AnythingElseIsAUserFolderTestedByStatus) {
  // With a shipped copy present, a wrong fallback to it would show up as a path where a failure is
  // expected.
  make(resources / "vendor/opentaxsolver/2025");
  fs::path folder = make(dir / "ots");
  testing::put_file(dir / "plain.txt", "x");
  fs::create_directory_symlink(folder, dir / "link");
  // Padding is trimmed from the path and from the failure text alike, so " bundled " is quoted as
  // "bundled". The marker is case-sensitive, and a path beneath a plain file counts as not
  // existing.
  const std::pair<std::string, std::string> cases[] = {
      {" " + folder.string() + " ", "path " + folder.string()},
      {(dir / "plain.txt").string(), "path " + (dir / "plain.txt").string()},  // a file passes here
      {(dir / "link").string(), "path " + (dir / "link").string()},            // the link, not its target
      {"__BUNDLED__", "fail OpenTaxSolver folder does not exist: __BUNDLED__"},
      {" bundled ", "fail OpenTaxSolver folder does not exist: bundled"},
      {"~/ots", "fail OpenTaxSolver folder does not exist: ~/ots"},
      {(dir / "plain.txt/x").string(), "fail OpenTaxSolver folder does not exist: " + (dir / "plain.txt/x").string()},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(resolve_ots_root(ctx, text)), expected) << text;
}

// Folders are added from the lowest priority to the highest and none is removed, so each new one
// must win over those already there: project, then "_up_" under resources, then resources itself.
TEST_F(ResolveOtsRoot, ShippedCandidatesAreTriedInOrder) {
  fs::path from_project = make(project / "vendor/opentaxsolver/2025");
  EXPECT_EQ(outcome(resolve_ots_root(ctx, "")), "path " + from_project.string());

  fs::path up = make(resources / "_up_/vendor/opentaxsolver/2025");
  EXPECT_EQ(outcome(resolve_ots_root(ctx, "")), "path " + up.string());

  fs::path first = make(resources / "vendor/opentaxsolver/2025");
  EXPECT_EQ(outcome(resolve_ots_root(ctx, "")), "path " + first.string());
}

TEST_F(ResolveOtsRoot, MissingResourceFolderFallsBackSilently) {
  fs::path from_project = make(project / "vendor/opentaxsolver/2025");
  // Having no resource folder is not an error: its candidates are skipped and the project's copy
  // is still found.
  AppContext no_resources{[]() -> std::optional<fs::path> { return std::nullopt; }, project / "host"};
  EXPECT_EQ(outcome(resolve_ots_root(no_resources, "__bundled__")), "path " + from_project.string());
}

TEST_F(ResolveOtsRoot, NothingFound) {
  EXPECT_EQ(outcome(resolve_ots_root(ctx, "")), "fail Bundled OpenTaxSolver files were not found.");
  // The parent of "/" is "/" itself and that of an empty path is empty, so neither yields a
  // project folder, and the failure differs from the one for a copy that was looked for and not
  // found.
  for (fs::path host : {fs::path("/"), fs::path("")}) {
    AppContext rootless{ctx.resource_folder, host};
    EXPECT_EQ(outcome(resolve_ots_root(rootless, "")), "fail Could not resolve project directory.") << host;
  }
}

TEST(ResourceFolder, FollowsThePackagingRules) {
  // Existing folders and their canonical forms, as the fake file system knows them.
  std::map<fs::path, fs::path> canonical = {
      {"/work/build", "/work/build"},
      {"/work/link-to-build", "/work/build"},
      {"/opt/velltax/bin", "/opt/velltax/bin"},
      {"/opt/velltax/bin/../lib/Velltax", "/opt/velltax/lib/Velltax"},
      {"/usr/bin", "/usr/bin"},
  };
  // Keys are compared component by component without resolving "..", so an entry matches only the
  // spelling that is asked for. An absent entry stands for a folder that does not exist.
  auto lookup = [&](const fs::path& p) -> std::optional<fs::path> {
    auto it = canonical.find(p);
    if (it == canonical.end()) return std::nullopt;
    return it->second;
  };
  struct Case {
    fs::path exe_folder, build_dir;
    std::optional<std::string> appdir;
    fs::path expected;
  };
  // An executable in the build folder uses that folder itself; otherwise the result is lib/Velltax
  // beside its bin. The appdir prefix applies to "/usr/bin" but not to "/opt/velltax/bin".
  // "/gone/build" has no canonical form, so it cannot match the executable's folder.
  const Case cases[] = {
      {"/work/build", "/work/build", std::nullopt, "/work/build"},
      {"/work/build", "/work/link-to-build", std::nullopt, "/work/build"},  // compared canonically
      {"/opt/velltax/bin", "/work/build", std::nullopt, "/opt/velltax/lib/Velltax"},
      {"/usr/bin", "/work/build", std::nullopt, "/usr/lib/Velltax"},
      {"/usr/bin", "/work/build", std::string("/tmp/.mount_Vell"), "/tmp/.mount_Vell/usr/lib/Velltax"},
      {"/opt/velltax/bin", "/work/build", std::string("/tmp/.mount_Vell"), "/opt/velltax/lib/Velltax"},
      {"/usr/bin", "/gone/build", std::nullopt, "/usr/lib/Velltax"},
  };
  for (const auto& c : cases) {
    ResourceFolderFacts facts{c.exe_folder, c.build_dir, c.appdir, lookup};
    EXPECT_EQ(resource_folder_for(facts, "Velltax"), c.expected) << c.exe_folder << " " << c.build_dir;
  }
}

TEST(ResourceFolder, RunningProgramHasItsBuildTimeHostFolder) {
  AppContext ctx = app_context_for_running_program();
  // The recorded host folder's parent is the project root, which holds the shipped templates.
  EXPECT_TRUE(fs::is_directory(ctx.host_source_dir.parent_path() / "vendor/opentaxsolver/2025"));
  // Stops the test if the callable is empty, since the next line calls it.
  ASSERT_TRUE(ctx.resource_folder);
  EXPECT_TRUE(ctx.resource_folder().has_value());
}

TEST(ExpandHome, AppliesToTheOpenTaxSolverFolderWhoseFailureQuotesItAsReceived) {
  TempDir dir;
  std::filesystem::create_directories(dir / "OpenTaxSolver2025");
  // HOME points at the temporary folder, so "~" expands to a place whose contents the test
  // controls.
  ScopedEnv env("HOME", dir.path().string());
  // Neither source can offer a shipped copy, so a success can only come from the expanded path.
  AppContext ctx{[]() -> std::optional<std::filesystem::path> { return std::nullopt; }, "/nowhere/host"};
  auto found = resolve_ots_root(ctx, " ~/OpenTaxSolver2025 ");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found.value(), dir / "OpenTaxSolver2025");
  auto missing = resolve_ots_root(ctx, "~/OpenTaxSolver2024");
  ASSERT_FALSE(missing);
  // The message keeps the "~" as typed, not the expanded path that was looked up.
  EXPECT_EQ(missing.error(), "OpenTaxSolver folder does not exist: ~/OpenTaxSolver2024");
}

}  // namespace
}  // namespace velltax::ots
