#include "ots/pdf_filler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include <optional>
#include <regex>
#include <thread>

#include "ots/scratch_folder.h"
#include "test_support.h"

namespace velltax::ots {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::put_file;
using testing::TempDir;

// A copy with the test filler and the data of form "f1040"; a return's folder whose name has spaces.
class FillPdfForms : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir / "Open Tax Solver 2025";
  fs::path folder = dir / "my returns 2025";
  fs::path output = folder / "my 1040_out.txt";

  void SetUp() override {
    fs::create_directories(root / "bin");
    fs::copy_file(VELLTAX_TEST_FILLER, root / "bin/universal_pdf_file_modifier");
    put_file(root / "src/formdata/f1040_meta.dat", "");
    put_file(root / "src/formdata/f1040_pdf.dat", "pdf data\n");
    put_file(output, "L1 = 5\n");
  }

  void meta(const std::string& instructions) { put_file(root / "src/formdata/f1040_meta.dat", instructions); }

  std::string fill(std::string_view name = "f1040", std::string_view out = {}, bool whole = false,
                   RunControl* runs = nullptr, const RunLimits& limits = {}) {
    auto r = fill_pdf_forms(root, name, out.empty() ? output.string() : std::string(out), whole, runs, limits);
    return r ? "ok " + r.value().pdf_path : "fail " + r.error();
  }

  // The partial PDFs of fills in the return's folder.
  std::vector<std::string> partial_pdfs() {
    std::vector<std::string> found;
    for (const auto& name : testing::names_in(folder)) {
      if (name.ends_with(".filling.pdf")) found.push_back(name);
    }
    return found;
  }

