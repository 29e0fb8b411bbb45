#include "ots/solver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <iostream>
#include <regex>
#include <optional>
#include <thread>
#include <tuple>

#include "base/file_stamp.h"
#include "ots/scratch_folder.h"
#include "test_support.h"

namespace velltax::ots {
namespace {

using base::Result;

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::install_test_solver;
using testing::names_in;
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

TEST(ScratchFolderPath, IsTheRuntimeFoldersOrAFolderOfTheUserInTheTemporaryFolder) {
  std::string own = "velltax-" + std::to_string(::geteuid());
  using Env = std::optional<std::string>;
  const std::tuple<Env, Env, fs::path> cases[] = {
      {"/run/user/7", "/var/tmp/me", "/run/user/7/velltax"},
      {std::nullopt, "/var/tmp/me", "/var/tmp/me/" + own},
      {std::nullopt, std::nullopt, "/tmp/" + own},
      {"", "", "/tmp/" + own},
      {"relative/run", "/var/tmp/me", "/var/tmp/me/" + own},  // not a usable runtime folder
  };
  for (const auto& [runtime, tmpdir, expected] : cases) {
    ScopedEnv r("XDG_RUNTIME_DIR", runtime), t("TMPDIR", tmpdir);
    EXPECT_EQ(scratch_folder_path(), expected);
  }
}

// An OpenTaxSolver folder with the test solver as "bin/solve", and a runtime folder of its own.
class RunSolver : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir / "ots";
  fs::path runtime = dir / "run";
  fs::path work = runtime / "velltax";
  ScopedEnv env{"XDG_RUNTIME_DIR", runtime.string()};
  AppContext ctx{[]() -> std::optional<fs::path> { return std::nullopt; }, "/nowhere/host"};

  void SetUp() override {
    fs::create_directories(runtime);
    install_test_solver(root / "bin/solve");
    // As the program runs: each run kept by the keeper program.
    ctx.run_keeper = VELLTAX_RUN_KEEPER;
  }

  Result<SolverRun> run(const std::string& content, const std::string& name = "in.txt",
                        const std::string& solver = "solve") {
    return run_solver(ctx, root.string(), solver, name, content);
  }
};

// What a run guarantees holds whichever keeps it: the keeper program, or where there is none a
// forked copy of this process.
class EitherKeeper : public RunSolver, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RunSolver::SetUp();
    if (!GetParam()) ctx.run_keeper.clear();
  }
};
INSTANTIATE_TEST_SUITE_P(Keepers, EitherKeeper, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "KeeperProgram" : "ForkedKeeper"; });

