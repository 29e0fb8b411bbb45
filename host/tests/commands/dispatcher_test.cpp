#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include "ots/test_support.h"

namespace velltax::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::file_bytes;
using testing::put_file;
using testing::TempDir;

std::string show(const Outcome& o) { return (o.ok ? "ok " : "fail ") + o.text; }

class Dispatch : public ::testing::Test {
 protected:
  TempDir dir;
  // The shipped copy sits in the resource folder.
  fs::path shipped = dir / "resources/vendor/opentaxsolver/2025";
  ots::AppContext ctx{[this]() -> std::optional<fs::path> { return dir / "resources"; }, "/nowhere/host"};
  testing::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};

  std::string call(std::string_view name, const json& args) { return show(dispatch(name, args, ctx)); }
};

TEST_F(Dispatch, UnknownNamesAreNotFound) {
  for (std::string name : {"Read_Template", "read_template ", "", "runSolver"}) {
    EXPECT_EQ(call(name, json::object()), "fail Command " + name + " not found");
  }
}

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
  EXPECT_FALSE(fs::exists(dir / "tmp"));
}

TEST_F(Dispatch, FileCommandsAnswerWithCompactRecords) {
  fs::path file = dir / "return.txt";
  // Extra keys are ignored; the path comes back exactly as sent.
  EXPECT_EQ(call("write_text_file", {{"path", file.string()}, {"content", "a \"q\"\r\n\xC3\xA9"}, {"extra", 1}}),
            "ok {\"path\":" + json(file.string()).dump() + "}");
  EXPECT_EQ(call("read_text_file", {{"path", file.string()}, {"content", "ignored"}}),
            "ok {\"content\":\"a \\\"q\\\"\\r\\n\xC3\xA9\"}");
  EXPECT_EQ(call("read_text_file", {{"path", ""}}), "fail Could not read file : No such file or directory (os error 2)");
  EXPECT_EQ(call("write_text_file", {{"path", (dir / "no/such.txt").string()}, {"content", ""}}),
            "fail Could not write file " + (dir / "no/such.txt").string() + ": No such file or directory (os error 2)");
}

TEST_F(Dispatch, ReadTemplateResolvesJoinsAndReads) {
  put_file(shipped / "tax_form_files/US_1040/US_1040_template.txt", "Title:  US 1040\n");
  EXPECT_EQ(call("read_template", {{"otsRoot", " __bundled__ "}, {"templatePath", "tax_form_files/US_1040/US_1040_template.txt"}}),
            "ok {\"content\":\"Title:  US 1040\\n\"}");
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

TEST_F(Dispatch, RunSolverRecordsKeepEveryKeyInOrder) {
  testing::install_test_solver(shipped / "bin/solve");
  fs::path work = dir / "tmp/velltax-tax-work";
  EXPECT_EQ(call("run_solver", {{"otsRoot", ""}, {"solverName", "solve"}, {"inputFileName", "in.txt"},
                                {"content", "out hi\noutput done\nexit 2\n"}}),
            "ok {\"status_code\":2,\"stdout\":\"hi\\n\",\"stderr\":\"\",\"output_path\":" +
                json((work / "in_out.txt").string()).dump() + ",\"output_text\":\"done\"}");
  EXPECT_EQ(call("run_solver", {{"otsRoot", ""}, {"solverName", "solve"}, {"inputFileName", "in.txt"},
                                {"content", "signal 9\n"}}),
            "ok {\"status_code\":null,\"stdout\":\"\",\"stderr\":\"\",\"output_path\":null,\"output_text\":null}");
  EXPECT_EQ(file_bytes(work / "in.txt"), "signal 9\n");
}

}  // namespace
}  // namespace velltax::commands
