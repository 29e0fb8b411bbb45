#include "shell/chooser_seam.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace velltax::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::file_bytes;
using testing::put_file;
using testing::TempDir;

TEST(ChooserPurpose, OnlyTheThreeNamesExactly) {
  EXPECT_EQ(chooser_purpose("open"), ChooserPurpose::open);
  EXPECT_EQ(chooser_purpose("save"), ChooserPurpose::save);
  EXPECT_EQ(chooser_purpose("folder"), ChooserPurpose::folder);
  for (const char* other : {"Open", "save ", "", "dir"}) EXPECT_FALSE(chooser_purpose(other)) << other;
  EXPECT_EQ(unknown_purpose_text("dir"), "The chooser's purpose must be open, save or folder, not dir.");
}

TEST(ChooserStart, StartsInTheFolderOfThePathOrTheNearestOneAbove) {
  TempDir dir;
  fs::path home = dir / "home";
  put_file(dir / "returns 2025/my1040.txt", "x");
  fs::create_directories(home);
  using P = ChooserPurpose;
  const std::tuple<P, std::string, fs::path, std::string> cases[] = {
      {P::open, (dir / "returns 2025/my1040.txt").string(), dir / "returns 2025", ""},
      {P::save, (dir / "returns 2025/my1040.txt").string(), dir / "returns 2025", "my1040.txt"},
      {P::save, (dir / "returns 2025/new.txt").string(), dir / "returns 2025", "new.txt"},
      {P::save, (dir / "returns 2025/later/new.txt").string(), dir / "returns 2025", "new.txt"},
      {P::save, (dir / "returns 2025").string(), dir / "returns 2025", ""},
      {P::save, (dir / "returns 2025/").string(), dir / "returns 2025/", ""},
      {P::folder, (dir / "returns 2025").string(), dir / "returns 2025", ""},
      {P::folder, (dir / "gone/OpenTaxSolver2025").string(), dir.path(), ""},
      {P::open, "returns 2025/my1040.txt", dir / "returns 2025", ""},  // from the current folder
      {P::open, "", home, ""},
      {P::folder, "__bundled__", dir.path(), ""},  // the marker names no folder here
      {P::save, std::string("a\0b", 3), home, ""},
  };
  for (const auto& [purpose, start_path, folder, name] : cases) {
    ChooserStart start = chooser_start(purpose, start_path, dir.path(), home);
    EXPECT_EQ(start.folder, folder) << start_path;
    EXPECT_EQ(start.name, name) << start_path;
  }
}

TEST(ChooserSeam, RecordsEachQuestionAndAnswersWithTheFilesContent) {
  TempDir dir;
  fs::path seam = dir / "chooser";
  put_file(seam, "/home/a/returns/my 1040.txt\n");
  auto first = answer_from_seam(seam, "open", "~/returns/x.txt");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first.value(), "/home/a/returns/my 1040.txt");

  put_file(seam, "");
  auto cancelled = answer_from_seam(seam, "folder", "");
  ASSERT_TRUE(cancelled) << cancelled.error();
  EXPECT_EQ(cancelled.value(), std::nullopt);

  put_file(seam, "two lines\n\n");  // only one trailing line feed goes
  EXPECT_EQ(answer_from_seam(seam, "save", "a\tb").value(), "two lines\n");
  EXPECT_EQ(file_bytes(dir / "chooser.asked"), "open\t~/returns/x.txt\nfolder\t\nsave\ta\tb\n");

  fs::remove(seam);
  EXPECT_EQ(answer_from_seam(seam, "open", "").error(),
            "Could not read file " + seam.string() + ": No such file or directory (os error 2)");
}

TEST(ChooserSeam, AnswersSeparatedByNulGoOneToEachQuestionInTurn) {
  TempDir dir;
  fs::path seam = dir / "chooser";
  put_file(seam, "/new/2025\n\0/old/2024\n\0\0/last"s);
  std::vector<std::optional<std::string>> answers;
  for (int i = 0; i < 5; ++i) {
    auto answer = answer_from_seam(seam, "folder", "~/");
    ASSERT_TRUE(answer) << answer.error();
    answers.push_back(answer.value());
  }
  // An empty part is a cancel; the last part, once alone, answers every question after it.
  std::vector<std::optional<std::string>> expected = {"/new/2025", "/old/2024", std::nullopt, "/last", "/last"};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(file_bytes(seam), "/last");
}

}  // namespace
}  // namespace velltax::shell
