/*
 * Sends commands through dispatch() by name with JSON arguments and compares the whole reply text,
 * so wording, key order and escaping are all pinned. The Dispatch fixture points the resource
 * folder, HOME and TMPDIR into one temporary folder, which lets the tests plant files there and
 * then check on disk what a command did or left alone. Solver and PDF filler runs use small test
 * programs that are steered by the files they are given. Tests of stopping and waiting start the
 * run on a second thread, poll until it is under way, and call stop_solver from the test's own
 * thread. The remaining tests need no fixture: they look at the command table and at written_file
 * directly.
 */
#include "commands/dispatcher.h"

#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "base/file_stamp.h"
#include "base/save_journal.h"
#include "ots/scratch_folder.h"
#include "test_support.h"

namespace velltax::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::file_bytes;
using testing::put_file;
using testing::TempDir;

// Flattens a reply to one string so that a single EXPECT_EQ covers both outcome and text. The
// error kind is lost here, so tests that care about it call dispatch themselves.
std::string show(const Reply& r) { return r ? "ok " + r.value() : "fail " + r.error(); }

// Member order matters: the later members are built from dir, so it must be declared first, and it
// is then also destroyed last, after the solver context and the environment overrides.
class Dispatch : public ::testing::Test {
 protected:
  TempDir dir;
  // The shipped copy sits in the resource folder.
  fs::path shipped = dir / "resources/vendor/opentaxsolver/2025";
  // Called with otsRoot "" or "__bundled__", commands look below this resource folder and end up
  // in shipped. The folder is not created here; a test that needs it puts files there itself.
  ots::AppContext ctx{[this]() -> std::optional<fs::path> { return dir / "resources"; }, "/nowhere/host"};
  // Only the variable is set; dir/tmp itself does not exist yet. A test can therefore take its
  // absence as proof that no scratch folder was made.
  testing::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};
  testing::ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
  // Makes "~/x" in a command's arguments and dir / "x" in the test the same file.
  testing::ScopedEnv home{"HOME", dir.path().string()};
  // The scratch folder run_solver is expected to use: under TMPDIR, named with the effective user
  // id. run_solver_on_file works beside the user's file instead.
  fs::path work = dir / "tmp" / ("velltax-" + std::to_string(::geteuid()));

  // Runs on the calling thread and returns when the command has finished, which is why tests that
  // stop a run make this call from a second thread.
  std::string call(std::string_view name, const json& args) { return show(dispatch(name, args, ctx)); }
};

// Names match exactly: another letter case or a trailing space is enough to miss. The empty name
// leaves two spaces in the message, "Command  not found".
TEST_F(Dispatch, UnknownNamesAreNotFound) {
  for (std::string name : {"Read_Template", "read_template ", "", "runSolver"}) {
    EXPECT_EQ(call(name, json::object()), "fail Command " + name + " not found");
  }
}

