// The built stand-in program, run in a temporary work folder as the editor runs a solver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "run_program.h"
#include "standin.h"

namespace velltax::standin::testing {
namespace {

// Runs the built calculator on input files written to a temporary folder and compares its exit
// status, printed text and output file. The tests cover a complete run, runs that stop with a
// reason, and a form that names a federal output to open. Expected totals follow the reading rules
// in Reader; the notice comes from kNotice and so follows its wording, while the other messages
// are spelled out here and must be kept in step by hand.
const std::filesystem::path kProgram = VELLTAX_STANDIN_PROGRAM;

TEST(StandinProgram, WritesTheTotalsBesideItsInputAndExitsZero) {
  TempWorkFolder folder;
  // L1 is closed by a ";" on its own line. L2 goes on because the next line starts with a digit,
  // so 10, 20 and 30 are one list. Sales is a record list through the "Enter for each" comment
  // above it, and as no column there is a description, its second record may lack a comment.
  folder.write("Form_1.txt",
               "Title:  Test form 2025\n"
               "{ --- You --- }\n"
               "Your_First_Name:  Ada\n"
               "Blind?  Yes  { Are you blind? (answer: Yes, No) }\n"
               "{ --- Income --- }\n"
               "L1  100 200.5  ;  { Wages }\n"
               "L2  10  { first }\n"
               "    20  { second }\n"
               "    30  ;\n"
               "{ Enter for each: $Cost Date, $Proceeds Date }\n"
               "Sales  -5 1-2-25  { 1 share }\n"
               "       6 3-4-25\n"
               "       ;\n");
  RunResult run = run_program(kProgram, "Form_1.txt", folder.work());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The two other entries are Your_First_Name and Blind?; the Title line sets the heading and is
  // not counted.
  EXPECT_EQ(run.out,
            "Stand-in calculator: read Form_1.txt (amount lists: 2, record lists: 1, other entries: 2) and wrote "
            "Form_1_out.txt; no tax computed.\n");
  // L1 shows two decimals because 200.5 has a decimal point, and L2 shows none because no amount
  // in it does. The records are echoed on one line with their comments and the ";" left out.
  EXPECT_EQ(slurp(folder.work() / "Form_1_out.txt"), std::string(kNotice) +
                                                         "\n"
                                                         "Test form 2025\n"
                                                         "Your_First_Name: Ada\n"
                                                         "Blind? = Yes\n"
                                                         "L1 = 300.50\n"
                                                         "L2 = 60\n"
                                                         "Sales = -5 1-2-25 6 3-4-25\n");
}

// A solver's failure: status 1 and the reason on standard output, no output file.
TEST(StandinProgram, StopsWithStatusOneAndTheReasonOnStandardOutput) {
  struct Case {
    std::string name;
    std::string argument;
    std::string out;
  };
  // In the first case reading ends at "twelve", so the equally unreadable 1.2.3 in L2 is not
  // reported.
  const std::vector<Case> cases = {
      {"bad amount", "in.txt", "Bad float 'twelve', reading L1\n"},
      {"missing input", "missing.txt", "Could not read input file missing.txt: No such file or directory\n"},
      {"folder as input", "folder.txt", "Could not read input file folder.txt: Is a directory\n"},
  };
  for (const Case& c : cases) {
    TempWorkFolder folder;
    folder.write("in.txt", "Title: T\nL1  12 twelve ;\nL2  5\n  1.2.3 ;\n");
    std::filesystem::create_directory(folder.work() / "folder.txt");
    // Results of an earlier run must not pass for this run's.
    const std::filesystem::path output = folder.work() / output_file_name(c.argument);
    // The temporary stream closes at the end of this statement, so the old results are on disk
    // before the program starts.
    std::ofstream(output) << "results of an earlier run\n";
    RunResult run = run_program(kProgram, c.argument, folder.work());
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    // The old output has to be gone even when the input could not be read at all.
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
  }
}

// A state form reads the federal output its "FederalReturn:" line names, from the folder it runs in.
TEST(StandinProgram, AStateFormReadsTheFederalOutputItNames) {
  TempWorkFolder folder;
  // The first two lines hold no " =" and so must not show up among the copied federal values.
  folder.write("US_1040_out.txt", "notice\nUS 1040 2025\nL1 = 300.50\nBlind? = Yes\n");
  folder.write("CA_540.txt", "Title: CA 540\nFederalReturn:  US_1040_out.txt  { federal output }\nL1  5 ;\n");
  folder.write("Lost.txt", "Title: CA 540\nFederalReturn:  gone_out.txt\nL1  5 ;\n");
  folder.write("Unlinked.txt", "Title: CA 540\nFederalReturn:\nL1  5 ;\n");

  RunResult run = run_program(kProgram, "CA_540.txt", folder.work());
  EXPECT_EQ(run.status, 0) << run.out;
  // Federal values come after the form's own entries, and the prefix keeps Federal_L1 (300.50)
  // apart from the form's L1 (5).
  EXPECT_EQ(slurp(folder.work() / "CA_540_out.txt"), std::string(kNotice) +
                                                         "\nCA 540\nFederalReturn: US_1040_out.txt\nL1 = 5\n"
                                                         "Federal_L1 = 300.50\nFederal_Blind? = Yes\n");

  run = run_program(kProgram, "Lost.txt", folder.work());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Could not open Federal return 'gone_out.txt'\n");
  EXPECT_FALSE(std::filesystem::exists(folder.work() / "Lost_out.txt"));

  // With no name after the key there is nothing to open, so the run succeeds, unlike one naming a
  // file that is absent.
  run = run_program(kProgram, "Unlinked.txt", folder.work());
  EXPECT_EQ(run.status, 0) << run.out;
}

}  // namespace
}  // namespace velltax::standin::testing
