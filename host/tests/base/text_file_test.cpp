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

#include "base/file_stamp.h"
#include "base/save_journal.h"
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

// Plants the journal an in-place save of `file` leaves for `text`, made for the file as it is now
// (its identity, and its stamp as the save began unless `stamp_before` is given).
fs::path plant_journal(const fs::path& file, std::string_view text, std::optional<std::string> stamp_before = {},
                       std::optional<std::string> name = {}) {
  struct stat st;
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  SaveJournal journal{name.value_or(file.filename().string()), st.st_dev, st.st_ino,
                      stamp_before.value_or(file_stamp(file).value_or("")), text};
  fs::path at = file.parent_path() / ("." + file.filename().string() + ".velltax-journal");
  put_file(at, journal_bytes(journal));
  fs::permissions(at, fs::perms(0600));
  return at;
}

// Writes in place, as another program (or the cut-short save itself) would: the inode stays.
void write_in_place(const fs::path& p, const std::string& bytes) {
  int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// What the next read does with a save cut short: finishes it when the journal proves it is for the
// file as it is now, and otherwise leaves the file alone and keeps the journal in plain sight.
TEST(FinishCutSave, AppliesAJournalOnlyWhenItProvesItselfAndKeepsEveryOtherAside) {
  const std::string old_text = "old text\n", new_text = "new text\n";
  struct Case {
    const char* what;
    std::function<void(const fs::path& file, fs::path& journal)> after;  // what happened after the journal was made
    CutSave told;
    const char* left;  // the file's content afterwards, "(none)" for no file
  };
  const Case cases[] = {
      {"cut short in the middle of the write", [](const fs::path& f, fs::path&) { write_in_place(f, "new te"); },
       CutSave::completed, "new text\n"},
      {"killed before the first byte", [](const fs::path&, fs::path&) {}, CutSave::completed, "new text\n"},
      {"killed before the first byte, then edited by another program to the same size with the times put back",
       [](const fs::path& f, fs::path&) {
         struct stat st;
         ASSERT_EQ(::stat(f.c_str(), &st), 0);
         write_in_place(f, "OLD TEXT\n");
         struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
       },
       CutSave::set_aside, "OLD TEXT\n"},
      {"cut short, then changed by another program in place",
       [](const fs::path& f, fs::path&) { write_in_place(f, "another program's\n"); }, CutSave::set_aside,
       "another program's\n"},
      {"replaced by another program",
       [](const fs::path& f, fs::path&) {
         put_file(f.parent_path() / "other.txt", "another program's\n");
         fs::rename(f.parent_path() / "other.txt", f);
       },
       CutSave::set_aside, "another program's\n"},
      {"removed", [](const fs::path& f, fs::path&) { fs::remove(f); }, CutSave::set_aside, "(none)"},
      {"the journal cut short",
       [](const fs::path& f, fs::path& j) {
         write_in_place(f, "new te");
         fs::resize_file(j, fs::file_size(j) - 1);
       },
       CutSave::set_aside, "new te"},
      {"the journal empty",
       [](const fs::path& f, fs::path& j) {
         write_in_place(f, "");
         fs::resize_file(j, 0);
       },
       CutSave::set_aside, ""},
      {"the journal with a second link, which could bring it back after a later save",
       [](const fs::path& f, fs::path& j) {
         write_in_place(f, "new te");
         fs::create_hard_link(j, f.parent_path() / "held");
       },
       CutSave::set_aside, "new te"},
      {"the journal of a later save brought back after the file changed again",
       [&](const fs::path& f, fs::path& j) {
         fs::remove(j);
         write_in_place(f, "new");  // a beginning of the journal's text, but written before it
         // Past the clock's step, so that the journal is plainly the later of the two.
         ::usleep(30000);
         j = plant_journal(f, new_text, "1:2:3:4:5");
       },
       CutSave::set_aside, "new"},
      {"the journal made for another name",
       [&](const fs::path& f, fs::path& j) {
         fs::remove(j);
         j = plant_journal(f, new_text, std::nullopt, "other.txt");
       },
       CutSave::set_aside, "old text\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path file = dir / "return.txt";
    put_file(file, old_text);
    fs::create_hard_link(file, dir / "second.txt");
    fs::path journal = plant_journal(file, new_text);
    c.after(file, journal);
    std::string journal_held = file_bytes(journal);
    // Through a link too, as the file is read.
    fs::create_symlink(file, dir / "link.txt");
    fs::path kept;
    EXPECT_EQ(finish_cut_save(dir / "link.txt", &kept), c.told);
    EXPECT_EQ(fs::exists(file) ? file_bytes(file) : "(none)", c.left);
    if (fs::exists(file) && fs::equivalent(file, dir / "second.txt")) {
      EXPECT_EQ(file_bytes(dir / "second.txt"), c.left);
    }
    EXPECT_FALSE(fs::exists(journal));
    if (c.told == CutSave::set_aside) {
      EXPECT_EQ(kept, dir / "return.txt.unfinished-save");
      EXPECT_EQ(file_bytes(dir / "return.txt.unfinished-save"), journal_held);
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_FALSE(fs::exists(dir / "return.txt.unfinished-save"));
    }
    // Told once: the journal is gone.
    EXPECT_EQ(finish_cut_save(file), CutSave::none);
  }
}

TEST(FinishCutSave, KeepsEachJournalSetAsideUnderANameOfItsOwn) {
  TempDir dir;
  fs::path file = dir / "return.txt";
  put_file(file, "mine\n");
  put_file(dir / "return.txt.unfinished-save", "kept before");
  for (int round = 0; round < 2; ++round) {
    plant_journal(file, "text\n", std::nullopt, "other.txt");
    EXPECT_EQ(read_outcome(file), "content mine\n");
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "return.txt.unfinished-save",
                                                             "return.txt.unfinished-save-2",
                                                             "return.txt.unfinished-save-3"}));
  EXPECT_EQ(file_bytes(dir / "return.txt.unfinished-save"), "kept before");
}

