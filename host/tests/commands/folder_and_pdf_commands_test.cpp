// The commands that look at folders and PDF forms, as the page reaches them through the dispatcher.
#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "test_support.h"

namespace velltax::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::put_file;
using testing::TempDir;

// Each test gets a temporary folder of its own, with HOME and the program's resources folder
// placed inside it. Commands go through dispatch by name, so the argument checks run as well as
// the command itself.
class FolderAndPdfCommands : public ::testing::Test {
 protected:
  // Must stay the first member: the initializer of home reads dir, and members are built in the
  // order they are declared.
  TempDir dir;
  // The lambda reads dir when a command calls it. No test here creates the resources folder, so a
  // bundled copy is not found.
  ots::AppContext ctx{[this]() -> std::optional<fs::path> { return dir / "resources"; }, "/nowhere/host"};
  testing::ScopedEnv home{"HOME", (dir / "home").string()};

  // Turns a reply into one string. The prefix keeps an error text from passing as a result, so one
  // comparison checks both outcome and text.
  std::string call(std::string_view name, const json& args) {
    Reply r = dispatch(name, args, ctx);
    return r ? "ok " + r.value() : "fail " + r.error();
  }
};

// Rows with two faults fix the order of the checks: with otsRoot and forms both 1, otsRoot is
// reported, and a missing formDataName is reported before the outputPath of 5.
TEST_F(FolderAndPdfCommands, ArgumentsAreCheckedInOrderWithTheChannelsTexts) {
  // Braces decide the JSON type here: a list made up only of pairs that start with a string
  // becomes an object, other lists an array. So {1} is an array of one number, and the extra
  // braces around templatePath make an array holding one object.
  const std::tuple<std::string, json, std::string> cases[] = {
      {"check_ots_folder", {{"otsRoot", ""}},
       "invalid args `forms` for command `check_ots_folder`: command check_ots_folder missing required key forms"},
      {"check_ots_folder", {{"otsRoot", ""}, {"forms", "all"}},
       "invalid args `forms` for command `check_ots_folder`: invalid type: string \"all\", expected a sequence"},
      {"check_ots_folder", {{"otsRoot", ""}, {"forms", {1}}},
       "invalid args `forms` for command `check_ots_folder`: invalid type: integer `1`, expected a map with "
       "templatePath and solverName"},
      {"check_ots_folder", {{"otsRoot", ""}, {"forms", {{{"templatePath", "t"}}}}},
       "invalid args `forms` for command `check_ots_folder`: missing field `solverName`"},
      {"check_ots_folder", {{"otsRoot", ""}, {"forms", {{{"templatePath", "t"}, {"solverName", nullptr}}}}},
       "invalid args `forms` for command `check_ots_folder`: invalid type: null, expected a string"},
      {"check_ots_folder", {{"otsRoot", 1}, {"forms", 1}},
       "invalid args `otsRoot` for command `check_ots_folder`: invalid type: integer `1`, expected a string"},
      {"list_output_files", json::object(),
       "invalid args `folder` for command `list_output_files`: command list_output_files missing required key folder"},
      {"fill_pdf_forms", {{"otsRoot", ""}, {"formDataName", "f1040"}, {"outputPath", "a_out.txt"}},
       "invalid args `wholeDollars` for command `fill_pdf_forms`: command fill_pdf_forms missing required key "
       "wholeDollars"},
      {"fill_pdf_forms", {{"otsRoot", ""}, {"formDataName", "f1040"}, {"outputPath", "a_out.txt"}, {"wholeDollars", "yes"}},
       "invalid args `wholeDollars` for command `fill_pdf_forms`: invalid type: string \"yes\", expected a boolean"},
      {"fill_pdf_forms", {{"otsRoot", ""}, {"outputPath", 5}},
       "invalid args `formDataName` for command `fill_pdf_forms`: command fill_pdf_forms missing required key "
       "formDataName"},
      {"pdf_page_count", {{"path", json::array()}},
       "invalid args `path` for command `pdf_page_count`: invalid type: sequence, expected a string"},
      {"render_pdf_page", {{"path", "a.pdf"}, {"page", "0"}, {"scale", 1}},
       "invalid args `page` for command `render_pdf_page`: invalid type: string \"0\", expected a number"},
      {"render_pdf_page", {{"path", "a.pdf"}, {"page", 0}},
       "invalid args `scale` for command `render_pdf_page`: command render_pdf_page missing required key scale"},
  };
  for (const auto& [name, args, text] : cases) EXPECT_EQ(call(name, args), "fail " + text) << args;
}

