#include "shell/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tuple>

#include "test_support.h"

namespace velltax::shell {
namespace {

using testing::mode_of;
using testing::put_file;
using testing::TempDir;

TEST(DataFolder, IsTheUserDataFolderJoinedWithTheIdentifier) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/home/ada/.local/share", "org.velltax.Velltax", "/home/ada/.local/share/org.velltax.Velltax"},
      {"/data/", "org.velltax.Velltax", "/data/org.velltax.Velltax"},
  };
  for (const auto& [base, id, folder] : cases) EXPECT_EQ(data_folder(base, id), folder);
}

TEST(DataFolder, IsCreatedForItsOwnerAlone) {
  TempDir tmp;
  auto folder = tmp / "share/org.velltax.Velltax";
  ::umask(022);
  EXPECT_TRUE(make_private(folder));
  EXPECT_EQ(mode_of(folder), 0700u);
}

// An install from before: the web view made its folders 0755 and its local storage 0644.
TEST(DataFolder, AnEarlierInstallIsMadePrivateWithoutTouchingWhatLinksPointAt) {
  TempDir tmp;
  auto folder = tmp / "org.velltax.Velltax";
  put_file(folder / "localstorage/velltax_app_0.localstorage", "answers");
  put_file(folder / "localstorage/deep/a/b/c.db", "x");
  put_file(tmp / "elsewhere.txt", "not ours to change");
  ::chmod((tmp / "elsewhere.txt").c_str(), 0644);
  std::filesystem::create_symlink(tmp / "elsewhere.txt", folder / "link");
  for (auto p : {folder, folder / "localstorage", folder / "localstorage/deep"}) ::chmod(p.c_str(), 0755);
  ::chmod((folder / "localstorage/velltax_app_0.localstorage").c_str(), 0644);
  ::chmod((folder / "localstorage/deep/a/b/c.db").c_str(), 0664);

  EXPECT_TRUE(make_private(folder));
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "localstorage"), 0700u);
  EXPECT_EQ(mode_of(folder / "localstorage/deep"), 0700u);
  EXPECT_EQ(mode_of(folder / "localstorage/velltax_app_0.localstorage"), 0600u);
  EXPECT_EQ(mode_of(folder / "localstorage/deep/a/b/c.db"), 0600u);
  EXPECT_EQ(mode_of(tmp / "elsewhere.txt"), 0644u);
}

TEST(DataFolder, IsRefusedWhenItIsNoFolderOfTheUsers) {
  TempDir tmp;
  put_file(tmp / "a file", "x");
  EXPECT_FALSE(make_private(tmp / "a file"));
  // Another user's folder: one given away when the test may, else the root folder.
  std::filesystem::path theirs = "/";
  if (::geteuid() == 0) {
    theirs = tmp / "theirs";
    std::filesystem::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ::chmod(theirs.c_str(), 0755);
  }
  auto made = make_private(theirs);
  EXPECT_EQ(made ? std::string("made private") : made.error(), "it belongs to another user");
  if (::geteuid() == 0) EXPECT_EQ(mode_of(theirs), 0755u);
}

}  // namespace
}  // namespace velltax::shell
