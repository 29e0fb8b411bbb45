/*
 * Checks that the two file kind questions look through symbolic links and both say no for anything
 * that is neither a regular file nor a folder.
 */
#include "base/file_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

namespace velltax::base {
namespace {

namespace fs = std::filesystem;

TEST(FileKind, FollowsLinksAndTellsFilesFromFoldersAndTheRest) {
  testing::TempDir dir;
  testing::put_file(dir / "file.txt", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file.txt", dir / "link to file");
  fs::create_symlink(dir / "folder", dir / "link to folder");
  fs::create_symlink(dir / "none", dir / "dangling");
  // A fifo exists but is neither kind, so a mere test for existence would give the wrong answer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Each row holds the name, then whether it is a regular file, then whether it is a folder.
  const std::tuple<const char*, bool, bool> cases[] = {
      {"file.txt", true, false},      {"folder", false, true},   {"link to file", true, false},
      {"link to folder", false, true}, {"dangling", false, false}, {"fifo", false, false},
      {"none", false, false},
  };
  for (const auto& [name, regular, folder] : cases) {
    EXPECT_EQ(names_regular_file(dir / name), regular) << name;
    EXPECT_EQ(names_folder(dir / name), folder) << name;
  }
}

}  // namespace
}  // namespace velltax::base