  std::vector<std::string> recorded_lines() {
    std::vector<std::string> lines;
    std::istringstream in(file_bytes(folder / "filler-args.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(FillPdfForms, RunsTheFillerInTheOutputsFolderWithEachArgumentWhole) {
  auto r = fill_pdf_forms(root, "f1040", output.string(), false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().pdf_path, (folder / "my 1040.pdf").string());
  EXPECT_EQ(file_bytes(folder / "my 1040.pdf"), "%PDF-stand-in\n");
  EXPECT_EQ(recorded_lines(), (std::vector<std::string>{
                                  folder.string(),
                                  (root / "bin/universal_pdf_file_modifier").string(),
                                  (root / "src/formdata/f1040_meta.dat").string(),
                                  output.string(),
                                  (root / "src/formdata/f1040_pdf.dat").string(),
                                  "-o",
                                  recorded_lines().back(),
                              }));
  // A name of its own for each fill, beside the PDF, that nobody could guess and put a link at.
  const std::regex partial(R"(\./\.my 1040-[0-9a-f]{12}\.filling\.pdf)");
  std::string first = recorded_lines().back();
  EXPECT_TRUE(std::regex_match(first, partial)) << first;
  EXPECT_EQ(partial_pdfs(), std::vector<std::string>{});

  ASSERT_EQ(fill("f1040", output.string(), true), "ok " + (folder / "my 1040.pdf").string());
  EXPECT_EQ(recorded_lines().at(2), "-round_to_whole_numbers");
  EXPECT_EQ(recorded_lines().size(), 8u);
  EXPECT_TRUE(std::regex_match(recorded_lines().back(), partial)) << recorded_lines().back();
  EXPECT_NE(recorded_lines().back(), first);
}

TEST_F(FillPdfForms, PathsFromTheHomeFolderAndRelativeOnesReachTheFillerWhole) {
  testing::ScopedEnv home("HOME", dir.path().string());
  auto r = fill_pdf_forms(root, "f1040", "~/my returns 2025/my 1040_out.txt", false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().pdf_path, "~/my returns 2025/my 1040.pdf");  // as received
  EXPECT_EQ(recorded_lines().at(3), output.string());

  // A relative root and output are taken from the host's folder, though the filler runs elsewhere.
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  auto rel = fill_pdf_forms("Open Tax Solver 2025", "f1040", "my returns 2025/my 1040_out.txt", false);
  fs::current_path(cwd);
  ASSERT_TRUE(rel) << rel.error();
  EXPECT_EQ(rel.value().pdf_path, "my returns 2025/my 1040.pdf");
  EXPECT_EQ(recorded_lines().at(1), (root / "bin/universal_pdf_file_modifier").string());
  EXPECT_EQ(recorded_lines().at(0), folder.string());
}

TEST_F(FillPdfForms, ArgumentsAndPlacesAreCheckedBeforeAnythingRuns) {
  put_file(folder / "notes.txt", "");
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{"", ""}, "PDF form data name is required."},
      {{"../f1040", ""}, "PDF form data name must be a plain name, without folder separators."},
      {{"sub/f1040", ""}, "PDF form data name must be a plain name, without folder separators."},
      {{std::string("f1040\0x", 7), ""}, "PDF form data name must be a plain name, without folder separators."},
      {{"f1041", ""}, "PDF form data does not exist: " + (root / "src/formdata/f1041_meta.dat").string()},
      {{"f1040", (folder / "notes.txt").string()},
       "Not a solver output file (its name ends with _out.txt): " + (folder / "notes.txt").string()},
      {{"f1040", (folder / "other_out.txt").string()},
       "Solver output file does not exist: " + (folder / "other_out.txt").string()},
      {{"f1040", (dir / "no folder/a_out.txt").string()},
       "Solver output file does not exist: " + (dir / "no folder/a_out.txt").string()},
  };
  for (const auto& [in, text] : cases) EXPECT_EQ(fill(in.first, in.second), "fail " + text) << in.first;
  fs::remove(root / "src/formdata/f1040_pdf.dat");
  EXPECT_EQ(fill(), "fail PDF form data does not exist: " + (root / "src/formdata/f1040_pdf.dat").string());
  fs::remove(root / "bin/universal_pdf_file_modifier");
  fs::create_directories(root / "bin/universal_pdf_file_modifier");
  EXPECT_EQ(fill(), "fail PDF filler does not exist: " + (root / "bin/universal_pdf_file_modifier").string());
  EXPECT_FALSE(fs::exists(folder / "filler-args.txt"));
}

TEST_F(FillPdfForms, AFillerThatFailsSaysWhyInItsOwnWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"out Reading f1040\nerr \nerr   Cannot open 'x.pdf'  \nerr more\nnopdf\nexit 3",
       "PDF filler exited with status 3: Cannot open 'x.pdf'"},
      {"out Missing field L99\nexit 1", "PDF filler exited with status 1: Missing field L99"},
      {"exit 2", "PDF filler exited with status 2."},
      {"nopdf", "PDF filler wrote no PDF at " + (folder / "my 1040.pdf").string() + "."},
      {"nopdf\nout Nothing to do", "PDF filler wrote no PDF at " + (folder / "my 1040.pdf").string() + ": Nothing to do"},
  };
  for (const auto& [instructions, text] : cases) {
    meta(instructions);
    fs::remove(folder / "my 1040.pdf");
    EXPECT_EQ(fill(), "fail " + text) << instructions;
  }
}

TEST_F(FillPdfForms, APdfLeftByAnEarlierFillDoesNotPassForANewOne) {
  ASSERT_EQ(fill(), "ok " + (folder / "my 1040.pdf").string());
  meta("nopdf");
  EXPECT_EQ(fill(), "fail PDF filler wrote no PDF at " + (folder / "my 1040.pdf").string() + ".");
}