// The order comes from the command's own list of arguments, not from the JSON. In the third case
// otsRoot is fine while solverName is 7 and inputFileName is null; only solverName, the first bad
// one, is named.
TEST_F(Dispatch, FirstBadArgumentInTableOrderIsReportedAndNothingRuns) {
  const std::tuple<std::string, json, std::string> cases[] = {
      {"read_template", {{"otsRoot", ""}},
       "invalid args `templatePath` for command `read_template`: command read_template missing required key templatePath"},
      {"run_solver", {{"solverName", "s"}, {"inputFileName", "in.txt"}},
       "invalid args `otsRoot` for command `run_solver`: command run_solver missing required key otsRoot"},
      {"run_solver", {{"otsRoot", ""}, {"solverName", 7}, {"inputFileName", nullptr}},
       "invalid args `solverName` for command `run_solver`: invalid type: integer `7`, expected a string"},
      {"read_text_file", {{"path", nullptr}},
       "invalid args `path` for command `read_text_file`: invalid type: null, expected a string"},
      {"read_text_file", {{"path", -5}},
       "invalid args `path` for command `read_text_file`: invalid type: integer `-5`, expected a string"},
      {"read_text_file", {{"path", 1.5}},
       "invalid args `path` for command `read_text_file`: invalid type: floating point `1.5`, expected a string"},
      {"read_text_file", {{"path", true}},
       "invalid args `path` for command `read_text_file`: invalid type: boolean `true`, expected a string"},
      {"write_text_file", {{"path", "x"}, {"content", json::array({"a"})}},
       "invalid args `content` for command `write_text_file`: invalid type: sequence, expected a string"},
      {"write_text_file", {{"path", json::object()}},
       "invalid args `path` for command `write_text_file`: invalid type: map, expected a string"},
      // Arguments that are no object have no keys.
      {"read_text_file", json::array({"a"}),
       "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
  };
  for (const auto& [name, args, text] : cases) EXPECT_EQ(call(name, args), "fail " + text) << args;
  EXPECT_FALSE(fs::exists(dir / "x"));
  // A solver run would have made its scratch folder under dir/tmp, so its absence shows that the
  // run_solver cases stopped at their arguments.
  EXPECT_FALSE(fs::exists(dir / "tmp"));
}

TEST_F(Dispatch, FileCommandsAnswerWithCompactRecords) {
  fs::path file = dir / "return.txt";
  // Extra keys are ignored; the path comes back exactly as sent.
  std::string written = call("write_text_file", {{"path", file.string()}, {"content", "a \"q\"\r\n\xC3\xA9"}, {"extra", 1}});
  // Taken from the disk after the save, so the stamp in the reply must describe the file as it was
  // left. Passing it through json().dump() gives the quoted and escaped form used in the reply.
  std::string stamp = json(*base::file_stamp(file)).dump();
  EXPECT_EQ(written, "ok {\"path\":" + json(file.string()).dump() + ",\"stamp\":" + stamp + "}");
  // Quotes and line ends are escaped in the reply, while the two bytes of the accented letter pass
  // through as UTF-8. The carriage return also shows that line ends are not converted on the way
  // to disk and back.
  EXPECT_EQ(call("read_text_file", {{"path", file.string()}, {"content", "ignored"}}),
            "ok {\"content\":\"a \\\"q\\\"\\r\\n\xC3\xA9\",\"stamp\":" + stamp + "}");
  // With an empty path nothing stands between "file " and the colon, hence the odd-looking space.
  EXPECT_EQ(call("read_text_file", {{"path", ""}}), "fail Could not read file : No such file or directory (os error 2)");
  EXPECT_EQ(call("write_text_file", {{"path", (dir / "no/such.txt").string()}, {"content", ""}}),
            "fail Could not write file " + (dir / "no/such.txt").string() + ": No such file or directory (os error 2)");
}

// A broker's export is read only up to the size the page names: a larger one is refused with
// both sizes in words, before any of it is read (a fifo would block that read; a file past the
// size is no fifo, so the look at its size comes first).
TEST_F(Dispatch, AReadWithAMostSizeRefusesALargerFileWithItsSize) {
  fs::path file = dir / "broker.csv";
  // 150,300 bytes. Divided by 1024 that is 146.8, shown as 147 KB, and the limit of 50,000 is
  // 48.8, shown as 49 KB.
  put_file(file, std::string(150'300'000 / 1000, 'x'));
  EXPECT_EQ(call("read_text_file", {{"path", "~/broker.csv"}, {"maxBytes", 50'000}}),
            "fail ~/broker.csv is 147 KB, more than the 49 KB this file may be.");
  // The limit is inclusive: one byte under the file's size is refused, the exact size on the next
  // line is accepted.
  EXPECT_EQ(base::error_code(dispatch("read_text_file", {{"path", "~/broker.csv"}, {"maxBytes", 150'299}}, ctx).kind()), "too_large");
  EXPECT_TRUE(call("read_text_file", {{"path", "~/broker.csv"}, {"maxBytes", 150'300}}).starts_with("ok {\"content\":\"xxx"));
  put_file(file, "Date,Symbol\n");
  // The text is 12 bytes long with its line end, so 12 passes and 11 fails. Sizes this small are
  // told in bytes rather than KB.
  EXPECT_TRUE(call("read_text_file", {{"path", "~/broker.csv"}, {"maxBytes", 12}}).starts_with("ok {\"content\":\"Date,Symbol\\n\","));
  EXPECT_EQ(call("read_text_file", {{"path", "~/broker.csv"}, {"maxBytes", 11}}),
            "fail ~/broker.csv is 12 bytes, more than the 11 bytes this file may be.");
}

TEST_F(Dispatch, ReadTemplateResolvesJoinsAndReads) {
  put_file(shipped / "tax_form_files/US_1040/US_1040_template.txt", "Title:  US 1040\n");
  // The spaces around the root's name are trimmed before it is compared. The reply holds the
  // content alone, without the stamp that read_text_file adds.
  EXPECT_EQ(call("read_template", {{"otsRoot", " __bundled__ "}, {"templatePath", "tax_form_files/US_1040/US_1040_template.txt"}}),
            "ok {\"content\":\"Title:  US 1040\\n\"}");
  // The first case is wrong twice, with a missing root and a path that climbs out, and the root is
  // what gets reported, so it is resolved before the path is judged. The last case shows that a
  // failed read names the full joined path, not the relative one sent.
  const std::tuple<std::string, std::string, std::string> failures[] = {
      {"/no/such/ots", "../x", "OpenTaxSolver folder does not exist: /no/such/ots"},
      {"", "../secrets.txt", "Path cannot leave the OpenTaxSolver folder."},
      {"", "/etc/hosts", "Expected a relative path inside the OpenTaxSolver folder."},
      {"", "./", "Path cannot be empty."},
      {"", "tax_form_files/none.txt",
       "Could not read template " + (shipped / "tax_form_files/none.txt").string() + ": No such file or directory (os error 2)"},
  };
  for (const auto& [root, rel, text] : failures) {
    EXPECT_EQ(call("read_template", {{"otsRoot", root}, {"templatePath", rel}}), "fail " + text) << rel;
  }
}

TEST_F(Dispatch, ReadTemplateFindsATemplateUnderAnotherNameByItsTitle) {
  // Only the 2024 file exists while the 2025 name is asked for. "Form 140" occurs in its Title
  // line, so it is read instead; "Form 1040" does not occur there, and the 2025 name then fails as
  // missing.
  put_file(shipped / "tax_form_files/AZ_140/AZ_140_2024_template.txt", "Title:  AZ Form 140 - 2024\nL1 ;\n");
  json args = {{"otsRoot", ""}, {"templatePath", "tax_form_files/AZ_140/AZ_140_2025_template.txt"}, {"titlePhrase", "Form 140"}};
  EXPECT_EQ(call("read_template", args), "ok {\"content\":\"Title:  AZ Form 140 - 2024\\nL1 ;\\n\"}");
  // Without the phrase, or with one the title does not hold, the name given is read and is missing.
  const std::string missing = "fail Could not read template " +
                              (shipped / "tax_form_files/AZ_140/AZ_140_2025_template.txt").string() +
                              ": No such file or directory (os error 2)";
  args["titlePhrase"] = "Form 1040";
  EXPECT_EQ(call("read_template", args), missing);
  args.erase("titlePhrase");
  EXPECT_EQ(call("read_template", args), missing);
  // Optional here means that the key may be left out. An explicit null is a type error, unlike
  // expectedStamp of write_text_file, where null counts as absent.
  args["titlePhrase"] = nullptr;
  EXPECT_EQ(call("read_template", args),
            "fail invalid args `titlePhrase` for command `read_template`: invalid type: null, expected a string");
}

TEST_F(Dispatch, RunSolverRecordsKeepEveryKeyInOrder) {
  testing::install_test_solver(shipped / "bin/solve");
  // The test solver obeys its input: "out" goes to stdout, "output" to the result file, "exit"
  // sets the status. Input in.txt gives in_out.txt. A status of 2 is still an "ok" reply, because
  // the command itself worked and the page is told the number.
  EXPECT_EQ(call("run_solver", {{"otsRoot", ""}, {"solverName", "solve"}, {"inputFileName", "in.txt"},
                                {"content", "out hi\noutput done\nexit 2\n"}}),
            "ok {\"status_code\":2,\"stdout\":\"hi\\n\",\"stderr\":\"\",\"output_path\":" +
                json((work / "in_out.txt").string()).dump() + ",\"output_text\":\"done\"}");
  // A solver ended by a signal has no exit status, so status_code is null. The earlier run in this
  // test left an in_out.txt behind; the null output_path shows that an old result is not passed
  // off as this run's.
  EXPECT_EQ(call("run_solver", {{"otsRoot", ""}, {"solverName", "solve"}, {"inputFileName", "in.txt"},
                                {"content", "signal 9\n"}}),
            "ok {\"status_code\":null,\"stdout\":\"\",\"stderr\":\"\",\"output_path\":null,\"output_text\":null}");
  EXPECT_EQ(file_bytes(work / "in.txt"), "signal 9\n");
}

TEST_F(Dispatch, PathsWithATildeMeanTheHomeFolderAndFailuresQuoteThemAsReceived) {
  std::string written = call("write_text_file", {{"path", "~/return.txt"}, {"content", "L1 5\n"}});
  // The stamp is read through the full path and then compared with replies to "~/return.txt",
  // which proves both name the same file. The replies still quote the path with its tilde.
  std::string stamp = json(*base::file_stamp(dir / "return.txt")).dump();
  EXPECT_EQ(written, "ok {\"path\":\"~/return.txt\",\"stamp\":" + stamp + "}");
  EXPECT_EQ(file_bytes(dir / "return.txt"), "L1 5\n");
  EXPECT_EQ(call("read_text_file", {{"path", "~/return.txt"}}), "ok {\"content\":\"L1 5\\n\",\"stamp\":" + stamp + "}");
  EXPECT_EQ(call("read_text_file", {{"path", "~/none.txt"}}),
            "fail Could not read file ~/none.txt: No such file or directory (os error 2)");
  EXPECT_EQ(call("write_text_file", {{"path", "~/no/such.txt"}, {"content", ""}}),
            "fail Could not write file ~/no/such.txt: No such file or directory (os error 2)");
}

// A read that finishes a save cut short says so, with the finished file's stamp; later reads do not.
TEST_F(Dispatch, AReadTellsOfASaveCutShortItFinishedOrSetAside) {
  fs::path file = dir / "return.txt";
  put_file(file, "L1 4\n");
  // Leaves a journal beside the file, as a save in progress would. It records the device and inode
  // of the file as it is now, so the file must exist first. ASSERT_EQ returns from this lambda
  // only, not from the test.
  auto plant = [&](std::string_view text) {
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    put_file(dir / ".return.txt.velltax-journal", base::journal_bytes({"return.txt", st.st_dev, st.st_ino, "0", text}));
  };
  // The journal holds the full new text and the file only its first three characters, "L1 ", so
  // the read can complete it to "L1 5". The second read below gives no unfinished_save, so the
  // first one has dealt with the journal.
  plant("L1 5\n");
  put_file(file, "L1 ");  // the save's write, cut short
  std::string first = call("read_text_file", {{"path", "~/return.txt"}});
  std::string stamp = json(*base::file_stamp(file)).dump();
  EXPECT_EQ(first, "ok {\"content\":\"L1 5\\n\",\"stamp\":" + stamp + ",\"unfinished_save\":\"completed\"}");
  EXPECT_EQ(call("read_text_file", {{"path", "~/return.txt"}}), "ok {\"content\":\"L1 5\\n\",\"stamp\":" + stamp + "}");

  // The file changed since in a way that save could not have left: its text is kept aside, where
  // the answer says, and the file read as it is.
  plant("L1 6\n");
  // The stamp equals the one from the earlier reads, so the file was not rewritten. The journal's
  // "L1 6" goes to the file named in kept_as, given as a full path even though the request used a
  // tilde.
  EXPECT_EQ(call("read_text_file", {{"path", "~/return.txt"}}),
            "ok {\"content\":\"L1 5\\n\",\"stamp\":" + stamp + ",\"unfinished_save\":\"set_aside\",\"kept_as\":" +
                json((dir / "return.txt.unfinished-save").string()).dump() + "}");
  EXPECT_TRUE(fs::exists(dir / "return.txt.unfinished-save"));
}

TEST_F(Dispatch, AReadGivenAMostRefusesALargerFileWithItsSize) {
  put_file(dir / "last.txt", std::string(5 << 20, 'x'));
  // The shifts are whole mebibytes: 5 << 20 is 5,242,880 bytes, shown as 5 MB.
  EXPECT_EQ(call("read_text_file", {{"path", "~/last.txt"}, {"maxBytes", 4 << 20}}),
            "fail ~/last.txt is 5 MB, more than the 4 MB this file may be.");
  EXPECT_EQ(dispatch("read_text_file", {{"path", "~/last.txt"}, {"maxBytes", 4 << 20}}, ctx).kind(), base::ErrorKind::too_large);
  // The first 14 characters are exactly `ok {"content":`. Comparing only those keeps five million
  // letters out of a failure message.
  EXPECT_EQ(call("read_text_file", {{"path", "~/last.txt"}, {"maxBytes", 5 << 20}}).substr(0, 14), "ok {\"content\":");
  // A negative limit is a bad argument rather than "no limit". The upper bound in the message,
  // 268435456, is 256 MiB.
  EXPECT_EQ(call("read_text_file", {{"path", "~/last.txt"}, {"maxBytes", -1}}),
            "fail invalid args `maxBytes` for command `read_text_file`: expected a number of bytes up to 268435456");
}

// New return's forms: made together or not at all, and never over anything at their names.
TEST_F(Dispatch, CreateTextFilesMakesEveryFileOrNone) {
  json files = json::array({{{"name", "US_1040.txt"}, {"content", "us\n"}}, {{"name", "CA_540.txt"}, {"content", "ca\n"}}});
  fs::create_directories(dir / "r");
  // The trailing slash on the folder is accepted.
  EXPECT_EQ(call("create_text_files", {{"folder", "~/r/"}, {"files", files}}), "ok {\"created\":2}");
  EXPECT_EQ(file_bytes(dir / "r/US_1040.txt"), "us\n");
  EXPECT_EQ(file_bytes(dir / "r/CA_540.txt"), "ca\n");
  fs::create_directories(dir / "s");
  // The link's target does not exist, so a check that follows links, as fs::exists does, would
  // call the name free. The name must count as taken all the same.
  fs::create_symlink(dir / "elsewhere.txt", dir / "s/CA_540.txt");
  Reply refused = dispatch("create_text_files", {{"folder", "~/s"}, {"files", files}}, ctx);
  EXPECT_EQ(show(refused), "fail CA_540.txt is already in ~/s.");
  EXPECT_EQ(refused.kind(), base::ErrorKind::exists);
  // US_1040.txt comes first in the list and its name was free, yet it must not remain once
  // CA_540.txt is refused. The check after this one makes sure nothing was written through the
  // link either.
  EXPECT_EQ(testing::names_in(dir / "s"), std::vector<std::string>{"CA_540.txt"});
  EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
  // A key missing inside an entry of files is reported in the same words as a missing top-level
  // argument.
  EXPECT_EQ(call("create_text_files", {{"folder", "~/s"}, {"files", json::array({{{"name", "a.txt"}}})}}),
            "fail invalid args `content` for command `create_text_files`: command create_text_files missing required key content");
  EXPECT_EQ(find_command("create_text_files")->runs_on, RunsOn::worker);
}

// The saves the file monitor must not take for another program's change.
TEST(WrittenFile, NamesTheFileOnlyOfTheCommandsThatSaveThePagesText) {
  // The path comes back as sent, with its tilde. A path that is not a string, or arguments that
  // are no object, give no file rather than an error.
  const std::tuple<const char*, json, std::optional<std::string>> cases[] = {
      {"write_text_file", {{"path", "~/r.txt"}, {"content", ""}}, "~/r.txt"},
      {"run_solver_on_file", {{"path", "/t/r.txt"}, {"content", ""}}, "/t/r.txt"},
      {"read_text_file", {{"path", "/t/r.txt"}}, std::nullopt},
      {"run_solver", {{"inputFileName", "r.txt"}, {"content", ""}}, std::nullopt},
      {"write_text_file", {{"path", 5}}, std::nullopt},
      {"write_text_file", json::array({"/t/r.txt"}), std::nullopt},
  };
  for (const auto& [name, args, file] : cases) EXPECT_EQ(written_file(name, args), file) << name << " " << args.dump();
}

// A save that names the version it expects is refused once another program has changed the file;
// the stamp changes with every save, in place or by rename.
TEST_F(Dispatch, ASaveExpectingAnEarlierVersionIsRefused) {
  fs::path file = dir / "return.txt";
  put_file(file, "L1 5\n");
  // Skips the three characters of "ok " and parses the rest. A "fail" reply is not JSON from there
  // on, so parse throws and the test fails at that point.
  auto stamp_in = [](const std::string& reply) {
    return json::parse(reply.substr(3))["stamp"].get<std::string>();
  };
  std::string loaded = stamp_in(call("read_text_file", {{"path", "~/return.txt"}}));
  // file_stamp and read_text_file must agree on an untouched file; otherwise the page would see a
  // change where there was none.
  EXPECT_EQ(call("file_stamp", {{"path", "~/return.txt"}}), "ok {\"stamp\":" + json(loaded).dump() + "}");

  // Saved with the stamp it was loaded with: accepted, and a new stamp comes back.
  std::string saved = stamp_in(call("write_text_file", {{"path", "~/return.txt"}, {"content", "L1 6\n"}, {"expectedStamp", loaded}}));
  EXPECT_NE(saved, loaded);

  // Another program writes in place, keeping the size (a different mtime), or replaces the file.
  const std::function<void()> changes[] = {
      [&] { put_file(file, "L1 7\n"); },
      [&] {
        put_file(dir / "other.txt", "L1 8\n");
        fs::rename(dir / "other.txt", file);
      },
      [&] { fs::remove(file); },
  };
  for (const auto& change : changes) {
    // Dereferencing needs the file to exist at the start of each round. The forced save that ends
    // a round sees to that, even after the change that removes the file.
    std::string before = *base::file_stamp(file);
    ::usleep(2000);  // a coarse clock must still tell the two writes apart
    change();
    std::string on_disk = fs::exists(file) ? file_bytes(file) : "(none)";
    // In the round that removes the file, it is missing when the save comes. That counts as a
    // change too, and the save must not bring it back.
    EXPECT_EQ(call("write_text_file", {{"path", "~/return.txt"}, {"content", "mine\n"}, {"expectedStamp", before}}),
              "fail ~/return.txt was changed by another program since you opened it.");
    EXPECT_EQ(fs::exists(file) ? file_bytes(file) : "(none)", on_disk);
    // Overwrite: no stamp expected (null or missing) saves over whatever is there.
    EXPECT_EQ(call("write_text_file", {{"path", "~/return.txt"}, {"content", "mine\n"}, {"expectedStamp", nullptr}}).substr(0, 2), "ok");
    EXPECT_EQ(file_bytes(file), "mine\n");
  }
  // A missing file is an ordinary answer with a null stamp, not a failure.
  EXPECT_EQ(call("file_stamp", {{"path", "~/none.txt"}}), "ok {\"stamp\":null}");
  EXPECT_EQ(call("write_text_file", {{"path", "x"}, {"content", ""}, {"expectedStamp", 5}}),
            "fail invalid args `expectedStamp` for command `write_text_file`: invalid type: integer `5`, expected a string");
}

TEST_F(Dispatch, FileCommandsRefuseWhatIsNotARegularFile) {
  fs::path fifo = dir / "fifo";
  // Opening a fifo normally blocks until the other end is opened, and nothing here opens it. A
  // command that did so without looking at the file's type first could hang the test instead of
  // failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(call("read_text_file", {{"path", fifo.string()}}), "fail " + fifo.string() + " is not a regular file.");
  EXPECT_EQ(call("write_text_file", {{"path", fifo.string()}, {"content", "x"}}),
            "fail " + fifo.string() + " is not a regular file.");
  fs::create_directories(shipped / "tax_form_files");
  ASSERT_EQ(::mkfifo((shipped / "tax_form_files/t.txt").c_str(), 0600), 0);
  EXPECT_EQ(call("read_template", {{"otsRoot", ""}, {"templatePath", "tax_form_files/t.txt"}}),
            "fail " + (shipped / "tax_form_files/t.txt").string() + " is not a regular file.");
}

// The page decides on a failure's kind, never on its text.
TEST_F(Dispatch, FailuresCarryTheKindThePageDecidesOn) {
  put_file(dir / "return.txt", "L1 5\n");
  // The shipped folder has to exist, so that the "../t.txt" case fails because of its path and not
  // because the root is missing.
  fs::create_directories(shipped);
  fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::tuple<std::string, json, std::string_view> cases[] = {
      {"read_text_file", {{"path", "~/none.txt"}}, "not_found"},
      {"write_text_file", {{"path", "~/no/such.txt"}, {"content", ""}}, "not_found"},
      {"read_template", {{"otsRoot", (dir / "no-such-folder").string()}, {"templatePath", "t.txt"}}, "not_found"},
      {"read_text_file", {{"path", fifo.string()}}, "invalid"},
      {"read_template", {{"otsRoot", ""}, {"templatePath", "../t.txt"}}, "invalid"},
      {"read_text_file", {{"path", std::string("a\0b", 3)}}, "invalid"},
      {"read_text_file", json::object(), "invalid"},
      {"Read_Template", json::object(), "invalid"},
      {"write_text_file", {{"path", "~/return.txt"}, {"content", "x"}, {"expectedStamp", "0:0:0:0"}}, "changed"},
  };
  for (const auto& [name, args, code] : cases) {
    Reply r = dispatch(name, args, ctx);
    // ASSERT ends the test here if a command succeeded, before the reply is asked for an error
    // kind it would not have.
    ASSERT_FALSE(r) << name << " " << args.dump();
    EXPECT_EQ(base::error_code(r.kind()), code) << name << " " << r.error();
  }
}

TEST_F(Dispatch, RunSolverOnFileSavesAndRunsBesideTheFile) {
  testing::install_test_solver(shipped / "bin/solve");
  fs::create_directories(dir / "returns");
  // The result goes beside the input, r.txt giving r_out.txt in returns, and output_path is the
  // full path although the request used a tilde. file_stamp is that of the input as just saved,
  // which the page can expect at its next save.
  std::string ran = call("run_solver_on_file", {{"otsRoot", ""}, {"solverName", "solve"}, {"path", "~/returns/r.txt"},
                                                {"content", "output done\nexit 1\n"}});
  EXPECT_EQ(ran,
            "ok {\"status_code\":1,\"stdout\":\"\",\"stderr\":\"\",\"output_path\":" +
                json((dir / "returns/r_out.txt").string()).dump() + ",\"output_text\":\"done\",\"file_stamp\":" +
                json(*base::file_stamp(dir / "returns/r.txt")).dump() + "}");
  EXPECT_EQ(file_bytes(dir / "returns/r.txt"), "output done\nexit 1\n");
  // A stale stamp: the file is left as another program wrote it, in the save's own words.
  EXPECT_EQ(call("run_solver_on_file", {{"otsRoot", ""}, {"solverName", "solve"}, {"path", "~/returns/r.txt"},
                                        {"content", "exit 0\n"}, {"expectedStamp", "0:0:0:0"}}),
            "fail ~/returns/r.txt was changed by another program since you opened it.");
  EXPECT_EQ(file_bytes(dir / "returns/r.txt"), "output done\nexit 1\n");
  EXPECT_EQ(call("run_solver_on_file", {{"otsRoot", ""}, {"solverName", "solve"}, {"content", ""}}),
            "fail invalid args `path` for command `run_solver_on_file`: command run_solver_on_file missing required key path");
}

TEST_F(Dispatch, StopSolverEndsTheRunningSolverAndSaysWhetherOneWasRunning) {
  // With nothing running, stopping is still an "ok" and only the flag differs.
  EXPECT_EQ(call("stop_solver", json::object()), "ok {\"stopped\":false}");
  testing::install_test_solver(shipped / "bin/solve");
  std::string answer;
  std::thread run([&] {
    answer = call("run_solver", {{"otsRoot", ""}, {"solverName", "solve"}, {"inputFileName", "in.txt"},
                                 {"content", "pause 600000\n"}});
  });
  bool seen = false;
  // Waits up to five seconds, 500 turns of 10 ms, for a process in the scratch folder. Stopping
  // any sooner could find no solver and answer false.
  for (int i = 0; i < 500 && !seen; ++i, ::usleep(10000)) seen = testing::any_process_in_folder(work);
  // EXPECT and not ASSERT: returning from the test while the thread is still joinable would end
  // the whole program.
  EXPECT_TRUE(seen);
  EXPECT_EQ(call("stop_solver", {{"ignored", 1}}), "ok {\"stopped\":true}");
  // answer is written by the other thread, so it may be read only after the join.
  run.join();
  EXPECT_EQ(answer, "fail Solver was stopped.");
}

TEST_F(Dispatch, StopSolverEndsARunningPdfFillToo) {
  fs::create_directories(shipped / "bin");
  // The filler is looked up by this fixed name in the shipped bin folder, so the test program is
  // copied there under it. The form's meta file tells it to sleep, which keeps it running until it
  // is stopped.
  fs::copy_file(VELLTAX_TEST_FILLER, shipped / "bin/universal_pdf_file_modifier");
  put_file(shipped / "src/formdata/f1040_meta.dat", "sleep 600000\n");
  put_file(shipped / "src/formdata/f1040_pdf.dat", "");
  put_file(dir / "returns/r_out.txt", "L1 = 5\n");
  std::string answer;
  std::thread fill([&] {
    answer = call("fill_pdf_forms", {{"otsRoot", ""}, {"formDataName", "f1040"}, {"outputPath", "~/returns/r_out.txt"},
                                     {"wholeDollars", false}});
  });
  bool seen = false;
  // The filler runs in the folder of the output file, not in the scratch folder, so that is where
  // to look for it.
  for (int i = 0; i < 500 && !seen; ++i, ::usleep(10000)) seen = testing::any_process_in_folder(dir / "returns");
  EXPECT_TRUE(seen);
  EXPECT_EQ(call("stop_solver", json::object()), "ok {\"stopped\":true}");
  fill.join();
  EXPECT_EQ(answer, "fail PDF filler was stopped.");
  // The reply alone does not show that the process is gone, so this looks for leftovers.
  EXPECT_TRUE(testing::no_process_in_folder_soon(dir / "returns"));
}

// The system would cut each name at its NUL and act on another file: every name is refused
// before anything runs, while a file's content may hold NUL like any other character.
TEST_F(Dispatch, EveryNameHoldingANulIsRefusedBeforeAnythingIsTouched) {
  // The length is needed: built from the literal alone, the string would end at the NUL and be
  // empty.
  const std::string nul("\0", 1);
  const std::string in = (dir / "in.txt").string();
  const std::tuple<std::string, json, std::string> cases[] = {
      {"write_text_file", {{"path", in + nul + ".sh"}, {"content", "x"}}, "Path must not contain a NUL character."},
      {"read_text_file", {{"path", in + nul}}, "Path must not contain a NUL character."},
      {"run_solver", {{"otsRoot", "__bundled__"}, {"solverName", "taxsolve_US_1040_2025"}, {"inputFileName", "in.txt" + nul + "x"}, {"content", "x"}},
       "Input file name must not contain a NUL character."},
      {"run_solver", {{"otsRoot", "__bundled__"}, {"solverName", "solve" + nul}, {"inputFileName", "in.txt"}, {"content", "x"}},
       "Solver name must not contain a NUL character."},
      {"run_solver_on_file", {{"otsRoot", "/" + nul}, {"solverName", "s"}, {"path", in}, {"content", "x"}},
       "OpenTaxSolver folder must not contain a NUL character."},
      {"fill_pdf_forms", {{"otsRoot", ""}, {"formDataName", "f1040"}, {"outputPath", in + nul + "_out.txt"}, {"wholeDollars", false}},
       "Output path must not contain a NUL character."},
      {"check_ots_folder", {{"otsRoot", ""}, {"forms", json::array({{{"templatePath", "t"}, {"solverName", "s" + nul}}})}},
       "Solver name must not contain a NUL character."},
  };
  for (const auto& [name, args, text] : cases) EXPECT_EQ(call(name, args), "fail " + text) << name;
  // Cut at its NUL, the first path would have created in.txt. The folder being empty shows that
  // this did not happen.
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(work));

  // 13 counts the 12 characters of `ok {"path":"` and the quote that closes the path. The stamp
  // after it is left out.
  EXPECT_EQ(call("write_text_file", {{"path", in}, {"content", "a" + nul + "b"}}).substr(0, 13 + in.size()),
            "ok {\"path\":\"" + in + "\"");
  EXPECT_EQ(file_bytes(in), "a" + nul + "b");
}

// run_status says whether a run waits for another instance's run to let go of the scratch folder.
TEST_F(Dispatch, RunStatusSaysWhetherARunWaitsAndStopEndsTheWait) {
  testing::install_test_solver(shipped / "bin/solve");
  json args = {{"otsRoot", ""}, {"solverName", "solve"}, {"inputFileName", "in.txt"}, {"content", "exit 0\n"}};
  // This first run also creates the scratch folder and its lock file, which the open below relies
  // on since it does not create one.
  ASSERT_EQ(call("run_solver", args).substr(0, 2), "ok");
  EXPECT_EQ(call("run_status", json::object()), "ok {\"waiting\":false}");
  // Another instance's run holds the folder.
  int held = ::open((work / ots::kScratchLockName).c_str(), O_RDONLY | O_CLOEXEC);
  // A flock lock belongs to the opened file, not to the process, so this second opening shuts out
  // a run in the same process just as another instance's would.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::string waited;
  std::thread run([&] { waited = call("run_solver", args); });
  bool told = false;
  // The status must be answered while the run is blocked on its own thread, so a call for it
  // cannot wait behind that run.
  for (int i = 0; i < 500 && !told; ++i, ::usleep(10000)) told = call("run_status", json::object()) == "ok {\"waiting\":true}";
  EXPECT_TRUE(told);
  // The lock is still held here and until after the join, so the run can end only through the
  // stop, not by getting its turn.
  EXPECT_EQ(call("stop_solver", json::object()), "ok {\"stopped\":true}");
  run.join();
  ::close(held);
  EXPECT_EQ(waited, "fail Solver was stopped.");
  EXPECT_EQ(call("run_status", json::object()), "ok {\"waiting\":false}");
}

// Runs and whole-file reads and saves (up to 256 MiB) leave the window's thread free; stop_solver
// must not wait.
TEST(CommandTable, SolverRunsAndWholeFileReadsAndSavesRunOnAWorker) {
  for (std::string name : {"run_solver", "run_solver_on_file", "read_text_file", "write_text_file", "render_pdf_page"}) {
    const Command* command = find_command(name);
    // Ends the test on an unknown name before the pointer is used.
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->runs_on, RunsOn::worker) << name;
  }
  for (std::string name : {"stop_solver", "file_stamp", "read_template"}) {
    const Command* command = find_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->runs_on, RunsOn::window) << name;
  }
  EXPECT_EQ(find_command("Run_Solver"), nullptr);
}

TEST(CommandTable, NamesEachCommandOnce) {
  std::set<std::string_view> names;
  // insert gives false in second for a name already in the set. find_command returns a single
  // entry, so a repeated name would leave one of the two out of reach.
  for (const Command& command : command_table()) EXPECT_TRUE(names.insert(command.name).second) << command.name;
}

}  // namespace
}  // namespace velltax::commands
