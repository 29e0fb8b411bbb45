#include "base/text_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "base/text.h"
#include "test_support.h"

namespace velltax::base {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::mode_of;
using testing::put_file;
using testing::TempDir;

constexpr uid_t kOther = 1234;      // owns the files of another user
constexpr gid_t kShared = 4321;     // a group both users share
constexpr uid_t kNobody = 65534;

// Failures name the path "P", so that expected texts stay short.
constexpr FileQuote kQuote{"", "P"};

std::string read_outcome(const fs::path& p) {
  auto r = read_text(p, kQuote);
  return r ? "content " + r.value() : "fail " + r.error();
}

// Nothing when saved, else the failure text.
std::optional<std::string> write_text(const fs::path& p, std::string_view content) {
  auto saved = base::write_text(p, content, kQuote);
  if (saved) return std::nullopt;
  return saved.error();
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
      {dir / "latin1.txt", "fail P: stream did not contain valid UTF-8"},
      {dir / "missing.txt", "fail P: No such file or directory (os error 2)"},
      {dir.path(), "fail P: Is a directory (os error 21)"},
      {"", "fail P: No such file or directory (os error 2)"},
      {dir / "empty.txt/x", "fail P: Not a directory (os error 20)"},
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
            "P: No such file or directory (os error 2)");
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
  for (const auto& [path, reason] : cases) EXPECT_EQ(write_text(path, "new"), "P: " + reason) << path;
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
    if (write_text(locked / "readonly.txt", "new") != "P: Permission denied (os error 13)") return 2;
    if (write_text(locked / "fresh.txt", "new") != "P: Permission denied (os error 13)") return 3;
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
  int code = as_ordinary_user([&] { return write_text(dir / "readonly.txt", "new") == "P: Permission denied (os error 13)" ? 0 : 1; });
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
  EXPECT_EQ(write_text(mount_point / "return.txt", big), "P: No space left on device (os error 28)");
  EXPECT_EQ(file_bytes(mount_point / "return.txt"), old);
  EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"return.txt"});
  // A new file that does not fit is not left half-written either.
  EXPECT_EQ(write_text(mount_point / "new.txt", big), "P: No space left on device (os error 28)");
  EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"return.txt"});
  // Nor a file with a second hard link, which is written in place: both names keep the old text.
  fs::create_hard_link(mount_point / "return.txt", mount_point / "second.txt");
  EXPECT_EQ(write_text(mount_point / "return.txt", big), "P: No space left on device (os error 28)");
  EXPECT_EQ(file_bytes(mount_point / "return.txt"), old);
  EXPECT_EQ(file_bytes(mount_point / "second.txt"), old);
  EXPECT_EQ(names_in(mount_point), (std::vector<std::string>{"return.txt", "second.txt"}));
}


TEST(ReadText, RefusesWhatIsNotARegularFileAndFilesOver256MiB) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  put_file(dir / "huge.txt", "");
  // Sparse: no disk or read is needed to be one byte too large.
  fs::resize_file(dir / "huge.txt", kMaxTextBytes + 1);
  put_file(dir / "plain.txt", "x");
  fs::create_symlink(dir / "plain.txt", dir / "link-to-plain");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "fifo", "fail P is not a regular file."},  // no writer: an open would wait for ever
      {dir / "link-to-fifo", "fail P is not a regular file."},
      {"/dev/zero", "fail P is not a regular file."},  // would never end
      {dir / "huge.txt", "fail P is larger than 256 MiB."},
      {dir / "link-to-plain", "content x"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(read_outcome(path), expected) << path;
}

TEST(WriteText, RefusesWhatIsNotARegularFileAndFailsOnALinkLoopAsAPlainWrite) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "fifo", "P is not a regular file."},  // no reader: an open would wait for ever
      {dir / "link-to-fifo", "P is not a regular file."},
      {dir / "loop-a", "P: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(write_text(path, "new"), expected) << path;
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "link-to-fifo", "loop-a", "loop-b"}));
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

