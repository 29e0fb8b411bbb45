// The stand-in's reading of trades spreadsheets named on a US 1040's "f8949_spreadsheet-…:" lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "run_program.h"
#include "spreadsheet.h"
#include "standin.h"

namespace velltax::standin::testing {
namespace {

const std::filesystem::path kProgram = VELLTAX_STANDIN_PROGRAM;
// Seven columns. Rows in the tests end in ",," when Code and Adjustment are blank.
const std::string kHeader = "Description,Date_Acquired,Date_Sold,Proceeds,Cost,Code,Adjustment\n";

// The names come back in file order, trimmed of spaces, tabs and the CR, with inner spaces kept
// ("my trades.csv"). A line holding only a comment gives no name, and a line inside a comment that
// spans lines is skipped, so four spreadsheet lines yield two names.
TEST(StandinSpreadsheet, FindsTheNamesOnTheSpreadsheetTextLinesOutsideComments) {
  EXPECT_EQ(spreadsheet_names("Title: US 1040\n"
                              "f8949_spreadsheet-A/D:  my trades.csv   { Box A/D }\n"
                              "f8949_spreadsheet-B/E:   { empty }\n"
                              "{ an old one:\n"
                              "f8949_spreadsheet-C/F:  old.csv }\n"
                              "  f8949_spreadsheet-G/J:\t/home/ada/crypto.tsv\r\n"),
            (std::vector<std::string>{"my trades.csv", "/home/ada/crypto.tsv"}));
}

TEST(StandinSpreadsheet, TotalsGoodFilesByTerm) {
  struct Case {
    std::string name;
    std::string text;
    std::string lines;
  };
  // In the first file the ABC row runs from 3-14-24 to 9/30/2025 and is long term, as is
  // "Inherited"; "various-short" is short term. The cost -900 counts as 900, so long term gives
  // 1210 + 100 = 1310.00 proceeds, 900 + 50 = 950.00 cost and 360.00 gain. Short term gives 140.10
  // - 150.20 + 10.00 = -0.10, the adjustment being added to the gain. Quotes keep the comma in
  // "ABC, Inc." from splitting the cell, the blank line is no trade, and the Q row may leave out
  // its last two cells.
  const std::vector<Case> cases = {
      {"t.csv",
       kHeader + "\"10 sh ABC, Inc.\",3-14-24,9/30/2025,1210.00,-900,,\n"
                 "\n"
                 "'5 sh XYZ', 1-2-25 , 6-1-25, 140, 150, W, 10\n"
                 "1 sh Q,various-short,6-1-25,.1,0.2\n"
                 "2 sh R,Inherited,6-1-25,100,50,,\n",
       "f8949_ShortTerm_Trades = 2\nf8949_ShortTerm_Proceeds = 140.10\nf8949_ShortTerm_Cost = 150.20\n"
       "f8949_ShortTerm_Adjustment = 10.00\nf8949_ShortTerm_GainLoss = -0.10\n"
       "f8949_LongTerm_Trades = 2\nf8949_LongTerm_Proceeds = 1310.00\nf8949_LongTerm_Cost = 950.00\n"
       "f8949_LongTerm_Adjustment = 0.00\nf8949_LongTerm_GainLoss = 360.00\n"},
      // Held exactly one year is still short term; tabs in a .txt whose header has them.
      {"t.txt",
       "description\tdate acquired\tdate sold\tproceeds\tcost basis\r\nA, B\t3-14-24\t3-14-25\t10\t4\r\n",
       "f8949_ShortTerm_Trades = 1\nf8949_ShortTerm_Proceeds = 10.00\nf8949_ShortTerm_Cost = 4.00\n"
       "f8949_ShortTerm_Adjustment = 0.00\nf8949_ShortTerm_GainLoss = 6.00\n"
       "f8949_LongTerm_Trades = 0\nf8949_LongTerm_Proceeds = 0.00\nf8949_LongTerm_Cost = 0.00\n"
       "f8949_LongTerm_Adjustment = 0.00\nf8949_LongTerm_GainLoss = 0.00\n"},
  };
  for (const Case& c : cases) {
    // add_spreadsheet adds to the totals it is given, so each case starts from fresh ones. No
    // value returned means the file was accepted.
    TradeTotals totals;
    EXPECT_EQ(add_spreadsheet(c.text, c.name, totals), std::nullopt) << c.name;
    EXPECT_EQ(totals_lines(totals), c.lines) << c.name;
  }
}

TEST(StandinSpreadsheet, StopsAtTheFirstCellTheSolverRefuses) {
  struct Case {
    std::string name;
    std::string text;
    std::string reason;
  };
  // Each file holds a single fault, so the reason can come from one check alone. Dates are checked
  // against the calendar, which is why 2-30-25 is refused although its form is good. The line
  // number in the buy date case counts the header and the blank line: header 1, A 2, blank 3, B 4.
  // The .xlsx case has a good header, which leaves its name as the only ground for refusal.
  const std::vector<Case> cases = {
      {"b.csv", kHeader + "A,1-2-25,3-4-25,\"$1,210.00\",5,,\n",
       "Bad float '$1,210.00', in Proceeds column of f8949 Spreadsheet file b.csv"},
      {"b.csv", kHeader + "A,1-2-25,3-4-25,10,(5.00),,\n", "Bad float '(5.00)', in Cost column of f8949 Spreadsheet file b.csv"},
      {"b.csv", kHeader + "A,1-2-25,3-4-25,10,5,W,1e3\n", "Bad float '1e3', in Adjustment column of f8949 Spreadsheet file b.csv"},
      {"b.csv", kHeader + "A,2025-01-02,3-4-25,10,5,,\n",
       "Bad date '2025-01-02', in Date_Acquired column of f8949 Spreadsheet file b.csv"},
      {"b.csv", kHeader + "A,1-2-25,2-30-25,10,5,,\n", "Bad date '2-30-25', in Date_Sold column of f8949 Spreadsheet file b.csv"},
      {"b.csv", kHeader + "A,1-2-25,3-4-25,1,1,,\n\nB,5-2-25,3-4-25,10,5,,\n",
       "Buy date '5-2-25' after sell date '3-4-25', on line 4 of f8949 Spreadsheet file b.csv"},
      {"b.csv", kHeader + "A,1-2-25,3-4-25,10,5,K,1\n", "Unknown adjustment code 'K', in Code column of f8949 Spreadsheet file b.csv"},
      {"b.csv", "Symbol,Opened,Closed,Proceeds,Cost\n",
       "Missing header line (Description, Date_Acquired, Date_Sold, Proceeds, Cost, ...) at the top of f8949 Spreadsheet "
       "file b.csv"},
      {"b.xlsx", kHeader, "The name of f8949 Spreadsheet file b.xlsx must end in .csv, .tsv or .txt"},
  };
  for (const Case& c : cases) {
    TradeTotals totals;
    EXPECT_EQ(add_spreadsheet(c.text, c.name, totals), c.reason) << c.text;
  }
}

TEST(StandinSpreadsheet, TheProgramReadsNamedFilesAndEchoesTheirTotals) {
  TempWorkFolder folder;
  // Lies outside the work folder, so the program finds it only by using the absolute path as
  // written; stocks.csv is found relative to the work folder.
  const std::filesystem::path absolute = folder.work().parent_path() / "crypto.tsv";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(absolute, std::ios::binary) << "Description\tAcquired\tSold\tProceeds\tCost\nBTC\t1-2-20\t3-4-25\t500\t100\n";
  folder.write("stocks.csv", kHeader + "ABC,1-2-25,3-4-25,100,40,,\n");
  folder.write("fed.txt", "Title: US 1040\n"
                          "f8949_spreadsheet-A/D:  stocks.csv\n"
                          "f8949_spreadsheet-G/J:  " + absolute.string() + "\n");
  RunResult run = run_program(kProgram, "fed.txt", folder.work());
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string output = slurp(folder.work() / "fed_out.txt");
  EXPECT_NE(output.find("f8949_spreadsheet-A/D: stocks.csv\n"), std::string::npos) << output;
  // One search text over three adjacent lines checks their order as well as the figures: the short
  // term gain is 100 - 40 = 60.00 from stocks.csv, and the long term trade is the BTC row from
  // crypto.tsv. Both files therefore went into one set of totals.
  EXPECT_NE(output.find("f8949_ShortTerm_GainLoss = 60.00\nf8949_LongTerm_Trades = 1\nf8949_LongTerm_Proceeds = 500.00\n"),
            std::string::npos)
      << output;
}

TEST(StandinSpreadsheet, TheProgramStopsWithTheReasonWhenAFileIsRefusedOrMissing) {
  struct Case {
    std::string line;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"bad.csv", "Bad float '$1,210.00', in Proceeds column of f8949 Spreadsheet file bad.csv\n"},
      {"missing.csv", "Could not open f8949 Spreadsheet file missing.csv\n"},
  };
  for (const Case& c : cases) {
    TempWorkFolder folder;
    folder.write("bad.csv", kHeader + "ABC,1-2-25,3-4-25,\"$1,210.00\",40,,\n");
    // The L1 amount is good, so only the spreadsheet line can stop the run.
    folder.write("fed.txt", "Title: US 1040\nL1 5 ;\nf8949_spreadsheet-A/D:  " + c.line + "\n");
    // An output left by an earlier run must be gone after a refusal, or the old figures could be
    // taken for the results of this input.
    std::ofstream(folder.work() / "fed_out.txt") << "results of an earlier run\n";
    RunResult run = run_program(kProgram, "fed.txt", folder.work());
    EXPECT_EQ(run.status, 1) << c.line;
    // The reason goes to standard output, and nothing else may be printed there.
    EXPECT_EQ(run.out, c.out);
    EXPECT_FALSE(std::filesystem::exists(folder.work() / "fed_out.txt")) << c.line;
  }
}

}  // namespace
}  // namespace velltax::standin::testing