TEST(WriteText, ASaveCutShortInPlaceIsCompletedByTheNextSaveOnlyForTheSameFile) {
  TempDir dir;
  put_file(dir / "return.txt", "old text\n");
  fs::create_hard_link(dir / "return.txt", dir / "second.txt");
  plant_journal(dir / "return.txt", "new text\n");
  write_in_place(dir / "return.txt", "new te");
  EXPECT_EQ(read_outcome(dir / "return.txt"), "content new text\n");
  EXPECT_EQ(file_bytes(dir / "second.txt"), "new text\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "second.txt"}));

  // A journal made for a file since replaced by another program is set aside, the file untouched
  // but for the save itself.
  plant_journal(dir / "return.txt", "stale\n");
  put_file(dir / "replacement.txt", "another program's\n");
  fs::rename(dir / "replacement.txt", dir / "return.txt");
  EXPECT_EQ(write_text(dir / "return.txt", "saved\n"), std::nullopt);
  EXPECT_EQ(file_bytes(dir / "second.txt"), "new text\n");
  EXPECT_EQ(file_bytes(dir / "return.txt"), "saved\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "return.txt.unfinished-save", "second.txt"}));
}

// Two long names alike in their first 200 bytes once shared one journal name: a read of one
// removed the other's journal.
TEST(WriteText, LongNamesAlikeInTheirFirst200BytesKeepTheirJournalsApart) {
  TempDir dir;
  const std::string one = std::string(210, 'a') + "-one.txt", two = std::string(210, 'a') + "-two.txt";
  for (const auto& n : {one, two}) {
    put_file(dir / n, "old\n");
    fs::create_hard_link(dir / n, dir / (n.substr(200) + ".link"));
  }
  // A cut-short save of the first, with its journal where a save of that name puts it.
  struct stat st;
  ASSERT_EQ(::stat((dir / one).c_str(), &st), 0);
  fs::path journal = dir / ("." + one.substr(0, 100) + "." + fnv1a_hex(one) + ".velltax-journal");
  put_file(journal, journal_bytes({one, st.st_dev, st.st_ino, "0", "new text\n"}));
  write_in_place(dir / one, "new");
  EXPECT_EQ(read_outcome(dir / two), "content old\n");
  EXPECT_EQ(write_text(dir / two, "saved\n"), std::nullopt);
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_EQ(read_outcome(dir / one), "content new text\n");
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(file_bytes(dir / two), "saved\n");
}

TEST(WriteText, AJournalOfAnotherUserIsNeverApplied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the journal to another user";
  TempDir dir;
  put_file(dir / "return.txt", "mine\n");
  fs::create_hard_link(dir / "return.txt", dir / "second.txt");
  fs::path planted = plant_journal(dir / "return.txt", "FORGED\n");
  ASSERT_EQ(::chown(planted.c_str(), kOther, kOther), 0);
  EXPECT_EQ(finish_cut_save(dir / "return.txt"), CutSave::none);
  EXPECT_EQ(read_outcome(dir / "return.txt"), "content mine\n");
  EXPECT_TRUE(fs::exists(planted));
  // A save of its own replaces the planted journal while it works and leaves none.
  EXPECT_EQ(write_text(dir / "return.txt", "saved\n"), std::nullopt);
  EXPECT_EQ(file_bytes(dir / "second.txt"), "saved\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"return.txt", "second.txt"}));
}

// A journal's reading refuses anything but a whole journal: each part missing, changed or cut short.
TEST(SaveJournal, ReadsBackExactlyWhatWasWrittenAndNothingDamaged) {
  SaveJournal written{"my return.txt", 2049, 1234567, "2049:1234567:9:1700000000000000000:1700000000000000001", "L1 5 ;\n"};
  std::string bytes = journal_bytes(written);
  auto read = read_journal(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::tie(read->name, read->device, read->inode, read->stamp_before, read->text),
            std::tie(written.name, written.device, written.inode, written.stamp_before, written.text));
  EXPECT_FALSE(read_journal(""));
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(read_journal(bytes.substr(0, cut))) << cut;
  EXPECT_FALSE(read_journal(bytes + "x"));
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] ^= 0x01;
    auto r = read_journal(changed);
    // A changed byte of the name, identity or stamp may still read (the file then does not match
    // it); every other change is refused.
    if (r) {
      EXPECT_TRUE(r->name != written.name || r->device != written.device || r->inode != written.inode ||
                  r->stamp_before != written.stamp_before)
          << at;
    }
  }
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

// New return's files: each made only where nothing has its name, all or none, never through a link.
TEST(CreateTextFiles, MakesEveryFileOrNoneAndNeverWritesThroughWhatHasTheName) {
  const std::vector<NewTextFile> files{{"US_1040.txt", "us\n"}, {"Form_8960.txt", "f\n"}, {"CA_540.txt", "ca\n"}};
  struct Case {
    const char* what;
    std::function<void(const fs::path& folder, const fs::path& outside)> plant;
    std::string told;  // "" when made
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}, ""},
      {"a file", [](const fs::path& f, const fs::path&) { put_file(f / "Form_8960.txt", "theirs"); },
       "fail Form_8960.txt is already in F."},
      {"a link to nowhere", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o / "new.txt", f / "Form_8960.txt"); },
       "fail Form_8960.txt is already in F."},
      {"a link to another file", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o / "mine.txt", f / "CA_540.txt"); },
       "fail CA_540.txt is already in F."},
      {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f / "US_1040.txt"); },
       "fail US_1040.txt is already in F."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path folder = dir / "return", outside = dir / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    put_file(outside / "mine.txt", "untouched");
    c.plant(folder, outside);
    std::vector<std::string> before = names_in(folder);
    auto made = create_text_files(folder, files, "F");
    EXPECT_EQ(made ? "" : "fail " + made.error(), c.told);
    if (c.told.empty()) {
      for (const auto& f : files) EXPECT_EQ(file_bytes(folder / f.name), f.content);
      EXPECT_EQ(names_in(folder).size(), files.size());
    } else {
      EXPECT_EQ(made.kind(), ErrorKind::exists);
      EXPECT_EQ(names_in(folder), before);
    }
    EXPECT_EQ(names_in(outside), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(file_bytes(outside / "mine.txt"), "untouched");
  }
  TempDir dir;
  for (const char* name : {"", ".", "..", "a/b.txt"}) {
    auto made = create_text_files(dir.path(), {{"ok.txt", "x"}, {name, "x"}}, "F");
    EXPECT_FALSE(made) << name;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << name;
  }
}