TEST_F(FillPdfForms, AFillCutShortLeavesTheEarlierPdfAsItWasAndNoPartialFile) {
  ASSERT_EQ(fill(), "ok " + (folder / "my 1040.pdf").string());
  const std::pair<std::string, std::string> cases[] = {
      {"partial\nexit 4", "PDF filler exited with status 4."},
      {"partial\nsleep 5000", "PDF filler did not finish within 1 s and was stopped."},
  };
  for (const auto& [instructions, text] : cases) {
    meta(instructions);
    EXPECT_EQ(fill("f1040", {}, false, nullptr, RunLimits{std::chrono::seconds(1)}), "fail " + text);
    EXPECT_EQ(file_bytes(folder / "my 1040.pdf"), "%PDF-stand-in\n") << instructions;
    EXPECT_EQ(partial_pdfs(), std::vector<std::string>{}) << instructions;
  }
  // A partial file left by a run the host never saw end does not pass for a new fill's PDF, nor
  // is it taken over.
  put_file(folder / ".my 1040.filling.pdf", "%PDF-half");
  meta("nopdf");
  EXPECT_EQ(fill(), "fail PDF filler wrote no PDF at " + (folder / "my 1040.pdf").string() + ".");
  EXPECT_EQ(file_bytes(folder / ".my 1040.filling.pdf"), "%PDF-half");
}

TEST_F(FillPdfForms, RunsAreBoundedInTimeAndBackgroundChildrenDoNotHoldTheReply) {
  meta("sleep 5000");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fill("f1040", {}, false, nullptr, RunLimits{std::chrono::seconds(1)}),
            "fail PDF filler did not finish within 1 s and was stopped.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_TRUE(testing::no_process_in_folder_soon(folder));

  meta("out done\nlinger 5000");
  start = std::chrono::steady_clock::now();
  auto r = fill_pdf_forms(root, "f1040", output.string(), false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text, "done\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_TRUE(testing::no_process_in_folder_soon(folder));  // the lingering child went with its group
}

TEST_F(FillPdfForms, TheStopOfTheSolverRunsEndsARunningFillToo) {
  RunControl runs;
  meta("linger 600000\nsleep 600000");
  std::optional<std::string> result;
  std::thread runner([&] { result = fill("f1040", {}, false, &runs); });
  // The filler is running once its process is seen working in the output's folder.
  bool seen = false;
  for (int i = 0; i < 500 && !seen; ++i, ::usleep(10000)) seen = testing::any_process_in_folder(folder);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(runs.stop());
  runner.join();
  EXPECT_EQ(result, "fail PDF filler was stopped.");
  EXPECT_TRUE(testing::no_process_in_folder_soon(folder));
  EXPECT_FALSE(runs.stop());
}

// Killing the program mid-fill ends the filler with it; the partial PDF it left is removed at the
// next start, while a fill still running elsewhere keeps its own.
TEST_F(FillPdfForms, APartialPdfOfAFillCutShortByTheProgramsEndGoesAtTheNextStart) {
  testing::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").string());
  fs::create_directories(dir / "run");
  meta("partial\nsleep 600000");
  pid_t host = ::fork();
  if (host == 0) _exit(fill() == "" ? 0 : 1);
  bool started = false;
  for (int i = 0; i < 500 && !started; ++i, ::usleep(10000)) {
    started = partial_pdfs().size() == 1 && fs::file_size(folder / partial_pdfs()[0]) > 0;
  }
  ASSERT_TRUE(started);
  fs::path partial = folder / partial_pdfs()[0];
  // While it runs, a start leaves its file alone.
  remove_stale_scratch_files(std::time(nullptr));
  EXPECT_TRUE(fs::exists(partial));
  ::kill(host, SIGKILL);
  ::waitpid(host, nullptr, 0);
  EXPECT_TRUE(testing::no_process_in_folder_soon(folder));
  EXPECT_TRUE(fs::exists(partial));
  remove_stale_scratch_files(std::time(nullptr));
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(folder / "my 1040.pdf"));
}

TEST(FirstOutputLine, ErrorStreamFirstThenOutputFirstNonBlankLineTrimmed) {
  EXPECT_EQ(first_output_line("\n  \r\n  Error: bad  \r\nx", "out"), "Error: bad");
  EXPECT_EQ(first_output_line("", "\n\tWarning\n"), "Warning");
  EXPECT_EQ(first_output_line(" \n", "\n"), "");
  EXPECT_EQ(first_output_line("last line without end", ""), "last line without end");
}

}  // namespace
}  // namespace velltax::ots