TEST(WriteText, RemovesWhatAnEarlierKilledSaveOfTheSameFileLeft) {
  TempDir dir;
  put_file(dir / "return.txt", "old");
  put_file(dir / ".return.txt.velltax-0123456789ab", "half a save");
  put_file(dir / ".return.txt.velltax-notours", "kept: not a name this program makes");
  put_file(dir / ".other.txt.velltax-0123456789ab", "kept: another file's");
  ASSERT_EQ(write_text(dir / "return.txt", "new"), std::nullopt);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".other.txt.velltax-0123456789ab",
                                                             ".return.txt.velltax-notours", "return.txt"}));
  EXPECT_EQ(file_bytes(dir / "return.txt"), "new");
}

TEST(WriteText, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewContentAndNothingElse) {
  TempDir dir;
  // In memory where possible: a flush to a real disk would take most of the time, not the writing.
  bool in_memory = ::geteuid() == 0 && ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=160m") == 0;
  size_t size = size_t{8} << 20;
  fs::path target = dir / "return.txt";
  const std::string versions[] = {std::string(size, 'o'), std::string(size, 'n')};
  // A file with a second hard link is written in place: a kill there may leave it cut short, but
  // its journal makes the next read give one version whole, under both names.
  for (bool hard_linked : {false, true}) {
    SCOPED_TRACE(hard_linked ? "hard-linked" : "one name");
    for (const auto& name : names_in(dir.path())) fs::remove(dir / name);
    put_file(target, versions[0]);
    std::vector<std::string> names{"return.txt"};
    if (hard_linked) {
      fs::create_hard_link(target, dir / "second.txt");
      names.push_back("second.txt");
    }
    for (int i = 0; i < 24; ++i) {
      pid_t pid = ::fork();
      if (pid == 0) _exit(write_text(target, versions[(i + 1) % 2]) ? 1 : 0);
      // Kills spread from before the first byte to after the rename.
      ::usleep(static_cast<useconds_t>(i * (hard_linked ? 6000 : 4000)));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      // A kill between linking a complete file under a hidden name and the rename may leave
      // that name, and one during an in-place write the journal; nothing else may be left.
      std::vector<std::string> left = names_in(dir.path());
      std::erase_if(left, [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end() ||
               std::regex_match(n, std::regex(R"(\.return\.txt\.velltax-([0-9a-f]{12}|journal))"));
      });
      EXPECT_TRUE(left.empty()) << "kill " << i << ": " << ::testing::PrintToString(names_in(dir.path()));
      auto now = read_text(target, kQuote);
      ASSERT_TRUE(now) << now.error();
      EXPECT_TRUE(now.value() == versions[0] || now.value() == versions[1])
          << "kill " << i << ": " << now.value().size() << " bytes";
      for (const auto& n : names) EXPECT_TRUE(file_bytes(dir / n) == now.value()) << "kill " << i << ": " << n;
    }
    ASSERT_EQ(write_text(target, "last"), std::nullopt);
    EXPECT_EQ(names_in(dir.path()), names);
    for (const auto& n : names) EXPECT_EQ(file_bytes(dir / n), "last") << n;
  }
  if (in_memory) ::umount2(dir.path().c_str(), MNT_DETACH);
}