// Another user who can write in the folder (a shared sticky folder) plants a link at a name after
// the listing: the new return refuses, and the user's own file the link leads to is not touched.
TEST(CreateTextFiles, ALinkAnotherUserPlantsInASharedFolderIsRefusedNotFollowed) {
  testing::ScopedUser victim;
  if (!victim.made()) GTEST_SKIP() << victim.why();
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::path shared = dir / "shared", home = dir / "home";
  fs::create_directory(shared);
  fs::create_directory(home);
  fs::permissions(shared, fs::perms(01777));
  ASSERT_EQ(::chown(home.c_str(), victim.uid(), victim.gid()), 0);
  put_owned(home / "secret.txt", victim.uid(), victim.gid(), 0600);
  fs::create_symlink(home / "secret.txt", shared / "US_1040.txt");
  ASSERT_EQ(::lchown((shared / "US_1040.txt").c_str(), kOther, kOther), 0);
  std::string got = as_ids({victim.uid(), victim.gid(), {}}, [&] {
    auto made = create_text_files(shared, {{"CA_540.txt", "ca\n"}, {"US_1040.txt", "us\n"}}, "S");
    return made ? std::string("made") : made.error();
  });
  EXPECT_EQ(got, "US_1040.txt is already in S.");
  EXPECT_EQ(file_bytes(home / "secret.txt"), "old");
  EXPECT_EQ(names_in(shared), std::vector<std::string>{"US_1040.txt"});

  // A folder of the user's that may be written but not listed still takes the new files.
  fs::path blind = home / "blind";
  fs::create_directory(blind);
  ASSERT_EQ(::chown(blind.c_str(), victim.uid(), victim.gid()), 0);
  fs::permissions(blind, fs::perms(0300));
  got = as_ids({victim.uid(), victim.gid(), {}}, [&] {
    auto made = create_text_files(blind, {{"CA_540.txt", "ca\n"}}, "B");
    return made ? std::string("made") : made.error();
  });
  EXPECT_EQ(got, "made");
  EXPECT_EQ(file_bytes(blind / "CA_540.txt"), "ca\n");
}