namespace velltax::ots {
namespace {

// A link at the PDF's path stays a link: the filled PDF replaces the file it leads to, as a save
// writes through a link.
TEST_F(FillPdfForms, ALinkAtThePdfsPathIsKeptAndItsFileFilled) {
  fs::create_directories(dir / "kept forms");
  put_file(dir / "kept forms/1040 filed.pdf", "old\n");
  fs::create_symlink("../kept forms/1040 filed.pdf", folder / "my 1040.pdf");
  ASSERT_EQ(fill(), "ok " + (folder / "my 1040.pdf").string());
  EXPECT_TRUE(fs::is_symlink(folder / "my 1040.pdf"));
  EXPECT_EQ(file_bytes(dir / "kept forms/1040 filed.pdf"), "%PDF-stand-in\n");
  // Filled in the folder of the file it leads to (where the test filler keeps its record too).
  EXPECT_EQ(testing::names_in(dir / "kept forms"), (std::vector<std::string>{"1040 filed.pdf", "filler-args.txt"}));

  // A link to no file yet: the file is made where it leads, in a folder of the user's.
  fs::remove(dir / "kept forms/1040 filed.pdf");
  ASSERT_EQ(fill(), "ok " + (folder / "my 1040.pdf").string());
  EXPECT_EQ(file_bytes(dir / "kept forms/1040 filed.pdf"), "%PDF-stand-in\n");
}

// Another user's link in a shared sticky folder is refused, as the kernel refuses to follow it.
TEST_F(FillPdfForms, AnotherUsersLinkInAStickyFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  fs::path shared = dir / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  put_file(shared / "t_out.txt", "L1 = 5\n");
  put_file(dir / "victim.pdf", "mine\n");
  fs::create_symlink(dir / "victim.pdf", shared / "t.pdf");
  ASSERT_EQ(::lchown((shared / "t.pdf").c_str(), 65534, 65534), 0);
  EXPECT_EQ(fill("f1040", (shared / "t_out.txt").string()),
            "fail Could not put the PDF in place at " + (shared / "t.pdf").string() + ": Permission denied (os error 13)");
  EXPECT_EQ(file_bytes(dir / "victim.pdf"), "mine\n");
}

// In a shared sticky folder, only the user's own plain file at the PDF's name is replaced: a
// special file or another user's file is refused before the filler starts; and the name the
// filler writes to cannot be taken beforehand (a link at the old fixed name is left alone).
TEST_F(FillPdfForms, APdfNameThatIsNotTheUsersPlainFileIsRefusedBeforeTheFillerStarts) {
  fs::path shared = dir / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  fs::path out = shared / "t_out.txt", pdf = shared / "t.pdf", victim = dir / "victim.txt";
  put_file(out, "L1 = 5\n");
  const std::string stem = "fail Velltax did not start the PDF filler: " + pdf.string() + " ";
  const std::string tail = " Remove or rename that file, then try again.";

  ASSERT_EQ(::mkfifo(pdf.c_str(), 0600), 0);
  EXPECT_EQ(fill("f1040", out.string()), stem + "is not a regular file." + tail);
  EXPECT_FALSE(fs::exists(shared / "filler-args.txt"));
  fs::remove(pdf);
  if (::geteuid() == 0) {
    put_file(pdf, "theirs\n");
    ASSERT_EQ(::chown(pdf.c_str(), 65534, 65534), 0);
    EXPECT_EQ(fill("f1040", out.string()), stem + "belongs to another user." + tail);
    EXPECT_EQ(file_bytes(pdf), "theirs\n");
    EXPECT_FALSE(fs::exists(shared / "filler-args.txt"));
    fs::remove(pdf);
  }

  put_file(victim, "mine\n");
  fs::create_symlink(victim, shared / ".t.filling.pdf");
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown((shared / ".t.filling.pdf").c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(fill("f1040", out.string()), "ok " + pdf.string());
  EXPECT_EQ(file_bytes(pdf), "%PDF-stand-in\n");
  EXPECT_FALSE(fs::is_symlink(pdf));
  EXPECT_EQ(file_bytes(victim), "mine\n");
  EXPECT_TRUE(fs::is_symlink(shared / ".t.filling.pdf"));
}

}  // namespace
}  // namespace velltax::ots