TEST(WriteText, ASaveCutShortInPlaceIsCompletedFromItsJournalOnlyForTheSameFile) {
  // The folder as an in-place save of "return.txt" killed mid-write leaves it.
  auto journal = [](const fs::path& file, const std::string& content) {
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    put_file(file.parent_path() / ("." + file.filename().string() + ".velltax-journal"),
             "velltax journal " + std::to_string(st.st_ino) + "\n" + content);
  };
  TempDir dir;
  put_file(dir / "return.txt", "new te");  // cut short
  fs::create_hard_link(dir / "return.txt", dir / "second.txt");
  journal(dir / "return.txt", "new text\n");
  EXPECT_EQ(read_outcome(dir / "return.txt"), "content new text\n");
  EXPECT_EQ(file_bytes(dir / "second.txt"), "new text\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "second.txt"}));

  // A journal made for a file since replaced by another program is dropped, the file untouched.
  journal(dir / "return.txt", "stale\n");
  put_file(dir / "replacement.txt", "another program's\n");
  fs::rename(dir / "replacement.txt", dir / "return.txt");
  EXPECT_EQ(write_text(dir / "return.txt", "saved\n"), std::nullopt);
  EXPECT_EQ(file_bytes(dir / "second.txt"), "new text\n");
  EXPECT_EQ(file_bytes(dir / "return.txt"), "saved\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "second.txt"}));
}

// What the next start tells the user about a save cut short: finished when the file is still the
// one it was writing, dropped when another program replaced or removed it since.
TEST(FinishCutSave, TellsWhatBecameOfTheSaveAndLeavesNoJournal) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> after_the_kill;
    CutSave told;
    const char* left;  // the file's content afterwards, "(none)" for no file
  };
  const Case cases[] = {
      {"nothing happened since", [](const fs::path&) {}, CutSave::completed, "new text\n"},
      {"replaced by another program",
       [](const fs::path& file) {
         put_file(file.parent_path() / "other.txt", "another program's\n");
         fs::rename(file.parent_path() / "other.txt", file);
       },
       CutSave::dropped, "another program's\n"},
      {"removed", [](const fs::path& file) { fs::remove(file); }, CutSave::dropped, "(none)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::path file = dir / "return.txt";
    put_file(file, "new te");  // cut short
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    put_file(dir / ".return.txt.velltax-journal", "velltax journal " + std::to_string(st.st_ino) + "\nnew text\n");
    c.after_the_kill(file);
    // Through a link too, as the file is read.
    fs::create_symlink(file, dir / "link.txt");
    EXPECT_EQ(finish_cut_save(dir / "link.txt"), c.told) << c.what;
    EXPECT_EQ(fs::exists(file) ? file_bytes(file) : "(none)", c.left) << c.what;
    EXPECT_FALSE(fs::exists(dir / ".return.txt.velltax-journal")) << c.what;
    // Told once: the journal is gone.
    EXPECT_EQ(finish_cut_save(file), CutSave::none) << c.what;
  }
}

TEST(WriteText, AJournalOfAnotherUserIsNeverApplied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the journal to another user";
  TempDir dir;
  put_file(dir / "return.txt", "mine\n");
  fs::create_hard_link(dir / "return.txt", dir / "second.txt");
  struct stat st;
  ASSERT_EQ(::stat((dir / "return.txt").c_str(), &st), 0);
  fs::path planted = dir / ".return.txt.velltax-journal";
  put_file(planted, "velltax journal " + std::to_string(st.st_ino) + "\nFORGED\n");
  ASSERT_EQ(::chown(planted.c_str(), kOther, kOther), 0);
  EXPECT_EQ(finish_cut_save(dir / "return.txt"), CutSave::none);
  EXPECT_EQ(read_outcome(dir / "return.txt"), "content mine\n");
  EXPECT_TRUE(fs::exists(planted));
  // A save of its own replaces the planted journal while it works and leaves none.
  EXPECT_EQ(write_text(dir / "return.txt", "saved\n"), std::nullopt);
  EXPECT_EQ(file_bytes(dir / "second.txt"), "saved\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "second.txt"}));
}

// What a save may change of a file: only the content. Owner, group, mode, links and extended
// attributes of every watched name, and the names in its folder.
struct FileState {
  std::string text;
  bool operator==(const FileState&) const = default;
};
std::ostream& operator<<(std::ostream& o, const FileState& s) { return o << s.text; }

FileState state_of(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return {"absent: " + std::string(std::strerror(errno))};
  std::ostringstream o;
  o << "owner " << st.st_uid << ':' << st.st_gid << " mode " << std::oct << (st.st_mode & 07777) << std::dec
    << " links " << st.st_nlink << " content " << file_bytes(p);
  char names[4096];
  ssize_t n = ::listxattr(p.c_str(), names, sizeof names);
  std::vector<std::string> list;
  for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1) list.push_back(names + i);
  std::sort(list.begin(), list.end());
  for (const auto& name : list) {
    char value[1024];
    ssize_t length = ::getxattr(p.c_str(), name.c_str(), value, sizeof value);
    o << " xattr " << name << '=' << ::testing::PrintToString(std::string(value, std::max<ssize_t>(length, 0)));
  }
  return {o.str()};
}

// The ids a case runs with: root, or an ordinary user with the given extra groups.
struct Ids {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// Runs `f` in a child with the ids and returns the text it gives.
std::string as_ids(const Ids& ids, const std::function<std::string()>& f) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgroups(ids.groups.size(), ids.groups.data()) != 0 || ::setresgid(ids.gid, ids.gid, ids.gid) != 0 ||
        ::setresuid(ids.uid, ids.uid, ids.uid) != 0) {
      _exit(100);
    }
    std::string text = f();
    if (::write(fds[1], text.data(), text.size()) < 0) _exit(101);
    _exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed " + std::to_string(status);
}

