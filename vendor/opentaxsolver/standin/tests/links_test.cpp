// The federal return a state form names: which line names it, and the built stand-in opening it
// from the folder it runs in, as the solvers do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "links.h"
#include "run_program.h"
#include "standin.h"

namespace velltax::standin::testing {
namespace {

const std::filesystem::path kProgram = VELLTAX_STANDIN_PROGRAM;

TEST(FederalReturnName, IsTheValueOfTheFirstFederalReturnLineOutsideComments) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Title: CA 540\nFederalReturn:  tax_form_files/US_1040/fed_2025_out.txt  { output }\nL1 ;\n",
       "tax_form_files/US_1040/fed_2025_out.txt"},
      // A text line keeps its spaces; a word value is its first word.
      {"FileName1040:   /home/u/My Taxes/fed_out.txt\n", "/home/u/My Taxes/fed_out.txt"},
      {"FedReturn   fed_out.txt   { Federal output }\n", "fed_out.txt"},
      {"fileName fed_out.txt\r\n", "fed_out.txt"},
      {"Form1040FileName: fed_out.txt\r\n", "fed_out.txt"},
      {"{ a note } FederalReturn: after_a_note.txt\n", "after_a_note.txt"},
      // Empty, named only inside a comment, or not a federal key at all: nothing to open.
      {"FederalReturn:    { File-name of the federal return output file }\nL1 ;\n", std::nullopt},
      {"{ Name the federal return:\nFederalReturn: in_comment.txt\n}\nL1 ;\n", std::nullopt},
      {"{ open\n  still open } FederalReturn: closed_before.txt\n", "closed_before.txt"},
      {"Federal_Output_File  fed_out.txt\nFileNameSchC: sched_c_out.txt\n", std::nullopt},
      {"L1  5 ;\n", std::nullopt},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(federal_return_name(text), name) << text;
}

// A state-like return naming the federal output as OpenTaxSolver's own program writes it.
const std::string kState =
    "Title:  CA Form 540 - 2025\n"
    "FederalReturn:  tax_form_files/US_1040/fed_2025_out.txt  { File-name of the federal return output file }\n"
    "L12  48000  ;\n";

TEST(StandinProgram, OpensTheFederalReturnFromItsWorkingFolderAndWritesItsOutputBesideTheInput) {
  TempWorkFolder folder;
  std::filesystem::path returns = folder.work().parent_path() / "returns";
  std::filesystem::create_directories(returns);
  std::filesystem::create_directories(folder.work() / "tax_form_files/US_1040");
  std::ofstream(returns / "CA_540.txt") << kState;
  std::ofstream(folder.work() / "tax_form_files/US_1040/fed_2025_out.txt") << "L11 = 1\n";

  // Started in the OpenTaxSolver folder with the return's full path.
  RunResult run = run_program(kProgram, (returns / "CA_540.txt").string(), folder.work());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(slurp(returns / "CA_540_out.txt").find("L12 = 48000\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.work() / "CA_540_out.txt"));

  // Started in the return's own folder, the same name is not there.
  std::filesystem::remove(returns / "CA_540_out.txt");
  run = run_program(kProgram, "CA_540.txt", returns);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Could not open Federal return 'tax_form_files/US_1040/fed_2025_out.txt'\n");
  EXPECT_FALSE(std::filesystem::exists(returns / "CA_540_out.txt"));

  // An absolute name is opened wherever the run starts; an empty line goes on.
  std::string absolute = (folder.work() / "tax_form_files/US_1040/fed_2025_out.txt").string();
  std::ofstream(returns / "abs.txt") << "FederalReturn: " << absolute << "\nL1 2 ;\n";
  std::ofstream(returns / "empty.txt") << "FederalReturn:   { none yet }\nL1 2 ;\n";
  for (const char* name : {"abs.txt", "empty.txt"}) {
    run = run_program(kProgram, name, returns);
    EXPECT_EQ(run.status, 0) << name << ": " << run.out;
  }
  EXPECT_TRUE(std::filesystem::exists(returns / "abs_out.txt"));
}

}  // namespace
}  // namespace velltax::standin::testing
