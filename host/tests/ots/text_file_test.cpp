#include "ots/text_file.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "ots/test_support.h"

namespace velltax::ots {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::mode_of;
using testing::put_file;
using testing::TempDir;

std::string read_outcome(const fs::path& p) {
  auto r = read_text(p);
  return r ? "content " + r.value() : "fail " + r.error();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the function in the current folder `cwd` and restores the old one.
template <class F>
auto in_folder(const fs::path& cwd, F f) {
  fs::path old = fs::current_path();
  fs::current_path(cwd);
  auto r = f();
  fs::current_path(old);
  return r;
}

TEST(ReadText, GivesBytesUnchangedOrTheReason) {
  TempDir dir;
  put_file(dir / "bom.txt", "\xEF\xBB\xBFtitle\n");
  put_file(dir / "crlf.txt", "a\r\nb\r\n");
  put_file(dir / "empty.txt", "");
  put_file(dir / "latin1.txt", "caf\xE9\n");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "bom.txt", "content \xEF\xBB\xBFtitle\n"},
      {dir / "crlf.txt", "content a\r\nb\r\n"},
      {dir / "empty.txt", "content "},
      {dir / "latin1.txt", "fail stream did not contain valid UTF-8"},
      {dir / "missing.txt", "fail No such file or directory (os error 2)"},
      {dir.path(), "fail Is a directory (os error 21)"},
      {"", "fail No such file or directory (os error 2)"},
      {dir / "empty.txt/x", "fail Not a directory (os error 20)"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(read_outcome(path), expected) << path;
}

TEST(WriteText, CreatesReplacesAndKeepsBytesExactly) {
  TempDir dir;
  const std::string contents[] = {"a\r\nb\r\n", "\xEF\xBB\xBFwith mark", "", "no final break"};
  for (const auto& content : contents) {
    EXPECT_EQ(write_text(dir / "t.txt", content), std::nullopt);
    EXPECT_EQ(file_bytes(dir / "t.txt"), content);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.txt"});
}

TEST(WriteText, RelativePathsAndTildeStayLiteral) {
  TempDir dir;
  EXPECT_EQ(in_folder(dir.path(), [] { return write_text("bare.txt", "x"); }), std::nullopt);
  EXPECT_EQ(file_bytes(dir / "bare.txt"), "x");
  // "~" is an ordinary folder name under the current folder; it does not exist there.
  EXPECT_EQ(in_folder(dir.path(), [] { return write_text("~/returns/us.txt", "x"); }),
            "No such file or directory (os error 2)");
  fs::create_directories(dir / "~/returns");
  EXPECT_EQ(in_folder(dir.path(), [] { return write_text("~/returns/us.txt", "y"); }), std::nullopt);
  EXPECT_EQ(file_bytes(dir / "~/returns/us.txt"), "y");
}

TEST(WriteText, FailuresGiveTheSystemReasonAndLeaveNothing) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  put_file(dir / "file", "old");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "missing/t.txt", "No such file or directory (os error 2)"},
      {dir / "folder", "Is a directory (os error 21)"},
      {dir / "folder/", "Is a directory (os error 21)"},
      {dir / "file/t.txt", "Not a directory (os error 20)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, reason] : cases) EXPECT_EQ(write_text(path, "new"), reason) << path;
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"file", "folder"}));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
  EXPECT_EQ(file_bytes(dir / "file"), "old");
}

TEST(WriteText, KeepsPermissionBitsAndGivesNewFilesTheUmaskMode) {
  TempDir dir;
  put_file(dir / "private.txt", "old");
  fs::permissions(dir / "private.txt", fs::perms(0640));
  ASSERT_EQ(write_text(dir / "private.txt", "new"), std::nullopt);
  EXPECT_EQ(mode_of(dir / "private.txt"), 0640u);

  mode_t old_mask = ::umask(027);
  auto made = write_text(dir / "new.txt", "x");
  ::umask(old_mask);
  ASSERT_EQ(made, std::nullopt);
  EXPECT_EQ(mode_of(dir / "new.txt"), 0640u);
}

TEST(WriteText, WritesThroughASymbolicLinkAndKeepsTheLink) {
  TempDir dir;
  fs::create_directory(dir / "real");
  put_file(dir / "real/target.txt", "old");
  fs::create_symlink("real/target.txt", dir / "relative-link");
  fs::create_symlink("relative-link", dir / "chained-link");
  fs::create_symlink(dir / "real/absent.txt", dir / "dangling-link");

  ASSERT_EQ(write_text(dir / "chained-link", "through two links"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "chained-link"));
  EXPECT_TRUE(fs::is_symlink(dir / "relative-link"));
  EXPECT_EQ(file_bytes(dir / "real/target.txt"), "through two links");

  ASSERT_EQ(write_text(dir / "dangling-link", "made"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling-link"));
  EXPECT_EQ(file_bytes(dir / "real/absent.txt"), "made");
  EXPECT_EQ(names_in(dir / "real"), (std::vector<std::string>{"absent.txt", "target.txt"}));
}

// Runs `f` in a child process with the ids of an ordinary user, so folder permissions apply.
template <class F>
int as_ordinary_user(F f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(100);
    _exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(WriteText, FolderThatRefusesNewFilesStillTakesAWritableFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user on prepared permissions";
  TempDir dir;
  fs::path locked = dir / "locked";
  fs::create_directory(locked);
  put_file(locked / "writable.txt", "old");
  put_file(locked / "readonly.txt", "old");
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(locked, fs::perms(0555));
  fs::permissions(locked / "writable.txt", fs::perms(0666));
  fs::permissions(locked / "readonly.txt", fs::perms(0644));

  int code = as_ordinary_user([&] {
    if (write_text(locked / "writable.txt", "new") != std::nullopt) return 1;
    if (write_text(locked / "readonly.txt", "new") != "Permission denied (os error 13)") return 2;
    if (write_text(locked / "fresh.txt", "new") != "Permission denied (os error 13)") return 3;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file_bytes(locked / "writable.txt"), "new");
  EXPECT_EQ(file_bytes(locked / "readonly.txt"), "old");
  EXPECT_EQ(names_in(locked), (std::vector<std::string>{"readonly.txt", "writable.txt"}));
}

TEST(WriteText, ReadOnlyFileInAWritableFolderIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user on prepared permissions";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0777));
  put_file(dir / "readonly.txt", "old");
  fs::permissions(dir / "readonly.txt", fs::perms(0444));
  int code = as_ordinary_user([&] { return write_text(dir / "readonly.txt", "new") == "Permission denied (os error 13)" ? 0 : 1; });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file_bytes(dir / "readonly.txt"), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"readonly.txt"});
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs to fill needs root";
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "could not mount a small tmpfs: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(mount_point.c_str(), MNT_DETACH);
  }
  TempDir dir;
  fs::path mount_point = dir.path();
  bool mounted = false;
};

TEST_F(FullDisk, FailedSaveLeavesTheOldFileByteIdenticalAndNoTemporaryFile) {
  std::string old(100 * 1024, 'o');
  old += "\r\nend";
  put_file(mount_point / "return.txt", old);
  std::string big(1024 * 1024, 'n');
  EXPECT_EQ(write_text(mount_point / "return.txt", big), "No space left on device (os error 28)");
  EXPECT_EQ(file_bytes(mount_point / "return.txt"), old);
  EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"return.txt"});
  // A new file that does not fit is not left half-written either.
  EXPECT_EQ(write_text(mount_point / "new.txt", big), "No space left on device (os error 28)");
  EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"return.txt"});
}

}  // namespace
}  // namespace velltax::ots