std::string plain_write(const fs::path& p, std::string_view content) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return "P: " + os_reason(errno);
  if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) return "short write";
  ::close(fd);
  return "saved";
}

// An access ACL giving user kOther read access: the extended attribute's binary form.
std::string access_acl() {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, kOther}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  std::string value("\x02\x00\x00\x00", 4);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return value;
}

struct SaveCase {
  std::string name;
  Ids ids;
  // Makes the folder and the file as the case needs; "save" is the name saved.
  std::function<void(const fs::path& folder)> prepare;
  std::vector<std::string> watched{"save"};
};

void put_owned(const fs::path& p, uid_t uid, gid_t gid, unsigned mode) {
  put_file(p, "old");
  ASSERT_EQ(::chown(p.c_str(), uid, gid), 0);
  fs::permissions(p, fs::perms(mode));
}

TEST(WriteText, ChangesOnlyTheContentAsAPlainWriteDoes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to prepare other users' files and act as them";
  const Ids nobody{kNobody, kNobody, {}};
  const SaveCase cases[] = {
      {"root saves another user's file", {}, [](const fs::path& f) { put_owned(f / "save", kOther, kShared, 0640); }},
      {"a user saves another user's writable file", nobody,
       [](const fs::path& f) {
         fs::permissions(f, fs::perms(0777));
         put_owned(f / "save", kOther, kShared, 0666);
       }},
      {"a group member saves a co-owner's file in a shared group folder", {kNobody, kNobody, {kShared}},
       [](const fs::path& f) {
         ASSERT_EQ(::chown(f.c_str(), kOther, kShared), 0);
         fs::permissions(f, fs::perms(02775));
         put_owned(f / "save", kOther, kShared, 0664);
       }},
      {"a user saves another user's file in a sticky folder", nobody,
       [](const fs::path& f) {
         fs::permissions(f, fs::perms(01777));
         put_owned(f / "save", kOther, kOther, 0666);
       }},
      {"a file with a second hard link", {},
       [](const fs::path& f) {
         put_owned(f / "save", 0, 0, 0644);
         fs::create_hard_link(f / "save", f / "second");
       },
       {"save", "second"}},
      {"a user's own file with a second hard link", nobody,
       [](const fs::path& f) {
         fs::permissions(f, fs::perms(0777));
         put_owned(f / "save", kNobody, kNobody, 0600);
         fs::create_hard_link(f / "save", f / "second");
       },
       {"save", "second"}},
      {"extended attributes and an ACL", {},
       [](const fs::path& f) {
         put_owned(f / "save", 0, 0, 0640);
         ASSERT_EQ(::setxattr((f / "save").c_str(), "user.velltax", "kept", 4, 0), 0) << std::strerror(errno);
         std::string acl = access_acl();
         ASSERT_EQ(::setxattr((f / "save").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
             << std::strerror(errno);
       }},
      {"a user's own file with an extended attribute", nobody,
       [](const fs::path& f) {
         fs::permissions(f, fs::perms(0777));
         put_owned(f / "save", kNobody, kNobody, 0604);
         ASSERT_EQ(::setxattr((f / "save").c_str(), "user.velltax", "kept", 4, 0), 0) << std::strerror(errno);
       }},
      {"a link to a file", {},
       [](const fs::path& f) {
         put_owned(f / "real", 0, 0, 0600);
         fs::create_symlink("real", f / "save");
       },
       {"save", "real"}},
      {"a link loop", {}, [](const fs::path& f) { fs::create_symlink("save", f / "save"); }},
      {"a new file", nobody, [](const fs::path& f) { fs::permissions(f, fs::perms(0777)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir saved, plain;
    for (const TempDir* d : {&saved, &plain}) {
      fs::permissions(d->path(), fs::perms(0755));
      c.prepare(d->path());
    }
    if (::testing::Test::HasFatalFailure()) continue;
    std::string ours = as_ids(c.ids, [&] { return write_text(saved / "save", "new").value_or("saved"); });
    std::string theirs = as_ids(c.ids, [&] { return plain_write(plain / "save", "new"); });
    EXPECT_EQ(ours, theirs);
    for (const auto& name : c.watched) EXPECT_EQ(state_of(saved / name), state_of(plain / name)) << name;
    EXPECT_EQ(names_in(saved.path()), names_in(plain.path()));
  }
}

// Another user's link in a shared sticky folder (the temporary folder) is how a save is turned onto
// the user's own file, or made to leave the return in a folder the other user reads.
TEST(LinkRule, ReadsAndSavesFollowOnlyTheLinksTheKernelsProtectionWouldFollow) {
  testing::ScopedUser victim;
  if (!victim.made()) GTEST_SKIP() << victim.why();
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::path shared = dir / "shared", home = dir / "home", theirs = dir / "theirs";
  for (const auto& f : {shared, home, theirs}) fs::create_directory(f);
  fs::permissions(shared, fs::perms(01777));
  ASSERT_EQ(::chown(home.c_str(), victim.uid(), victim.gid()), 0);
  ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
  fs::permissions(theirs, fs::perms(0777));
  put_owned(home / "return.txt", victim.uid(), victim.gid(), 0600);
  put_owned(theirs / "shared.txt", kOther, kOther, 0666);
  auto link = [&](const fs::path& target, const fs::path& at, uid_t owner) {
    fs::create_symlink(target, at);
    ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
  };
  link(home / "return.txt", shared / "theirs-to-mine", kOther);
  link(theirs / "stolen.txt", shared / "theirs-to-their-folder", kOther);
  link(home / "return.txt", shared / "mine", victim.uid());
  link(home / "return.txt", shared / "folder-owners", 0);
  link(shared / "theirs-to-mine", shared / "mine-to-theirs", victim.uid());
  link(theirs / "new.txt", home / "mine-to-their-folder", victim.uid());
  link(theirs / "shared.txt", home / "mine-to-their-file", victim.uid());

  const std::string refused = "P: Permission denied (os error 13)";
  const std::tuple<fs::path, std::string, std::string, std::string> cases[] = {
      // path, what a read gives, what a save gives, the file that then holds the new text
      {shared / "theirs-to-mine", "fail " + refused, refused, ""},
      {shared / "theirs-to-their-folder", "fail " + refused, refused, ""},
      {shared / "mine-to-theirs", "fail " + refused, refused, ""},
      {home / "mine-to-their-folder", "fail P: No such file or directory (os error 2)", refused, ""},
      {shared / "mine", "content old", "saved", "mine"},
      {shared / "folder-owners", "content old", "saved", "mine"},
      {home / "mine-to-their-file", "content old", "saved", "theirs"},
  };
  for (const auto& [path, read, save, changed] : cases) {
    SCOPED_TRACE(path.filename().string());
    put_file(home / "return.txt", "old");
    put_file(theirs / "shared.txt", "old");
    std::string got = as_ids({victim.uid(), victim.gid(), {}}, [&, path = path] {
      std::string read_first = read_outcome(path);
      return read_first + "|" + write_text(path, "the return").value_or("saved");
    });
    EXPECT_EQ(got, read + "|" + save);
    EXPECT_EQ(file_bytes(home / "return.txt"), changed == "mine" ? "the return" : "old");
    EXPECT_EQ(file_bytes(theirs / "shared.txt"), changed == "theirs" ? "the return" : "old");
    EXPECT_EQ(names_in(theirs), std::vector<std::string>{"shared.txt"});
  }
}

}  // namespace
}  // namespace velltax::base
