// The built stand-in program, run in a temporary work folder as the editor runs a solver.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"
#include "standin.h"

namespace velltax::standin::testing {
namespace {

const std::filesystem::path kProgram = VELLTAX_STANDIN_PROGRAM;

TEST(StandinProgram, WritesTheTotalsBesideItsInputAndExitsZero) {
  TempWorkFolder folder;
  folder.write("Form_1.txt",
               "Title:  Test form 2025\n"
               "{ --- You --- }\n"
               "Your_First_Name:  Ada\n"
               "Blind?  Yes  ;  { Are you blind? (answer: Yes, No) }\n"
               "{ --- Income --- }\n"
               "L1  100 200.5  ;  { Wages }\n"
               "L2  10\n"
               "    20\n"
               "    30  ;\n");
  RunResult run = run_program(kProgram, "Form_1.txt", folder.work());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_EQ(slurp(folder.work() / "Form_1_out.txt"), std::string(kNotice) +
                                                         "\n"
                                                         "Test form 2025\n"
                                                         "Your_First_Name: Ada\n"
                                                         "Blind? = Yes\n"
                                                         "L1 = 300.50\n"
                                                         "L2 = 60\n");
}

TEST(StandinProgram, RefusesBadAmountsWithExitOneAndNoOutputFile) {
  TempWorkFolder folder;
  folder.write("in.txt", "Title: T\nL1  12 twelve ;\nL2  5\n  1.2.3 ;\n");
  folder.write("in_out.txt", "results of an earlier run\n");
  RunResult run = run_program(kProgram, "in.txt", folder.work());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "in.txt:2: L1: 'twelve' is not an amount\nin.txt:4: L2: '1.2.3' is not an amount\n");
  EXPECT_FALSE(std::filesystem::exists(folder.work() / "in_out.txt"));
}

TEST(StandinProgram, ExitsTwoWhenTheInputCannotBeRead) {
  TempWorkFolder folder;
  std::filesystem::create_directory(folder.work() / "folder.txt");
  for (const std::string name : {"missing.txt", "folder.txt"}) {
    RunResult run = run_program(kProgram, name, folder.work());
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.work() / output_file_name(name))) << name;
  }
}

}  // namespace
}  // namespace velltax::standin::testing
