// Looking for the files a return names, and the run folder argument, through the dispatcher.
#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "test_support.h"

namespace velltax::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::put_file;
using testing::TempDir;

// HOME lies inside the temporary folder, so paths with a tilde lead to files the test has made.
// The context offers no resources folder, so each test names its OTS folder itself.
class LinkCommands : public ::testing::Test {
 protected:
  // Declared before home, whose initializer needs the folder's path.
  TempDir dir;
  ots::AppContext ctx{[]() -> std::optional<fs::path> { return std::nullopt; }, "/nowhere/host"};
  testing::ScopedEnv home{"HOME", (dir / "home").string()};

  std::string call(std::string_view name, const json& args) {
    Reply r = dispatch(name, args, ctx);
    return r ? "ok " + r.value() : "fail " + r.error();
  }
};

// The two lists are resolved differently: paths expands a leading tilde, while inOtsFolder joins
// relative names to the OTS folder and keeps absolute ones as they are.
TEST_F(LinkCommands, EachPathAndEachNameInTheOtsFolderComesBackWithItsFullPathAndWhetherAFileIsThere) {
  fs::path ots = dir / "home/OpenTaxSolver2025";
  fs::path returns = dir / "home/taxes";
  put_file(ots / "tax_form_files/US_1040/fed_2025_out.txt", "L11 = 1\n");
  put_file(returns / "my1040_out.txt", "L11 = 1\n");
  // A folder with a file's name: it exists, but must come back as not found because only files
  // count.
  fs::create_directories(returns / "folder.txt");
  // The spaces and the closing slash of otsRoot must be gone from ots_folder in the reply. The
  // bare fed_2025_out.txt exists only two folders further down and is not searched for there, so
  // it is not found.
  json args = {{"otsRoot", " ~/OpenTaxSolver2025/ "},
               {"paths", {"~/taxes/my1040_out.txt", "~/taxes/none_out.txt", "~/taxes/folder.txt", returns.string() + "/my1040_out.txt"}},
               {"inOtsFolder", {"tax_form_files/US_1040/fed_2025_out.txt", "fed_2025_out.txt", returns.string() + "/my1040_out.txt", "~/taxes/my1040_out.txt"}}};
  // Builds one expected entry. The path goes in without JSON escaping, which holds as long as it
  // has no quote, backslash or control character.
  auto look = [](const fs::path& path, bool found) {
    return std::string("{\"path\":\"") + path.string() + "\",\"found\":" + (found ? "true" : "false") + "}";
  };
  // Entries keep the order of the request and duplicates stay: my1040_out.txt is asked for twice
  // in paths, by tilde and by full path, and is answered twice.
  EXPECT_EQ(call("look_for_files", args),
            "ok {\"ots_folder\":\"" + ots.string() + "\",\"paths\":[" + look(returns / "my1040_out.txt", true) + "," +
                look(returns / "none_out.txt", false) + "," + look(returns / "folder.txt", false) + "," +
                look(returns / "my1040_out.txt", true) + "],\"in_ots_folder\":[" +
                look(ots / "tax_form_files/US_1040/fed_2025_out.txt", true) + "," + look(ots / "fed_2025_out.txt", false) +
                "," + look(returns / "my1040_out.txt", true) + "," +
                // A solver does not read "~" as the home folder: the name is a folder of that name there.
                look(ots / "~/taxes/my1040_out.txt", false) + "]}");
  // A missing OTS folder fails the whole call, even with nothing to look for.
  EXPECT_EQ(call("look_for_files", {{"otsRoot", "~/none"}, {"paths", json::array()}, {"inOtsFolder", json::array()}}),
            "fail OpenTaxSolver folder does not exist: ~/none");
}

TEST_F(LinkCommands, ArgumentsAreCheckedWithTheChannelsTexts) {
  // List elements are checked one by one, so the 2 after "a.txt" is what gets reported. For runIn,
  // a string outside the permitted values and a value of the wrong type give different texts.
  const std::tuple<std::string, json, std::string> cases[] = {
      {"look_for_files", {{"otsRoot", ""}, {"paths", json::array()}},
       "invalid args `inOtsFolder` for command `look_for_files`: command look_for_files missing required key inOtsFolder"},
      {"look_for_files", {{"otsRoot", ""}, {"paths", "a.txt"}, {"inOtsFolder", json::array()}},
       "invalid args `paths` for command `look_for_files`: invalid type: string \"a.txt\", expected a sequence"},
      {"look_for_files", {{"otsRoot", ""}, {"paths", json::array()}, {"inOtsFolder", {"a.txt", 2}}},
       "invalid args `inOtsFolder` for command `look_for_files`: invalid type: integer `2`, expected a string"},
      // Only the two folders a run may start in are taken.
      {"run_solver_on_file",
       {{"otsRoot", ""}, {"solverName", "s"}, {"path", "/r.txt"}, {"content", ""}, {"runIn", "/tmp"}},
       "invalid args `runIn` for command `run_solver_on_file`: expected returnFolder or otsFolder"},
      {"run_solver_on_file",
       {{"otsRoot", ""}, {"solverName", "s"}, {"path", "/r.txt"}, {"content", ""}, {"runIn", true}},
       "invalid args `runIn` for command `run_solver_on_file`: invalid type: boolean `true`, expected a string"},
  };
  for (const auto& [name, args, text] : cases) EXPECT_EQ(call(name, args), "fail " + text) << args;
}

}  // namespace
}  // namespace velltax::commands
