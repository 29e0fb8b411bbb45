#include "ots/ots_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <tuple>

#include "test_support.h"

namespace velltax::ots {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::TempDir;

// A folder laid out as a real copy: templates under tax_form_files/, solvers under bin/ or bin/linux/.
void make_copy(const fs::path& root) {
  put_file(root / "tax_form_files/US_1040/US_1040_template.txt", "Title: US 1040\n");
  put_file(root / "tax_form_files/CA_540/CA_540_2025.txt", "Title: CA 540\n");
  put_file(root / "tax_form_files/NY/NY_template.txt", "Title: NY\n");
  put_file(root / "bin/taxsolve_US_1040_2025", "");
  put_file(root / "bin/linux/taxsolve_CA_540_2025", "");
}

TEST(CheckOtsFolder, CountsFormsWithBothATemplateAndASolverAsRegularFiles) {
  TempDir dir;
  fs::path root = dir / "OpenTaxSolver2025";
  make_copy(root);
  fs::create_directories(root / "bin/taxsolve_folder_solver");  // a folder is no solver
  fs::create_symlink(root / "bin/taxsolve_US_1040_2025", root / "bin/taxsolve_linked");  // a link to one is
  std::vector<FormPlaces> forms = {
      {"tax_form_files/US_1040/US_1040_template.txt", "taxsolve_US_1040_2025"},  // bin/
      {"tax_form_files/CA_540/CA_540_2025.txt", "taxsolve_CA_540_2025"},         // bin/linux/
      {"tax_form_files/NY/NY_template.txt", "taxsolve_NY_2025"},                 // no solver
      {"tax_form_files/OH/OH_template.txt", "taxsolve_US_1040_2025"},            // no template
      {"tax_form_files/NY/NY_template.txt", "taxsolve_folder_solver"},           // solver is a folder
      {"tax_form_files/US_1040", "taxsolve_US_1040_2025"},                       // template is a folder
      {"tax_form_files/US_1040/US_1040_template.txt", "taxsolve_linked"},
      {"../OpenTaxSolver2025/tax_form_files/NY/NY_template.txt", "taxsolve_US_1040_2025"},  // leaves the folder
      {"tax_form_files/NY/NY_template.txt", "../bin/taxsolve_US_1040_2025"},
      {"tax_form_files/NY/NY_template.txt", std::string("taxsolve_US_1040_2025\0x", 23)},
  };
  FolderCheck check = check_ots_folder(root, forms);
  EXPECT_TRUE(check.has_templates);
  EXPECT_TRUE(check.has_bin);
  EXPECT_EQ(check.forms_ready, 3);
  EXPECT_EQ(check.ready, (std::vector<bool>{true, true, false, false, false, false, true, false, false, false}));
}

// Template names lag the year: a form's template is found in its folder by the words of its title.
TEST(FindTemplate, FindsATemplateOfTheFormsFolderByItsTitleWhenTheNameIsAbsent) {
  TempDir dir;
  fs::path root = dir.path();
  put_file(root / "tax_form_files/AZ/AZ_140_2022_template.txt", "Title:  AZ Form 140 - 2024\nL1 ;\n");
  put_file(root / "tax_form_files/AZ/AZ_140_2023_template.txt", "\xEF\xBB\xBF\n  Title:\tAZ  Form\t140 { old } 2023\n");
  put_file(root / "tax_form_files/AZ/AZ_140_2099_template.txt", "L1 ;\nTitle: AZ Form 140\n");  // no title first
  put_file(root / "tax_form_files/AZ/AZ_140_example.txt", "Title: AZ Form 140 - EXAMPLE\n");   // not a template
  put_file(root / "tax_form_files/AZ/Zz_template.txt", "Title: { AZ Form 140 } MI-1040\n");   // phrase in a comment
  fs::create_directories(root / "tax_form_files/AZ/AZ_140_2100_template.txt");                  // a folder
  put_file(root / "tax_form_files/MI/MI_template.txt", "Title: MI-1040\n");
  put_file(root / "tax_form_files/AZ_140_template.txt", "Title: AZ Form 140\n");  // another folder's
  const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
      // The name given wins whenever it is there, whatever its title.
      {"tax_form_files/MI/MI_template.txt", "Form 140", "tax_form_files/MI/MI_template.txt"},
      // The last template name in order whose title holds the phrase, spaced otherwise.
      {"tax_form_files/AZ/AZ_140_2025_template.txt", "Form 140", "tax_form_files/AZ/AZ_140_2023_template.txt"},
      {"tax_form_files/AZ/AZ_140_2025_template.txt", "AZForm140-2024", "tax_form_files/AZ/AZ_140_2022_template.txt"},
      // Words in a comment of the title are no part of it; those after it are.
      {"tax_form_files/AZ/AZ_140_2025_template.txt", "MI-1040", "tax_form_files/AZ/Zz_template.txt"},
      {"tax_form_files/AZ/AZ_140_2025_template.txt", "Form 1040", std::nullopt},
      {"tax_form_files/AZ/AZ_140_2025_template.txt", "", std::nullopt},
      {"tax_form_files/AZ/AZ_140_2025_template.txt", " \t", std::nullopt},
      {"tax_form_files/NONE/x_template.txt", "Form 140", std::nullopt},
      {"../AZ/AZ_140_2025_template.txt", "Form 140", std::nullopt},
  };
  for (const auto& [path, phrase, found] : cases) EXPECT_EQ(find_template(root, path, phrase), found) << path << " / " << phrase;