// A found folder comes back as its full path, while a failure quotes the text with its outer
// spaces removed but the tilde kept.
TEST_F(FolderAndPdfCommands, CheckOtsFolderReadsTheHomeFolderAndQuotesTheFolderAsTyped) {
  fs::path root = dir / "home/OpenTaxSolver2025";
  put_file(root / "tax_form_files/US_1040/US_1040_template.txt", "Title: US 1040\n");
  // An empty file is enough for the solver to count as present.
  put_file(root / "bin/taxsolve_US_1040_2025", "");
  json forms = {{{"templatePath", "tax_form_files/US_1040/US_1040_template.txt"}, {"solverName", "taxsolve_US_1040_2025"}},
                {{"templatePath", "tax_form_files/CA_540/CA_540_2025.txt"}, {"solverName", "taxsolve_CA_540_2025"}}};
  // The ready list follows the order of forms: the first has both template and solver, the second
  // has neither, giving [true,false] and a count of 1.
  EXPECT_EQ(call("check_ots_folder", {{"otsRoot", " ~/OpenTaxSolver2025 "}, {"forms", forms}}),
            "ok {\"path\":\"" + root.string() + "\",\"has_templates\":true,\"has_bin\":true,\"forms_ready\":1,"
            "\"ready\":[true,false]}");
  // A template under another name is found by the words of its title.
  put_file(root / "tax_form_files/CA_540/CA_540_2024_template.txt", "Title:  CA 540 - 2024\n");
  // The second form's templatePath, CA_540_2025.txt, still does not exist, so only the title can
  // make this form ready.
  put_file(root / "bin/taxsolve_CA_540_2025", "");
  // The key is optional, as the call above went without it. The phrase need only be part of the
  // title: "CA 540" matches "CA 540 - 2024".
  forms[1]["titlePhrase"] = "CA 540";
  EXPECT_EQ(call("check_ots_folder", {{"otsRoot", "~/OpenTaxSolver2025"}, {"forms", forms}}),
            "ok {\"path\":\"" + root.string() + "\",\"has_templates\":true,\"has_bin\":true,\"forms_ready\":2,"
            "\"ready\":[true,true]}");
  // Optional does not mean unchecked: a titlePhrase that is present must be a string, or the whole
  // call fails.
  forms[1]["titlePhrase"] = 540;
  EXPECT_EQ(call("check_ots_folder", {{"otsRoot", "~/OpenTaxSolver2025"}, {"forms", forms}}),
            "fail invalid args `forms` for command `check_ots_folder`: invalid type: integer `540`, expected a string");
  EXPECT_EQ(call("check_ots_folder", {{"otsRoot", " ~/OpenTaxSolver2024 "}, {"forms", json::array()}}),
            "fail OpenTaxSolver folder does not exist: ~/OpenTaxSolver2024");
  // This otsRoot selects the bundled copy instead of naming a path, hence a message of its own
  // that quotes no folder.
  EXPECT_EQ(call("check_ots_folder", {{"otsRoot", "__bundled__"}, {"forms", json::array()}}),
            "fail Bundled OpenTaxSolver files were not found.");
}

TEST_F(FolderAndPdfCommands, FoldersAndFilesComeBackAsLists) {
  put_file(dir / "home/returns/US_1040_out.txt", "x");
  // The name carries a suffix after the year, and the search must still find it.
  put_file(dir / "home/OpenTaxSolver2025_a/tax_form_files/x", "");
  EXPECT_EQ(call("list_output_files", {{"folder", "~/returns"}}), "ok {\"names\":[\"US_1040_out.txt\"]}");
  // The tilde is expanded for the lookup, yet the message repeats the folder as it was given.
  EXPECT_EQ(call("list_output_files", {{"folder", "~/none"}}),
            "fail Could not list folder ~/none: No such file or directory (os error 2)");
  // Other copies may lie in /opt or /usr/local on this machine; the one in the home folder is listed.
  std::string found = call("find_ots_folders", json::object());
  EXPECT_TRUE(found.starts_with("ok {\"paths\":[")) << found;
  // The quotes are part of the searched text, so a longer path that merely contains this one does
  // not match.
  EXPECT_NE(found.find("\"" + (dir / "home/OpenTaxSolver2025_a").string() + "\""), std::string::npos) << found;
}

TEST_F(FolderAndPdfCommands, PdfFailuresQuoteThePathAsReceived) {
  EXPECT_EQ(call("pdf_page_count", {{"path", "~/none.pdf"}}),
            "fail Could not read PDF ~/none.pdf: No such file or directory (os error 2)");
  // Both the scale and the file are wrong. Getting the scale message shows that the range is
  // checked before the file is read.
  EXPECT_EQ(call("render_pdf_page", {{"path", "~/none.pdf"}, {"page", 0}, {"scale", 9}}),
            "fail Scale must be between 0.1 and 4.");
  // All four arguments have the right type, so the call gets past the argument checks and fails on
  // the folder.
  EXPECT_EQ(call("fill_pdf_forms", {{"otsRoot", "~/nowhere"}, {"formDataName", "f1040"}, {"outputPath", "a_out.txt"},
                                    {"wholeDollars", true}}),
            "fail OpenTaxSolver folder does not exist: ~/nowhere");
}

}  // namespace
}  // namespace velltax::commands