TEST(ReadText, RefusesAFileOverTheGivenMostWithItsSizeInWords) {
  TempDir dir;
  const size_t most = size_t{4} << 20;
  put_file(dir / "at.txt", std::string(most, 'x'));
  put_file(dir / "over.txt", std::string(most + 1, 'x'));
  put_file(dir / "big.txt", std::string(size_t{200} << 20 >> 4, 'x'));  // 12.5 MB
  auto at = read_text(dir / "at.txt", kQuote, most);
  EXPECT_TRUE(at && at.value().size() == most);
  auto over = read_text(dir / "over.txt", kQuote, most);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "P is 4,194,305 bytes, more than the 4 MB this file may be.");
  EXPECT_EQ(over.kind(), ErrorKind::too_large);
  EXPECT_EQ(read_text(dir / "big.txt", kQuote, most).error(), "P is 13 MB, more than the 4 MB this file may be.");
  EXPECT_EQ(read_text(dir / "over.txt", kQuote, 1000).error(), "P is 4 MB, more than the 1000 bytes this file may be.");
}

// The stamp is what tells a later change by another program: every change of the content, or
// of the file at the name, gives another one, even with the size and modification time kept.
TEST(FileStamp, ChangesWithEveryChangeOfTheFileAndOnlyThen) {
  TempDir dir;
  fs::path file = dir / "return.txt";
  put_file(file, "L1 5 ;\n");
  auto first = file_stamp(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp(file), first);
  (void)file_bytes(file);
  EXPECT_EQ(file_stamp(file), first) << "a read changes nothing";
  // The same size, the modification time put back.
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  write_in_place(file, "L1 6 ;\n");
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto second = file_stamp(file);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  put_file(dir / "other.txt", "L1 6 ;\n");
  fs::rename(dir / "other.txt", file);
  EXPECT_NE(file_stamp(file), second);
  EXPECT_EQ(file_stamp(dir / "missing.txt"), std::nullopt);
  EXPECT_EQ(file_stamp(std::string("return.txt\0x", 12)), std::nullopt);
}

}  // namespace
}  // namespace velltax::base
