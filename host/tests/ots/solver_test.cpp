#include "ots/solver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "ots/test_support.h"

namespace velltax::ots {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::install_test_solver;
using testing::put_file;
using testing::ScopedEnv;
using testing::TempDir;

TEST(OutputFileName, IsTheStemAndOutSuffix) {
  const std::pair<std::string, std::string> cases[] = {
      {"US_1040_2025.txt", "US_1040_2025_out.txt"}, {"a.b.txt", "a.b_out.txt"}, {"mytax", "mytax_out.txt"},
      {".txt", ".txt_out.txt"},                     {"report.", "report_out.txt"}, {"..txt", "._out.txt"},
  };
  for (const auto& [n, out] : cases) EXPECT_EQ(output_file_name(n), out) << n;
}

TEST(WorkFolder, ComesFromTmpdirWhenSetEvenEmpty) {
  const std::pair<std::optional<std::string>, fs::path> cases[] = {
      {"/var/tmp/me", "/var/tmp/me/velltax-tax-work"},
      {std::nullopt, "/tmp/velltax-tax-work"},
      {"", "velltax-tax-work"},
  };
  for (const auto& [tmpdir, expected] : cases) {
    ScopedEnv env("TMPDIR", tmpdir);
    EXPECT_EQ(work_folder(), expected);
  }
}

// An OpenTaxSolver folder with the test solver as "bin/solve", and a private TMPDIR.
class RunSolver : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir / "ots";
  fs::path tmp = dir / "tmp";
  fs::path work = tmp / "velltax-tax-work";
  ScopedEnv env{"TMPDIR", tmp.string()};
  AppContext ctx{[]() -> std::optional<fs::path> { return std::nullopt; }, "/nowhere/host"};

  void SetUp() override {
    fs::create_directories(tmp);
    install_test_solver(root / "bin/solve");
  }

  Result<SolverRun> run(const std::string& content, const std::string& name = "in.txt",
                        const std::string& solver = "solve") {
    return run_solver(ctx, root.string(), solver, name, content);
  }
};