  put_file(root / "bin/taxsolve_AZ", "");
  FolderCheck check = check_ots_folder(root, {{"tax_form_files/AZ/AZ_140_2025_template.txt", "taxsolve_AZ", "Form 140"},
                                              {"tax_form_files/AZ/AZ_140_2025_template.txt", "taxsolve_AZ"}});
  EXPECT_EQ(check.forms_ready, 1);
  EXPECT_EQ(check.ready, (std::vector<bool>{true, false}));
}

TEST(CheckOtsFolder, TemplatesAndBinMustBeFolders) {
  TempDir dir;
  put_file(dir / "tax_form_files", "not a folder");
  FolderCheck check = check_ots_folder(dir.path(), {{"tax_form_files", "x"}});
  EXPECT_FALSE(check.has_templates);
  EXPECT_FALSE(check.has_bin);
  EXPECT_EQ(check.forms_ready, 0);
  fs::create_directories(dir / "bin");
  EXPECT_TRUE(check_ots_folder(dir.path(), {}).has_bin);
}

class FindOtsFolders : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path home = dir / "home";
  std::chrono::steady_clock::time_point far = std::chrono::steady_clock::now() + std::chrono::hours(1);

  std::vector<std::string> expected(std::initializer_list<const char*> relative) {
    std::vector<std::string> paths;
    for (const char* r : relative) paths.push_back((home / r).string());
    return paths;
  }
};

TEST_F(FindOtsFolders, FindsCopiesOneOrTwoLevelsDownHoldingTemplates) {
  for (const char* copy : {"OpenTaxSolver2025_23.01", "Downloads/OpenTaxSolver2025", "Desktop/tax/OpenTaxSolver2025-b",
                           "Downloads/OpenTaxSolver2025_x/OpenTaxSolver2025_x", "taxes/OpenTaxSolver2025z"}) {
    fs::create_directories(home / copy / "tax_form_files");
  }
  fs::create_directories(home / "OpenTaxSolver2025_empty/bin");               // no templates
  fs::create_directories(home / "OpenTaxSolver2024/tax_form_files");          // last year's
  fs::create_directories(home / "a/b/OpenTaxSolver2025/tax_form_files");      // three levels down
  fs::create_directories(home / ".cache/OpenTaxSolver2025/tax_form_files");   // hidden folders are passed over
  fs::create_directories(home / "Downloads/opentaxsolver2025/tax_form_files");  // the name is exact
  put_file(home / "OpenTaxSolver2025.zip", "");

  auto found = find_ots_folders(usual_ots_places(home), far);
  EXPECT_EQ(found, expected({"Desktop/tax/OpenTaxSolver2025-b", "Downloads/OpenTaxSolver2025",
                             "Downloads/OpenTaxSolver2025_x/OpenTaxSolver2025_x",
                             "OpenTaxSolver2025_23.01", "taxes/OpenTaxSolver2025z"}));
}

TEST_F(FindOtsFolders, MissingPlacesAreNoFault) {
  EXPECT_TRUE(find_ots_folders({dir / "nowhere", dir / "also-nowhere"}, far).empty());
  EXPECT_EQ(usual_ots_places("/h"), (std::vector<fs::path>{"/h", "/h/Downloads", "/h/Desktop", "/opt", "/usr/local"}));
  EXPECT_EQ(usual_ots_places(""), (std::vector<fs::path>{"/opt", "/usr/local"}));
}

TEST_F(FindOtsFolders, GivesUpAtTheDeadlineWithWhatItFound) {
  for (const char* copy : {"OpenTaxSolver2025_a", "x/OpenTaxSolver2025_b"}) fs::create_directories(home / copy / "tax_form_files");
  for (int i = 0; i < 20; ++i) fs::create_directories(home / ("folder" + std::to_string(i)));
  fs::create_directories(dir / "second/OpenTaxSolver2025_c/tax_form_files");

  // A clock that moves one second on every look: the search may look a few times, not once a folder.
  auto start = std::chrono::steady_clock::now();
  int looks = 0;
  auto clock = [&] { return start + std::chrono::seconds(looks++); };
  auto found = find_ots_folders({home, dir / "second"}, start + std::chrono::seconds(3), clock);
  EXPECT_LE(looks, 5);
  EXPECT_TRUE(std::find(found.begin(), found.end(), (dir / "second/OpenTaxSolver2025_c").string()) == found.end());

  // Past the deadline from the start: nothing is listed at all.
  looks = 0;
  EXPECT_TRUE(find_ots_folders({home}, start, clock).empty());
  EXPECT_EQ(looks, 1);
}

TEST(ListOutputFiles, NamesRegularFilesEndingOutTxtSorted) {
  TempDir dir;
  for (const char* name : {"b_out.txt", "a_out.txt", "US_1040_out.txt", "a_out.txt.bak", "a_OUT.txt", "notes.txt"})
    put_file(dir / name, "x");
  fs::create_directories(dir / "folder_out.txt");
  fs::create_symlink(dir / "a_out.txt", dir / "link_out.txt");
  fs::create_symlink(dir / "missing", dir / "dangling_out.txt");
  put_file(dir / std::string("bad\xff_out.txt"), "x");  // not UTF-8: the page could not name it back
  auto names = list_output_files(dir.path());
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(names.value(), (std::vector<std::string>{"US_1040_out.txt", "a_out.txt", "b_out.txt", "link_out.txt"}));
}

TEST(ListOutputFiles, AFolderThatCannotBeListedGivesTheSystemsReason) {
  TempDir dir;
  put_file(dir / "file", "x");
  EXPECT_EQ(list_output_files(dir / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(list_output_files(dir / "file").error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace velltax::ots