TEST_P(EitherKeeper, ExitCodeConsoleAndOutputFile) {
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
  fs::create_directory(work);
  fs::permissions(work, fs::perms(0700));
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

TEST_P(EitherKeeper, StandardInputIsEmptyAndArgumentsAreTheProgramAndBareName) {
  auto r = run("stdin\nargs\n", "  US_1040_2025.txt ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text,
            "stdin bytes: 0\n" + (root / "bin/solve").string() + "|US_1040_2025.txt|" + fs::canonical(work).string() + "\n");
  EXPECT_TRUE(fs::exists(work / "US_1040_2025.txt"));
}

TEST_F(RunSolver, LargeOutputOnBothStreamsIsReadToTheEndAndKeptToItsTwoEnds) {
  auto r = run("flood 50\nout last line\n");
  ASSERT_TRUE(r) << r.error();
  const size_t mib = 1 << 20;
  auto expected = [&](size_t total, const std::string& end) {
    return std::string(mib, 'x') + "\n[" + std::to_string(total - 2 * mib) + " bytes left out]\n" +
           std::string(mib - end.size(), 'x') + end;
  };
  // Compared whole, but not printed whole on a difference.
  EXPECT_TRUE(r.value().stdout_text == expected(50 * mib + 10, "last line\n")) << r.value().stdout_text.substr(mib, 40);
  EXPECT_TRUE(r.value().stderr_text == expected(50 * mib, "")) << r.value().stderr_text.substr(mib, 40);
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

TEST_P(EitherKeeper, ProgramsThatCannotStart) {
  install_test_solver(root / "bin/not-executable", fs::perms(0644));
  auto no_exec = run("exit 0\n", "in.txt", "not-executable");
  ASSERT_FALSE(no_exec);
  EXPECT_EQ(no_exec.error(),
            "Could not run solver " + (root / "bin/not-executable").string() + ": Permission denied (os error 13)");
  EXPECT_EQ(no_exec.kind(), base::ErrorKind::permission_denied);

  // An empty name finds the folder bin itself, which the system refuses to run.
  auto folder = run("exit 0\n", "in.txt", "");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Could not run solver " + (root / "bin").string() + ": Permission denied (os error 13)");
}

TEST_F(RunSolver, AKeeperProgramThatCannotStartLeavesTheRunToTheWindowsOwnKeeper) {
  ctx.run_keeper = dir / "no-keeper";
  auto r = run("output result line\nexit 0\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().status_code, 0);
  EXPECT_TRUE(fs::exists(work / "in_out.txt"));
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

// A private folder made in place of the usual scratch name: "velltax-XXXXXX" beside it, 0700.
bool is_private_folder_beside(const fs::path& folder, const fs::path& usual) {
  struct stat st;
  return folder.parent_path() == usual.parent_path() &&
         std::regex_match(folder.filename().string(), std::regex(usual.filename().string() + "-[A-Za-z0-9]{6}")) &&
         ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
         st.st_uid == ::geteuid();
}

TEST_F(RunSolver, AnUnusableScratchNameGivesAFreshPrivateFolderAndIsLeftAsItWas) {
  fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms(0700));
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { fs::create_directory_symlink(elsewhere, work); }, "a link"},
      {[&] { put_file(work, "a file"); }, "a file"},
      {[&] {
         fs::create_directory(work);
         fs::permissions(work, fs::perms(0755));
       },
       "a folder open to others"},
      {[&] {
         fs::create_directory(work);
         fs::permissions(work, fs::perms(0700));
         ASSERT_EQ(::chown(work.c_str(), 1234, 1234), 0);
       },
       "a folder of another user"},
  };
  for (const auto& [make, what] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(work);
    if (what == "a folder of another user" && ::geteuid() != 0) {
      std::cout << "[  SKIPPED ] giving the folder to another user needs root\n";
      continue;
    }
    make();
    auto r = run("echo-input\n");
    ASSERT_TRUE(r) << r.error();
    fs::path used = fs::path(r.value().output_path.value_or("")).parent_path();
    EXPECT_TRUE(is_private_folder_beside(used, work)) << used;
    EXPECT_EQ(r.value().output_text, "echo-input\n");
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(testing::mode_of(work), 0700u);  // the last case's folder, untouched

  // A runtime folder that cannot hold one.
  fs::remove_all(work);
  put_file(dir / "blocker", "a file where a folder should be");
  ScopedEnv blocked("XDG_RUNTIME_DIR", (dir / "blocker").string());
  auto r = run("exit 0\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not create work directory " + (dir / "blocker/velltax").string() +
                           ": Not a directory (os error 20)");
  EXPECT_EQ(r.kind(), base::ErrorKind::not_found);
}

// Another user who takes the usual name in the shared temporary folder first, as a folder of
// theirs or a link into one, neither stops the user's runs nor receives their return.
TEST(ScratchFolder, ANameTakenByAnotherUserInTheSharedTemporaryFolderIsNotUsed) {
  testing::ScopedUser user;
  if (!user.made()) GTEST_SKIP() << user.why();
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::path tmp = dir / "tmp", theirs = dir / "theirs", root = dir / "ots";
  fs::create_directories(tmp);
  fs::permissions(tmp, fs::perms(01777));
  install_test_solver(root / "bin/solve");
  fs::path usual = tmp / ("velltax-" + std::to_string(user.uid()));
  for (bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "a link" : "a folder");
    fs::remove_all(usual);
    fs::remove_all(theirs);
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms(0777));
    ASSERT_EQ(::chown(theirs.c_str(), 1234, 1234), 0);
    if (as_link) {
      fs::create_directory_symlink(theirs, usual);
      ASSERT_EQ(::lchown(usual.c_str(), 1234, 1234), 0);
    } else {
      fs::create_directory(usual);
      fs::permissions(usual, fs::perms(0777));
      ASSERT_EQ(::chown(usual.c_str(), 1234, 1234), 0);
    }
    int code = testing::as_user(user.uid(), user.gid(), [&] {
      ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt), tmpdir("TMPDIR", tmp.string());
      AppContext ctx;
      ctx.host_source_dir = "/nowhere/host";
      auto r = run_solver(ctx, root.string(), "solve", "in.txt", "echo-input\n");
      if (!r) return 1;
      fs::path used = fs::path(r.value().output_path.value_or("")).parent_path();
      if (!is_private_folder_beside(used, usual)) return 2;
      return r.value().output_text == "echo-input\n" ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::is_empty(theirs));
  }
}