TEST_F(RunSolver, ExitCodeConsoleAndOutputFile) {
  auto r = run("out to stdout\nerr to stderr\noutput result line\nexit 3\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().status_code, 3);
  EXPECT_EQ(r.value().stdout_text, "to stdout\n");
  EXPECT_EQ(r.value().stderr_text, "to stderr\n");
  EXPECT_EQ(r.value().output_path, (work / "in_out.txt").string());
  EXPECT_EQ(r.value().output_text, "result line");
  EXPECT_EQ(file_bytes(work / "in.txt"), "out to stdout\nerr to stderr\noutput result line\nexit 3\n");
}

TEST_F(RunSolver, SignalGivesNoStatusButStillTheOutput) {
  auto r = run("output partial\nsignal " + std::to_string(SIGKILL) + "\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().status_code, std::nullopt);
  EXPECT_EQ(r.value().output_text, "partial");
}

TEST_F(RunSolver, NoOutputFileGivesNullsEvenAfterAnEarlierRunLeftOne) {
  put_file(work / "in_out.txt", "stale results of an earlier run");
  auto r = run("out nothing written\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().status_code, 0);
  EXPECT_EQ(r.value().output_path, std::nullopt);
  EXPECT_EQ(r.value().output_text, std::nullopt);
  EXPECT_FALSE(fs::exists(work / "in_out.txt"));
}

TEST_F(RunSolver, ConsoleBytesThatAreNotUtf8BecomeReplacementCharacters) {
  auto r = run("outhex 61e962\nerrhex ff0a\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text, "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(r.value().stderr_text, "\xEF\xBF\xBD\n");
}

TEST_F(RunSolver, OutputFileThatIsNotUtf8FailsTheCommand) {
  auto r = run("outputhex 636166e9\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Solver ran but output could not be read from " + (work / "in_out.txt").string() +
                           ": stream did not contain valid UTF-8");
}

TEST_F(RunSolver, StandardInputIsEmptyAndArgumentsAreTheProgramAndBareName) {
  auto r = run("stdin\nargs\n", "  US_1040_2025.txt ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text,
            "stdin bytes: 0\n" + (root / "bin/solve").string() + "|US_1040_2025.txt|" + fs::canonical(work).string() + "\n");
  EXPECT_TRUE(fs::exists(work / "US_1040_2025.txt"));
}

TEST_F(RunSolver, LargeOutputOnBothStreamsDoesNotStall) {
  auto r = run("flood 50\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text.size(), 50u << 20);
  EXPECT_EQ(r.value().stderr_text.size(), 50u << 20);
}

TEST_F(RunSolver, PrefersThePlatformFolderAndNamesTheSecondPlaceWhenNeitherExists) {
  install_test_solver(root / "bin/linux/solve");
  // Only a program that really is under bin/linux can see its own path there.
  auto r = run("args\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text.substr(0, r.value().stdout_text.find('|')), (root / "bin/linux/solve").string());

  auto missing = run("args\n", "in.txt", "absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Solver binary does not exist: " + (root / "bin/absent").string());
}

TEST_F(RunSolver, ProgramsThatCannotStart) {
  install_test_solver(root / "bin/not-executable", fs::perms(0644));
  auto no_exec = run("exit 0\n", "in.txt", "not-executable");
  ASSERT_FALSE(no_exec);
  EXPECT_EQ(no_exec.error(),
            "Could not run solver " + (root / "bin/not-executable").string() + ": Permission denied (os error 13)");

  // An empty name finds the folder bin itself, which the system refuses to run.
  auto folder = run("exit 0\n", "in.txt", "");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Could not run solver " + (root / "bin").string() + ": Permission denied (os error 13)");
}

TEST_F(RunSolver, NameChecksComeBeforeAnythingTouchesTheDisk) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"solve", "", "Input file name is required."},
      {"solve", "   ", "Input file name is required."},
      {"solve", "returns/US.txt", "Use a file name only, without folder separators."},
      {"solve", "US.txt/", "Use a file name only, without folder separators."},
      {"solve", ".", "Use a file name only, without folder separators."},
      {"solve", " .. ", "Use a file name only, without folder separators."},
      {"../../usr/bin/env", "in.txt", "Path cannot leave the OpenTaxSolver folder."},
      {"../../usr/bin/env", "", "Path cannot leave the OpenTaxSolver folder."},  // the solver's text wins
      {"absent", "a/b", "Solver binary does not exist: " + (root / "bin/absent").string()},
  };
  for (const auto& [solver, name, text] : cases) {
    auto r = run("exit 0\n", name, solver);
    ASSERT_FALSE(r) << solver << " " << name;
    EXPECT_EQ(r.error(), text) << solver << " " << name;
  }
  EXPECT_FALSE(fs::exists(work));
}

TEST_F(RunSolver, BackslashIsAnOrdinaryCharacterInTheName) {
  auto r = run("echo-input\n", "a\\b.txt");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().output_path, (work / "a\\b_out.txt").string());
}

TEST_F(RunSolver, WorkFolderThatCannotBeMade) {
  put_file(tmp / "blocker", "a file where a folder should be");
  ScopedEnv blocked("TMPDIR", (tmp / "blocker").string());
  auto r = run("exit 0\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not create work directory " + (tmp / "blocker/velltax-tax-work").string() +
                           ": Not a directory (os error 20)");

  put_file(tmp / "file-w/velltax-tax-work", "");
  ScopedEnv taken("TMPDIR", (tmp / "file-w").string());
  r = run("exit 0\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not create work directory " + (tmp / "file-w/velltax-tax-work").string() +
                           ": File exists (os error 17)");
}

TEST_F(RunSolver, EmptyTmpdirAndRelativeFolderMeanTheCurrentFolder) {
  fs::path old = fs::current_path();
  fs::current_path(dir.path());
  ScopedEnv empty("TMPDIR", std::string());
  auto r = run_solver(ctx, "ots", "solve", "in.txt", "args\necho-input\n");
  fs::current_path(old);
  ASSERT_TRUE(r) << r.error();
  // The relative solver path is made absolute before the start in the work folder.
  EXPECT_EQ(r.value().stdout_text.substr(0, r.value().stdout_text.find('|')), (root / "bin/solve").string());
  EXPECT_EQ(r.value().output_path, "velltax-tax-work/in_out.txt");
  EXPECT_EQ(file_bytes(dir / "velltax-tax-work/in_out.txt"), "args\necho-input\n");
}

TEST_F(RunSolver, RunsFromTwoProcessesAtOnceKeepTheirOwnFiles) {
  // Each child runs the same input name with its own text and reports whether it got its own text back.
  auto child = [&](const std::string& tag) {
    pid_t pid = ::fork();
    if (pid == 0) {
      std::string content = "pause 200\necho-input\n# " + tag + "\n";
      auto r = run(content, "shared.txt");
      _exit(r && r.value().output_text == content ? 0 : 1);
    }
    return pid;
  };
  pid_t a = child("first"), b = child("second");
  for (pid_t pid : {a, b}) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace
}  // namespace velltax::ots
