// The stand-in's reading and totalling of an input text.
#include "standin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velltax::standin {
namespace {

std::string with_notice(const std::string& rest) { return std::string(kNotice) + "\n" + rest; }

// The total line that one amount line's values give.
std::string total_of(const std::string& values) {
  Report report = total_up("Title: T\nL1  " + values + "  ;  { an amount }\n", "in.txt");
  EXPECT_TRUE(report.errors.empty()) << values;
  size_t at = report.output_text.find("L1 = ");
  return at == std::string::npos ? "" : report.output_text.substr(at + 5, report.output_text.find('\n', at) - at - 5);
}

TEST(TotalUp, GivesOneLinePerValueLineWithAmountsSummedAndAnswersAsEntered) {
  const std::string input =
      "Title:  Sample return 2025\n"
      "\n"
      "{ --- Filing --- }\n"
      "Status    Married/Joint    ;    { Single, Married/Joint, Married/Sep, Head_of_House, Widow(er) }\n"
      "Dependent_of_another?    No    ;    { Can someone claim you as a dependent? (answer: Yes, No) }\n"
      "Paid_by_spouse    Yes ;  { Paid from a joint account (Answer: Yes, No) }\n"
      "Your_First_Name:  Ada Mary\n"
      "Your_Last_Name:\n"
      "{ --- Income --- }\n"
      "L1a    1,200.50  300  ;    { Wages }\n"
      "L2b    100\n"
      "       200.25   { second bank }\n"
      "\n"
      "       -50 ;\n"
      "L3     ;  { nothing entered }\n"
      "L4    $1,000  +5   ; { dollars }\n"
      "L5    7\n"
      "# a note, not an amount 12\n"
      "L6    8   { no semicolon before the next key }\n";
  Report report = total_up(input, "in.txt");
  EXPECT_TRUE(report.errors.empty());
  EXPECT_EQ(report.output_text, with_notice(
                                    "Sample return 2025\n"
                                    "Status = Married/Joint\n"
                                    "Dependent_of_another? = No\n"
                                    "Paid_by_spouse = Yes\n"
                                    "Your_First_Name: Ada Mary\n"
                                    "Your_Last_Name:\n"
                                    "L1a = 1500.50\n"
                                    "L2b = 250.25\n"
                                    "L3 = 0\n"
                                    "L4 = 1005\n"
                                    "L5 = 7\n"
                                    "L6 = 8\n"));
  EXPECT_EQ(report.amount_lines, 6);
  EXPECT_EQ(report.other_lines, 5);
}

TEST(TotalUp, ReadsCrLfLikeLfAndNamesAnUntitledFormByItsFile) {
  Report crlf = total_up("L1 5 ;\r\nL2 6\r\n  7 ;\r\n", "mine.txt");
  EXPECT_TRUE(crlf.errors.empty());
  EXPECT_EQ(crlf.output_text, with_notice("mine.txt\nL1 = 5\nL2 = 13\n"));
}

TEST(TotalUp, WritesTotalsExactlyWithTheDecimalsTheirAmountsHad) {
  struct Case {
    std::string values;
    std::string total;
  };
  const std::vector<Case> cases = {
      {"5", "5"},
      {"", "0"},
      {"12.5", "12.50"},
      {"0.125 1", "1.125"},
      {"5.", "5.00"},
      {"-3 1", "-2"},
      {"1.5 -1.5", "0.00"},
      {"-0.5", "-0.50"},
      {"$-5 -$5 +$5", "-5"},
      {"007", "7"},
      {"0.1 0.2", "0.30"},
      {"999,999,999,999,999,999 1", "1000000000000000000"},
      {"123456789012345678.123456789 0.000000001", "123456789012345678.123456790"},
  };
  for (const Case& c : cases) EXPECT_EQ(total_of(c.values), c.total) << "values: " << c.values;
}

TEST(TotalUp, ReportsEveryTokenThatIsNotAnAmount) {
  for (const std::string token : {"1,23", "12,3456", ",123", "1,,234", "1..2", "abc", "1e5", "--5", "$", ".",
                                  "5-", "1,234.5.6", "$$5", "1234567890123456789", "0.1234567890", "(a)"}) {
    Report report = total_up("Title: T\nL1  4 " + token + " ;\n", "in.txt");
    ASSERT_EQ(report.errors.size(), 1u) << token;
    EXPECT_EQ(report.errors[0].line, 2) << token;
    EXPECT_EQ(report.errors[0].key, "L1") << token;
    EXPECT_EQ(report.errors[0].token, token);
  }
}

TEST(TotalUp, GivesTheLineOfEachBadPlaceAlsoOnContinuationLines) {
  Report report = total_up("Title: T\nL1  5 ;\nL2  1\n  2 x\n  3 ;\nYour_Name: 12abc\nL3  y ; { z }\n", "in.txt");
  ASSERT_EQ(report.errors.size(), 2u);
  EXPECT_EQ(error_line("in.txt", report.errors[0]), "in.txt:4: L2: 'x' is not an amount");
  EXPECT_EQ(error_line("in.txt", report.errors[1]), "in.txt:7: L3: 'y' is not an amount");
}

TEST(OutputFileName, TakesTheStemUpToTheLastDot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"US_1040_2025.txt", "US_1040_2025_out.txt"}, {"a.b.txt", "a.b_out.txt"}, {"mytax", "mytax_out.txt"},
      {".txt", ".txt_out.txt"}, {"report.", "report_out.txt"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output_file_name(input), output) << input;
}

}  // namespace
}  // namespace velltax::standin