TEST_F(RunSolver, ScratchFilesAreTheUsersAloneAndNoLinkThereIsFollowed) {
  auto r = run("echo-input\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(testing::mode_of(work), 0700u);
  EXPECT_EQ(testing::mode_of(work / "in.txt"), 0600u);

  // A link planted under the input's name is not written through.
  put_file(dir / "victim.txt", "not to be touched");
  fs::remove(work / "in.txt");
  fs::create_symlink(dir / "victim.txt", work / "in.txt");
  r = run("echo-input\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not write solver input " + (work / "in.txt").string() +
                           ": Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(r.kind(), base::ErrorKind::invalid);
  EXPECT_EQ(file_bytes(dir / "victim.txt"), "not to be touched");
}

TEST_F(RunSolver, FilesOfEarlierStartsAreRemovedWhileTheLockAndNewerFilesStay) {
  ASSERT_TRUE(run("output x\n"));
  put_file(work / "fresh.txt", "written after the start");
  std::time_t started = std::time(nullptr);
  for (const char* name : {"in.txt", "in_out.txt", kScratchLockName}) {
    struct timeval long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes((work / name).c_str(), long_ago), 0);
  }
  remove_stale_scratch_files(started);
  EXPECT_EQ(names_in(work), (std::vector<std::string>{kScratchLockName, "fresh.txt"}));
}

// A second window started while the first one's run goes on must not take that run's input.
TEST_F(RunSolver, CleanUpLeavesTheFilesOfARunThatIsGoingOn) {
  std::optional<Result<SolverRun>> result;
  const std::string content = "pause 1000\necho-input\n";
  std::thread runner([&] { result.emplace(run(content)); });
  bool written = false;
  for (int i = 0; i < 500 && !written; ++i, ::usleep(10000)) written = testing::any_process_in_folder(work);
  EXPECT_TRUE(written);
  // Every file there is older than this start.
  remove_stale_scratch_files(std::time(nullptr) + 10);
  EXPECT_TRUE(fs::exists(work / "in.txt"));
  runner.join();
  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  EXPECT_EQ(result->value().output_text, content);
  remove_stale_scratch_files(std::time(nullptr) + 10);
  EXPECT_EQ(names_in(work), std::vector<std::string>{kScratchLockName});
}

TEST_F(RunSolver, CleanUpRemovesThePrivateFoldersOfEndedProcessesOnly) {
  // As processes that could not use the usual name leave them: one ended, one still running.
  for (const char* name : {"velltax-ended1", "velltax-alive1"}) {
    fs::create_directory(runtime / name);
    fs::permissions(runtime / name, fs::perms(0700));
    put_file(runtime / name / "in.txt", "input");
    put_file(runtime / name / ".velltax-owner.lock", "");
  }
  int held = ::open((runtime / "velltax-alive1/.velltax-owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  remove_stale_scratch_files(std::time(nullptr));
  ::close(held);
  EXPECT_EQ(names_in(runtime), std::vector<std::string>{"velltax-alive1"});
  EXPECT_EQ(names_in(runtime / "velltax-alive1"), (std::vector<std::string>{".velltax-owner.lock", "in.txt"}));
}

TEST_F(RunSolver, AWaitForAnotherInstancesRunIsBounded) {
  ASSERT_TRUE(run("exit 0\n"));
  int held = ::open((work / kScratchLockName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ctx.run_limits.lock_wait = std::chrono::milliseconds(200);
  auto r = run("exit 0\n");
  ::close(held);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Another Velltax computation is still running in " + work.string() +
                           "; try again when it has finished.");
  EXPECT_EQ(r.kind(), base::ErrorKind::busy);
}

// Another folder put at the work folder's path while the solver runs (where the folder that holds
// it is one others can write) must not pass its file off as the run's output.
TEST_F(RunSolver, TheOutputIsReadFromTheFolderTheRunWorkedIn) {
  std::optional<Result<SolverRun>> result;
  std::thread runner([&] { result.emplace(run("output computed\npause 1000\n")); });
  bool written = false;
  for (int i = 0; i < 500 && !written; ++i, ::usleep(10000)) written = fs::exists(work / "in_out.txt");
  ASSERT_TRUE(written);
  fs::rename(work, runtime / "moved");
  fs::create_directory(work);
  fs::permissions(work, fs::perms(0700));
  put_file(work / "in_out.txt", "FORGED BY ATTACKER");
  runner.join();
  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  EXPECT_EQ(result->value().output_text, "computed");
}

// The wait is told while it lasts, and Stop ends it at once.
TEST_F(RunSolver, AWaitForAnotherInstancesRunIsToldAndStoppable) {
  ASSERT_TRUE(run("exit 0\n"));
  int held = ::open((work / kScratchLockName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ctx.run_limits.lock_wait = std::chrono::seconds(60);
  EXPECT_FALSE(ctx.runs->waiting());
  std::optional<base::Result<SolverRun>> r;
  std::thread waiting_run([&] { r.emplace(run("exit 0\n")); });
  bool told = false;
  for (int i = 0; i < 500 && !told; ++i, ::usleep(10000)) told = ctx.runs->waiting();
  EXPECT_TRUE(told);
  ctx.runs->stop();
  waiting_run.join();
  ::close(held);
  ASSERT_TRUE(r && !*r);
  EXPECT_EQ(r->error(), "Solver was stopped.");
  EXPECT_EQ(r->kind(), base::ErrorKind::stopped);
  EXPECT_FALSE(ctx.runs->waiting());
}

TEST_F(RunSolver, OddNames) {
  std::string long_stem(247, 's');  // with "_out.txt", 255 bytes: the most one name may hold
  const std::tuple<std::string, std::string, std::string> cases[] = {
      // solver, input name, outcome
      {std::string("solve\0x", 7), "in.txt", "fail Solver name must not contain a NUL character."},
      {"solve", std::string("in.txt\0.sh", 10), "fail Input file name must not contain a NUL character."},
      {"solve", "-in.txt", "ok ./-in.txt -in_out.txt"},
      {"solve", long_stem + ".txt", "ok " + long_stem + ".txt " + long_stem + "_out.txt"},
      {"solve", long_stem + "s.txt", "fail Input file name is too long: its output file name would be longer than 255 bytes."},
  };
  for (const auto& [solver, name, outcome] : cases) {
    auto r = run("args\necho-input\n", name, solver);
    std::string got = r ? "ok " + r.value().stdout_text.substr(r.value().stdout_text.find('|') + 1) : "fail " + r.error();
    if (r) got = got.substr(0, got.find('|')) + " " + fs::path(r.value().output_path.value_or("none")).filename().string();
    EXPECT_EQ(got, outcome) << name;
  }
  EXPECT_FALSE(fs::exists(work / "in.txt"));  // the name cut at its NUL was never written
}

// What a solver leaves running: a child in its process group holding its console, and one in a
// session of its own.
constexpr const char* kLeftBehind = "background 600\nsession 600\n";

TEST_P(EitherKeeper, ARunThatOutlivesItsTimeLimitIsStoppedWithEverythingItStarted) {
  ctx.run_limits.time_limit = std::chrono::seconds(1);
  auto r = run(std::string(kLeftBehind) + "pause 600000\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Solver did not finish within 1 s and was stopped.");
  EXPECT_TRUE(testing::no_process_in_folder_soon(work));
}

TEST_P(EitherKeeper, ASolverThatEndsLeavesNothingRunning) {
  ctx.run_limits.pipe_grace = std::chrono::milliseconds(300);
  auto r = run("session 600\nexit 0\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().status_code, 0);
  EXPECT_TRUE(testing::no_process_in_folder_soon(work));
}

// Killing the program mid-run leaves no solver, nor anything the solver started, behind: killed
// alone, or with its whole process group (the keeper is in a group of its own, so it is not
// killed with it, and still ends the run); and so when the solver has stopped one of its keepers.
TEST_P(EitherKeeper, NothingOutlivesTheProgramKilledMidRun) {
  for (const char* before : {"", "parent 19\n", "grandparent 19\n"}) {
    for (bool whole_group : {false, true}) {
      SCOPED_TRACE(std::string(before) + (whole_group ? "its process group killed" : "the process killed"));
      pid_t host = ::fork();
      if (host == 0) {
        ::setpgid(0, 0);
        auto r = run(std::string(kLeftBehind) + before + "pause 600000\n");
        _exit(r ? 0 : 1);
      }
      ::setpgid(host, host);
      // The solver and the two programs it leaves.
      bool running = false;
      for (int i = 0; i < 500 && !running; ++i, ::usleep(10000)) running = testing::processes_in_folder(work) == 3;
      EXPECT_TRUE(running);
      ::kill(whole_group ? -host : host, SIGKILL);
      ::waitpid(host, nullptr, 0);
      EXPECT_TRUE(testing::no_process_in_folder_soon(work));
    }
  }
}

// A solver that kills its keeper (the parent it sees, or the keeper above that) ends with it,
// and so does what it started, a program in a session of its own among them.
TEST_P(EitherKeeper, ASolverThatKillsItsKeeperEndsWithEverythingItStarted) {
  for (const char* whom : {"parent", "grandparent"}) {
    SCOPED_TRACE(whom);
    auto r = run(std::string(kLeftBehind) + whom + " 9\npause 600000\n");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value().status_code, std::nullopt);  // ended by a signal
    EXPECT_TRUE(testing::no_process_in_folder_soon(work));
  }
}

// A solver that stops its keeper can neither hold the run nor keep the scratch folder's lock:
// ended by itself, the run fails in plain words once the keeper's bound has passed; still
// running, Stop and the time limit end it. Either way the next run works.
TEST_P(EitherKeeper, ASolverThatStopsItsKeeperCannotHoldTheRun) {
  ctx.run_limits.keeper_grace = std::chrono::milliseconds(300);
  ctx.run_limits.pipe_grace = std::chrono::milliseconds(300);
  const std::string unanswered =
      "Solver interfered with the program that watches over its run, so the run was ended and its results are not used.";
  for (const char* whom : {"parent", "grandparent"}) {
    SCOPED_TRACE(whom);
    auto ended = run(std::string("session 600\n") + whom + " 19\noutput 1\nexit 0\n");
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), unanswered);
    EXPECT_TRUE(testing::no_process_in_folder_soon(work));

    std::optional<Result<SolverRun>> stopped;
    std::thread runner([&] { stopped.emplace(run(std::string(kLeftBehind) + whom + " 19\npause 600000\n")); });
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i, ::usleep(10000)) seen = testing::processes_in_folder(work) == 3;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ctx.runs->stop());
    runner.join();
    ASSERT_TRUE(stopped && !*stopped);
    EXPECT_EQ(stopped->error(), "Solver was stopped.");
    EXPECT_TRUE(testing::no_process_in_folder_soon(work));

    ctx.run_limits.time_limit = std::chrono::seconds(1);
    auto timed_out = run(std::string(kLeftBehind) + whom + " 19\npause 600000\n");
    ctx.run_limits.time_limit = RunLimits{}.time_limit;
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error(), "Solver did not finish within 1 s and was stopped.");
    EXPECT_TRUE(testing::no_process_in_folder_soon(work));

    auto next = run("output 2\nexit 0\n");
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next.value().output_text, "2");
  }
}

