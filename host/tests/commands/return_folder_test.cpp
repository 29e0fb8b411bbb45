// list_return_folder: a return's form files with their first lines and the times of their outputs.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "commands/return_folder_commands.h"
#include "test_support.h"

namespace velltax::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::put_file;
using testing::TempDir;

Reply list(const fs::path& folder) {
  ots::AppContext ctx{[] { return std::optional<fs::path>(); }, "/nowhere/host"};
  return dispatch("list_return_folder", {{"folder", folder.string()}}, ctx);
}

void set_mtime(const fs::path& p, time_t seconds, long nanos) {
  struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(ListReturnFolder, ListsEachFormFileWithItsTitleLineAndItsOutputsTime) {
  TempDir dir;
  put_file(dir / "US_1040.txt", "Title:  US 1040 Individual Income Tax Return 2025\r\nL1 ;\n");
  put_file(dir / "US_1040_out.txt", "L1 = 0\n");
  put_file(dir / "CA_540.txt", "Title: CA Form 540");  // no line end at all
  put_file(dir / "notes.md", "Title: not a return\n");
  put_file(dir / "empty.txt", "");
  fs::create_directories(dir / "folder.txt");
  fs::create_symlink(dir / "nowhere", dir / "dangling.txt");
  set_mtime(dir / "US_1040.txt", 1700000000, 250000000);
  set_mtime(dir / "US_1040_out.txt", 1700000100, 999999999);
  set_mtime(dir / "CA_540.txt", 1700000200, 0);
  set_mtime(dir / "empty.txt", 1700000300, 0);

  Reply r = list(dir.path());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(json::parse(r.value()), json::parse(R"({"files":[
    {"name":"CA_540.txt","first_line":"Title: CA Form 540","modified":1700000200000,"output_modified":null},
    {"name":"US_1040.txt","first_line":"Title:  US 1040 Individual Income Tax Return 2025","modified":1700000000250,"output_modified":1700000100999},
    {"name":"US_1040_out.txt","first_line":"L1 = 0","modified":1700000100999,"output_modified":null},
    {"name":"empty.txt","first_line":"","modified":1700000300000,"output_modified":null}]})"));
}

TEST(ListReturnFolder, ReadsNoFurtherThanTheFirstLinesRoom) {
  TempDir dir;
  std::string long_line(10000, 'x');
  put_file(dir / "long.txt", long_line + "\nsecond\n");
  put_file(dir / "big.txt", "Title: Big\n" + std::string(8 << 20, 'y'));
  Reply r = list(dir.path());
  ASSERT_TRUE(r) << r.error();
  json files = json::parse(r.value())["files"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["first_line"], "Title: Big");
  EXPECT_EQ(files[1]["first_line"], std::string(4096, 'x'));
}

TEST(ListReturnFolder, FailsInOneLineForAFolderItCannotList) {
  TempDir dir;
  put_file(dir / "file.txt", "x");
  const std::tuple<fs::path, std::string, base::ErrorKind> cases[] = {
      {dir / "none", ": No such file or directory (os error 2)", base::ErrorKind::not_found},
      {dir / "file.txt", ": Not a directory (os error 20)", base::ErrorKind::not_found},
  };
  for (const auto& [folder, reason, kind] : cases) {
    Reply r = list(folder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Could not list folder " + folder.string() + reason);
    EXPECT_EQ(r.kind(), kind);
  }
  ots::AppContext ctx{[] { return std::optional<fs::path>(); }, "/nowhere/host"};
  Reply r = dispatch("list_return_folder", json::object(), ctx);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid args `folder` for command `list_return_folder`: command list_return_folder missing required key folder");
  EXPECT_EQ(r.kind(), base::ErrorKind::invalid);
  EXPECT_EQ(find_command("list_return_folder")->runs_on, RunsOn::worker);
}

// A listed name may lead anywhere: its first line is read only from a plain file of the folder,
// never through a link (to /proc/kmsg, which a read drains, or a device) nor from a pipe.
TEST(ListReturnFolder, ReadsTitlesOnlyFromPlainFilesOfTheFolderItself) {
  TempDir dir;
  put_file(dir / "plain.txt", "Title: Plain\n");
  put_file(dir / "elsewhere/form.txt", "Title: Elsewhere\n");
  fs::create_symlink(dir / "elsewhere/form.txt", dir / "link.txt");
  fs::create_symlink("/proc/kmsg", dir / "kmsg.txt");
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo.txt", dir / "to-fifo.txt");
  Reply r = list(dir.path());
  ASSERT_TRUE(r) << r.error();
  json listing = json::parse(r.value());
  std::map<std::string, std::string> titles;
  for (const auto& f : listing["files"]) titles[f["name"].get<std::string>()] = f["first_line"].get<std::string>();
  // A link to a regular file is still listed (/proc/kmsg says it is one), without its title.
  std::map<std::string, std::string> expected{{"plain.txt", "Title: Plain"}, {"link.txt", ""}};
  if (fs::exists("/proc/kmsg")) expected["kmsg.txt"] = "";
  EXPECT_EQ(titles, expected);
}

// A folder of many thousands of ".txt" files must not hold the Return view: only the first names
// are looked at, and the listing says how many more there were.
TEST(ListReturnFolder, ListsAtMostItsCapAndSaysHowManyWereLeftOut) {
  TempDir dir;
  char name[32];
  for (size_t i = 0; i < kMaxListedFiles + 5; ++i) {
    std::snprintf(name, sizeof name, "f%05zu.txt", i);
    put_file(dir / name, "Title: x\n");
  }
  put_file(dir / "zz-notes.md", "not listed, not counted");
  Reply r = list(dir.path());
  ASSERT_TRUE(r) << r.error();
  json listing = json::parse(r.value());
  ASSERT_EQ(listing["files"].size(), kMaxListedFiles);
  EXPECT_EQ(listing["files"][0]["name"], "f00000.txt");
  EXPECT_EQ(listing["files"].back()["name"], "f01999.txt");
  EXPECT_EQ(listing["left_out"], 5);
  for (const char* gone : {"f00000.txt", "f00001.txt", "f00002.txt", "f00003.txt", "f00004.txt"}) fs::remove(dir / gone);
  EXPECT_FALSE(json::parse(list(dir.path()).value()).contains("left_out"));
}

}  // namespace
}  // namespace velltax::commands