// A solver that stops the keeper it sees and kills the one above it still ends with what it
// started: the stopped keeper is let go on (by the system, as its group is left without a parent
// in the session, or by the window at Stop) and ends it.
TEST_P(EitherKeeper, ASolverThatStopsOneKeeperAndKillsTheOtherStillEndsWithWhatItStarted) {
  ctx.run_limits.keeper_grace = std::chrono::milliseconds(300);
  put_file(root / "bin/hostile",
           "#!/bin/sh\n"
           "setsid sleep 600 &\n"
           "kill -STOP $PPID\n"
           "kill -KILL $(cut -d' ' -f4 /proc/$PPID/stat)\n"
           "exec sleep 600\n");
  fs::permissions(root / "bin/hostile", fs::perms(0755));
  std::atomic<bool> done{false};
  std::optional<Result<SolverRun>> result;
  std::thread runner([&] {
    result.emplace(run("", "in.txt", "hostile"));
    done = true;
  });
  for (int i = 0; i < 100 && !done; ++i) ::usleep(10000);
  ctx.runs->stop();
  runner.join();
  ASSERT_TRUE(result);
  if (*result) {
    EXPECT_EQ(result->value().status_code, std::nullopt);  // ended by a signal, with its keeper
  } else {
    EXPECT_EQ(result->error(), "Solver was stopped.");
  }
  EXPECT_TRUE(testing::no_process_in_folder_soon(work));
}

TEST_P(EitherKeeper, StopEndsTheRunningSolverWithItsWholeGroup) {
  EXPECT_FALSE(ctx.runs->stop());  // nothing is running
  std::optional<Result<SolverRun>> result;
  std::thread runner([&] { result.emplace(run(std::string(kLeftBehind) + "pause 600000\n")); });
  // The solver is running, with the two programs it leaves, once they are seen in the scratch folder.
  bool seen = false;
  for (int i = 0; i < 500 && !seen; ++i, ::usleep(10000)) seen = testing::processes_in_folder(work) == 3;
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ctx.runs->stop());
  runner.join();
  ASSERT_TRUE(result && !*result);
  EXPECT_EQ(result->error(), "Solver was stopped.");
  EXPECT_TRUE(testing::no_process_in_folder_soon(work));
  EXPECT_FALSE(ctx.runs->stop());
}

TEST_P(EitherKeeper, ASolverThatEndsButLeavesItsPipesHeldEndsAfterTheGrace) {
  ctx.run_limits.pipe_grace = std::chrono::milliseconds(300);
  auto r = run("out before\nbackground 600\nexit 4\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().status_code, 4);
  EXPECT_TRUE(r.value().stdout_text.starts_with("before\nbackground ")) << r.value().stdout_text;
  // What it left behind belonged to its run and is ended too.
  EXPECT_TRUE(testing::no_process_in_folder_soon(work));
}

// A return computed in its own folder.
class RunSolverOnFile : public RunSolver {
 protected:
  fs::path returns = dir / "returns";
  void SetUp() override {
    RunSolver::SetUp();
    fs::create_directories(returns);
  }
  Result<SolverRun> run_on(const std::string& path, const std::string& content) {
    return run_solver_on_file(ctx, root.string(), "solve", path, content);
  }
  static fs::path output_of(const fs::path& file) { return file.parent_path() / output_file_name(file.filename().string()); }
};

TEST_F(RunSolverOnFile, SavesRunsInTheFoldersAndLeavesNothingButTheOutputBesideIt) {
  auto r = run_on((returns / "return.txt").string(), "args\necho-input\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().stdout_text,
            (root / "bin/solve").string() + "|return.txt|" + fs::canonical(returns).string() + "\n");
  EXPECT_EQ(r.value().output_path, (returns / "return_out.txt").string());
  EXPECT_EQ(r.value().output_text, "args\necho-input\n");
  EXPECT_EQ(names_in(returns), (std::vector<std::string>{"return.txt", "return_out.txt"}));
  EXPECT_EQ(file_bytes(returns / "return.txt"), "args\necho-input\n");
  EXPECT_FALSE(fs::exists(work));
}

TEST_F(RunSolverOnFile, AFileThatHoldsTheTextIsLeftAsItIsAndAnotherTextIsSaved) {
  fs::path file = returns / "return.txt";
  put_file(file, "args\necho-input\n");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ::usleep(20000);
  ASSERT_TRUE(run_on(file.string(), "args\necho-input\n"));
  struct stat same {};
  ASSERT_EQ(::stat(file.c_str(), &same), 0);
  EXPECT_EQ(std::make_tuple(same.st_ino, same.st_mtim.tv_sec, same.st_mtim.tv_nsec),
            std::make_tuple(before.st_ino, before.st_mtim.tv_sec, before.st_mtim.tv_nsec));

  auto r = run_on(file.string(), "args\necho-input\nmore\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(file_bytes(file), "args\necho-input\nmore\n");
  EXPECT_EQ(r.value().output_text, "args\necho-input\nmore\n");
}

// "Compute all" and "Compute tax" name the version they read: another program's later edit is
// neither written over nor computed, and the stamp the run left is the next run's to name.
TEST_F(RunSolverOnFile, AStaleExpectedStampLeavesTheFileAsItIsAndRunsNothing) {
  fs::path file = returns / "return.txt";
  put_file(file, "args\necho-input\n");
  std::optional<std::string> read = base::file_stamp(file);
  ASSERT_TRUE(read);
  ::usleep(20000);
  put_file(file, "edited by another program\n");

  auto r = run_solver_on_file(ctx, root.string(), "solve", file.string(), "args\necho-input\nmore\n", RunFolder::return_folder, read);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.kind(), base::ErrorKind::changed);
  EXPECT_EQ(r.error(), file.string() + " was changed by another program since you opened it.");
  EXPECT_EQ(file_bytes(file), "edited by another program\n");
  EXPECT_EQ(names_in(returns), (std::vector<std::string>{"return.txt"}));

  // The file's own stamp lets the text go over it; the answer carries the stamp of what was written.
  std::optional<std::string> now = base::file_stamp(file);
  r = run_solver_on_file(ctx, root.string(), "solve", file.string(), "args\necho-input\nmore\n", RunFolder::return_folder, now);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(file_bytes(file), "args\necho-input\nmore\n");
  EXPECT_EQ(r.value().file_stamp, base::file_stamp(file));
  EXPECT_NE(r.value().file_stamp, now);
  // A file that already holds the text needs no write, so an old stamp does not stop its run.
  r = run_solver_on_file(ctx, root.string(), "solve", file.string(), "args\necho-input\nmore\n", RunFolder::return_folder, read);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().output_text, "args\necho-input\nmore\n");
}

TEST_F(RunSolverOnFile, TheOutputIsReadFromTheFolderTheRunWorkedIn) {
  std::optional<Result<SolverRun>> result;
  std::thread runner([&] { result.emplace(run_on((returns / "return.txt").string(), "output computed\npause 1000\n")); });
  bool written = false;
  for (int i = 0; i < 500 && !written; ++i, ::usleep(10000)) written = fs::exists(returns / "return_out.txt");
  ASSERT_TRUE(written);
  fs::rename(returns, dir / "moved");
  put_file(returns / "return_out.txt", "FORGED BY ATTACKER");
  runner.join();
  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  EXPECT_EQ(result->value().output_text, "computed");
}

// In a folder others may write to, the output name the solver will write through is looked at
// before anything runs: a link (anyone's), something other than a plain file, another user's file
// or a second name of another file is refused, the file it leads to left as it was and the return
// not even saved. A missing name is the run's own while it runs, and gone again when the solver
// wrote nothing.
TEST_F(RunSolverOnFile, AnOutputNameThatIsNotTheUsersOwnPlainFileIsRefusedBeforeAnythingRuns) {
  fs::path shared = dir / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms(01777));
  fs::path victim = dir / "victim.txt", file = shared / "r.txt", out = shared / "r_out.txt";
  const bool root_user = ::geteuid() == 0;
  const std::string link = "is a link, through which the solver would write to another file.";
  const std::tuple<const char*, std::function<bool()>, std::string> cases[] = {
      {"another user's link",
       [&] { fs::create_symlink(victim, out); return root_user && ::lchown(out.c_str(), 65534, 65534) == 0; }, link},
      {"the user's own link", [&] { fs::create_symlink(victim, out); return true; }, link},
      {"a named pipe", [&] { return ::mkfifo(out.c_str(), 0600) == 0; }, "is not a regular file."},
      {"a folder", [&] { return fs::create_directory(out); }, "is not a regular file."},
      {"another user's file",
       [&] { put_file(out, "theirs"); return root_user && ::chown(out.c_str(), 65534, 65534) == 0; },
       "belongs to another user, who could read what the solver writes there."},
      {"a second name of another file", [&] { return ::link(victim.c_str(), out.c_str()) == 0; },
       "has another name (a hard link), through which the solver would change another file."},
  };
  for (const auto& [what, plant, why] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(out);
    fs::remove(file);
    put_file(victim, "mine\n");
    fs::permissions(victim, fs::perms(0600));
    if (!plant()) continue;  // making another user's file needs root
    auto r = run_on(file.string(), "output the solver's results\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Velltax did not start the solver: its output file " + out.string() + " " + why +
                             " Remove or rename that file, then compute again.");
    EXPECT_EQ(file_bytes(victim), "mine\n");
    EXPECT_FALSE(fs::exists(file));
  }
  fs::remove_all(out);

  std::thread runner([&] { EXPECT_TRUE(run_on(file.string(), "pause 1000\nout nothing written\n")); });
  bool taken = false;
  for (int i = 0; i < 500 && !taken; ++i, ::usleep(10000)) taken = testing::any_process_in_folder(shared);
  EXPECT_TRUE(taken);
  struct stat st;
  ASSERT_EQ(::lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  runner.join();
  EXPECT_EQ(names_in(shared), std::vector<std::string>{"r.txt"});
}

TEST_F(RunSolverOnFile, AnEarlierOutputStaysButIsNotShownAsThisRuns) {
  put_file(returns / "return_out.txt", "last year's results");
  auto r = run_on((returns / "return.txt").string(), "out nothing written\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().output_path, std::nullopt);
  EXPECT_EQ(file_bytes(returns / "return_out.txt"), "last year's results");
}

TEST_F(RunSolverOnFile, HomeRelativeDashedAndUnsavablePaths) {
  ScopedEnv home("HOME", dir.path().string());
  auto r = run_on("~/returns/-dash.txt", "args\necho-input\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_NE(r.value().stdout_text.find("|./-dash.txt|"), std::string::npos) << r.value().stdout_text;
  EXPECT_EQ(r.value().output_path, (returns / "-dash_out.txt").string());

  r = run_on("~/missing/return.txt", "exit 0\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Could not write file ~/missing/return.txt: No such file or directory (os error 2)");
  r = run_on((returns / std::string(250, 'r')).string() + ".txt", "exit 0\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Input file name is too long: its output file name would be longer than 255 bytes.");
  EXPECT_EQ(names_in(returns), (std::vector<std::string>{"-dash.txt", "-dash_out.txt"}));
}

TEST_F(RunSolverOnFile, InTheOtsFolderTheSolverGetsTheFullPathAndItsOutputLandsBesideTheReturn) {
  ScopedEnv home("HOME", dir.path().string());
  for (const std::string& path : {(returns / "return.txt").string(), std::string("~/returns/-dash.txt")}) {
    fs::path file = path.starts_with("~/") ? dir / path.substr(2) : fs::path(path);
    auto r = run_solver_on_file(ctx, root.string() + "/", "solve", path, "args\necho-input\n", RunFolder::ots_folder);
    ASSERT_TRUE(r) << r.error();
    // Names relative to the OpenTaxSolver folder resolve there; a leading "-" cannot read as an option.
    EXPECT_EQ(r.value().stdout_text, (root / "bin/solve").string() + "|" + file.string() + "|" + fs::canonical(root).string() + "\n");
    EXPECT_EQ(r.value().output_path, output_of(file).string());
    EXPECT_EQ(r.value().output_text, "args\necho-input\n");
  }
  EXPECT_EQ(names_in(returns), (std::vector<std::string>{"-dash.txt", "-dash_out.txt", "return.txt", "return_out.txt"}));
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"bin"}));
  EXPECT_FALSE(fs::exists(work));
}

TEST_F(RunSolver, ARelativeFolderMeansTheCurrentFolder) {
  fs::path old = fs::current_path();
  fs::current_path(dir.path());
  auto r = run_solver(ctx, "ots", "solve", "in.txt", "args\necho-input\n");
  fs::current_path(old);
  ASSERT_TRUE(r) << r.error();
  // The relative solver path is made absolute before the start in the work folder.
  EXPECT_EQ(r.value().stdout_text.substr(0, r.value().stdout_text.find('|')), (root / "bin/solve").string());
  EXPECT_EQ(r.value().output_path, (work / "in_out.txt").string());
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
