// The stand-in's reading and totalling of an input text, as the solvers read return files.
#include "standin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace velltax::standin {
namespace {

const std::filesystem::path kFixtures = VELLTAX_STANDIN_FIXTURES;

// Builds a whole expected output: the notice is its first line, and rest begins with the title
// line.
std::string with_notice(const std::string& rest) { return std::string(kNotice) + "\n" + rest; }

// The output lines after the notice and the title.
std::string entries_of(const std::string& text) {
  Report report = total_up(text, "in.txt");
  // The message after << is evaluated only when the expectation fails, so error is dereferenced
  // only when it holds a value.
  EXPECT_FALSE(report.error) << text << "\n" << error_message(*report.error);
  const std::string& out = report.output_text;
  // The search starts just past the notice and its line end, which makes the newline it finds the
  // end of the title. Without one there are no entries, and the result is "".
  size_t title_end = out.find('\n', kNotice.size() + 1);
  return title_end == std::string::npos ? "" : out.substr(title_end + 1);
}

// The total line that one amount list's values give.
std::string total_of(const std::string& values) {
  std::string entries = entries_of("Title: T\nL1  " + values + "  ;  { an amount }\n");
  // For "L1 = 300\n" the newline is at index 8, so 3 characters are taken from index 5: "300".
  // Entries of another shape are returned whole, so that a failed comparison shows what was
  // written.
  return entries.starts_with("L1 = ") ? entries.substr(5, entries.find('\n') - 5) : entries;
}

TEST(TotalUp, ReadsTheFederalFixtureAsASolverDoes) {
  Report report = total_up(testing::slurp(kFixtures / "federal-like.txt"), "federal-like.txt");
  ASSERT_FALSE(report.error) << error_message(*report.error);
  // Entries keep their input order. Keys ending in ":" are text lines and are echoed without "=",
  // while an answer follows " = ". An amount list is summed and an empty one gives 0; a record
  // list is echoed value by value, and an empty one ends at "=". The Trades line holds two records
  // of six values each, and nothing in it is added up.
  EXPECT_EQ(report.output_text, with_notice(
                                    "Sample Federal Return - 2025\n"
                                    "Spouse_Output_File:\n"
                                    "Status = Married/Joint\n"
                                    "You_Blind? = N\n"
                                    "Spouse_Blind? = no\n"
                                    "Dependents = 2\n"
                                    "YourName: Ada B. Lovelace\n"
                                    "Address: 12 Main St, Apt 4\n"
                                    "L7 = 64000.00\n"
                                    "L8 = 0\n"
                                    "L9 = 75\n"
                                    "L10 = 134.35\n"
                                    "L11 = 0\n"
                                    "Trades = -900.00 3-14-24 1210.00 9-30-25 ~ ~ -150.00 1-2-25 140.00 6-1-25 W 10.00\n"
                                    "Trades_Other =\n"
                                    "L25 = 9800\n"
                                    "L26 = 0\n"));
  // The counts cover the 16 lines after the title: L7 to L11, L25 and L26 are the 7 amount lists,
  // Trades and Trades_Other the 2 record lists, and the remaining 7 are text lines and answers.
  EXPECT_EQ(report.amount_lists, 7);
  EXPECT_EQ(report.record_lists, 2);
  EXPECT_EQ(report.other_entries, 7);
}

TEST(TotalUp, ReadsTheCrLfStateFixtureAsASolverDoes) {
  Report report = total_up(testing::slurp(kFixtures / "state-like-crlf.txt"), "state-like-crlf.txt");
  ASSERT_FALSE(report.error) << error_message(*report.error);
  // The whole text is compared, so a CR carried over from the input into any line would fail here.
  EXPECT_EQ(report.output_text, with_notice(
                                    "Sample State Return - 2025\n"
                                    "Federal_Output_File = federal_out.txt\n"
                                    "County:\n"
                                    "SameAddress? = Yes\n"
                                    "Blind = 0\n"
                                    "S12 = 57000\n"
                                    "S13 = 0\n"
                                    "S14 = 250\n"));
}

TEST(TotalUp, ReadsEachKindOfEntry) {
  struct Case {
    std::string name;
    std::string text;
    std::string entries;
  };
  // An "Enter for each:" comment is what makes an empty list a record list ("Sales =") instead of
  // an amount list ("L1 = 0"). On lines of its own it describes the next key; on a key's line it
  // describes that key even after the ";", so "L8 ; { Enter for each: x }" gives "L8 =" and L9
  // below is still summed to 75. Where the comment names a Description column, the braced text in
  // that place is consumed and left out of the echo: "3-1-25 { Ann } 200" becomes "3-1-25 200".
  const std::vector<Case> cases = {
      {"comment over lines after a list hides a key-like line", "L1 5 ; { note\nL2 99 ; }\nL3 1 ;\n", "L1 = 5\nL3 = 1\n"},
      {"comment over lines on its own", "{ Wages,\n  L9 100 ;\n}\nL4 2 ;\n", "L4 = 2\n"},
      {"comment left open hides the rest", "L1 5 ;\n{ open\nL2 7 ;\n", "L1 = 5\n"},
      {"headings are comments", "{ --- Income --- }\nL1 3 ;\n", "L1 = 3\n"},
      {"amounts on the key line", "L1 100 200 ;\n", "L1 = 300\n"},
      {"amounts below the key, with notes", "L7 { Wages }\n 100 { A }\n 200.5 { B }\n\n ;\n", "L7 = 300.50\n"},
      {"amounts from the key line on", "L7 52000.00 { Acme }\n 12000.00 { Beta }\n  ;\n", "L7 = 64000.00\n"},
      {"amounts below starting with $ and sign", "L1\n $1,000\n -50\n ;\n", "L1 = 950\n"},
      {"';' on a later line of an empty list", "L8 { Tips }\n  ;\nL9 1 ;\n", "L8 = 0\nL9 = 1\n"},
      {"';' against the words", "L1 5;L2 6;\n", "L1 = 5\nL2 = 6\n"},
      {"CR LF line ends", "L1 5 ;\r\nL2\r\n 6\r\n 7 ;\r\n", "L1 = 5\nL2 = 13\n"},
      {"records with ~ and dates are echoed", "Trades -1 3-14-24 { ABC }\n 2 9-30-25\n ~ ~\n ;\n",
       "Trades = -1 3-14-24 2 9-30-25 ~ ~\n"},
      {"empty records described above", "{ Sales.\n  Enter for each: $Cost Date }\nSales\n ;\nL1 ;\n", "Sales =\nL1 = 0\n"},
      {"empty records described on the key line", "Sales { Enter for each: $Cost Date }\n ;\n", "Sales =\n"},
      {"a comment on the line before describes that line's key", "L8 ; { Enter for each: x }\nL9\n 75 ;\n",
       "L8 =\nL9 = 75\n"},
      {"text line keeps its spaces, stops at a comment", "YourName:  Ada  B. ; x { First }\nL1 2 ;\n",
       "YourName: Ada  B. ; x\nL1 = 2\n"},
      {"empty text line does not take the next line", "County:   { Name }\nL1 2 ;\n", "County:\nL1 = 2\n"},
      {"answer with ';'", "Blind?  Yes ;  { (answer: Yes, No) }\nL1 ;\n", "Blind? = Yes\nL1 = 0\n"},
      {"answer without ';'", "Blind?  n  { (answer: Yes, No) }\nL1 ;\n", "Blind? = n\nL1 = 0\n"},
      {"empty answer before a list", "Blind?  { (answer: Yes, No) }\nL1\n 5 ;\n", "Blind? =\nL1 = 5\n"},
      {"filing status choices", "Status  Married/Joint  { Single, Married/Joint, Head_of_House }\n",
       "Status = Married/Joint\n"},
      {"answer list of numbers", "Kids  2  { How many? (answer: 0, 1, 2) }\nL1 ;\n", "Kids = 2\nL1 = 0\n"},
      {"one-word value naming a file", "Federal_Output_File  fed_out.txt  { File }\nL1 ;\n",
       "Federal_Output_File = fed_out.txt\nL1 = 0\n"},
      {"keys are whole words", "Rate%  4.5\nYourSocSec#: 123\nSched_L5b(i) 1 ;\nTrades-A/D{x} 2 ;\nWages/Tips 3;\n",
       "Rate% = 4.5\nYourSocSec#: 123\nSched_L5b(i) = 1\nTrades-A/D = 2\nWages/Tips = 3\n"},
      {"records with their description column", 
       "{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\nL10 { 20 sh ABC } 1-2-25 2-10-25\n 1000 1100\n"
       " { 5 sh XYZ } 3-4-25 5-6-25\n 400 380\n ;\n",
       "L10 = 1-2-25 2-10-25 1000 1100 3-4-25 5-6-25 400 380\n"},
      {"a description column in the middle", "{ Enter for each: Date, Description, $Amount }\nGifts 3-1-25 { Ann } 200\n ;\n",
       "Gifts = 3-1-25 200\n"},
      {"a note after a space is a comment", "L2b 100 { first } {two}\n ;\n", "L2b = 100\n"},
  };
  // The added title line is what entries_of cuts off; without it the file name would take its
  // place.
  for (const Case& c : cases) EXPECT_EQ(entries_of("Title: T\n" + c.text), c.entries) << c.name;
}

TEST(TotalUp, NamesAnUntitledFormByItsFile) {
  // With no Title line, the second argument stands where the title would be.
  EXPECT_EQ(total_up("L1 5 ;\n", "mine.txt").output_text, with_notice("mine.txt\nL1 = 5\n"));
}

TEST(TotalUp, WritesTotalsExactlyWithTheDecimalsTheirAmountsHad) {
  struct Case {
    std::string values;
    std::string total;
  };
  // The total shows as many decimals as its most precise amount, but two at least once an amount
  // has a point: "12.5" gives 12.50, "5." gives 5.00 and "0.125 1" gives 1.125. The zero from "1.5
  // -1.5" keeps them too, as 0.00. The last two cases need exact arithmetic: a double cannot hold
  // the 27 digits of 123456789012345678.123456790, and a 64-bit count of billionths would
  // overflow. They also show that a total may outgrow the 18 whole digits of its amounts.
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

TEST(TotalUp, StopsAtWhatASolverRefuses) {
  // These mark the edges of a valid amount. Commas must split the whole part into groups of three,
  // and one sign and one "$" are the limit. Nineteen whole digits or ten decimals are refused,
  // while eighteen and nine are accepted in the totals test above. A "}" with no open comment is a
  // word like the others.
  for (const std::string word : {"1,23", "12,3456", ",123", "1,,234", "1..2", "abc", "1e5", "--5", "$", ".", "5-",
                                 "1,234.5.6", "$$5", "1234567890123456789", "0.1234567890", "(a)", "}"}) {
    // The good 4 before the word and the bad x on L2 after it show that reading stops at the first
    // refusal: the message must name L1.
    Report report = total_up("Title: T\nL1  4 " + word + " ;\nL2 x ;\n", "in.txt");
    // Ends the test when there is no error, since the next line dereferences it.
    ASSERT_TRUE(report.error) << word;
    EXPECT_EQ(error_message(*report.error), "Bad float '" + word + "', reading L1");
  }
  struct Case {
    std::string text;
    std::string message;
  };
  // Column letters count the names in the "Enter for each:" comment, so Description is (a) for L10
  // and (b) for Gifts. The entry number counts records from 1: in the second L10 case the first
  // record is good, and 3-4-25 stands where the description of entry 2 belongs. In "5{a}{b c}" the
  // first note ends the amount, but the second is read as words and splits at its space, hence the
  // refused word "{b".
  const std::vector<Case> cases = {
      {"L7 abc ;\n", "Bad float 'abc', reading L7"},
      {"L7 { Wages }\n 100 { A }\n 12x { B }\n ;\nL8 y ;\n", "Bad float '12x', reading L7"},
      {"L1 5 ;\nL2 1\n 2 x ;\n", "Bad float 'x', reading L2"},
      {"Blind? Yes ;\nL2 1 ; { ok }\nL3\n 1,2 ;\n", "Bad float '1,2', reading L3"},
      // A note written against another note's "}" is read as a word.
      {"L2b 100 { first }\n 12 { second }{two}\n ;\n", "Bad float '{two}', reading L2b"},
      {"Rate% 1 ;\nL2 5{a}{b c} ;\n", "Bad float '{b', reading L2"},
      // A record without its description comment where its column stands.
      {"{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\nL10 1-2-25 2-10-25 { 20 sh }\n 1000 1100\n ;\n",
       "Expected comment, L10 entry#1, column (a)"},
      {"{ Enter for each: Description, DateIn, DateOut, $Sales, $Cost }\nL10 { a } 1-2-25 2-10-25\n 1000 1100\n"
       " 3-4-25 { b } 5-6-25\n 400 380\n ;\n",
       "Expected comment, L10 entry#2, column (a)"},
      {"{ Enter for each: Date, Description, $Amount }\nGifts 3-1-25 200 { Ann }\n ;\n",
       "Expected comment, Gifts entry#1, column (b)"},
  };
  for (const Case& c : cases) {
    Report report = total_up(c.text, "in.txt");
    ASSERT_TRUE(report.error) << c.text;
    EXPECT_EQ(error_message(*report.error), c.message);
  }
}

TEST(OutputFileName, TakesTheStemUpToTheLastDot) {
  // A dot at the very start does not begin an ending, so ".txt" is all stem and gives
  // ".txt_out.txt". A final dot is dropped with the empty ending after it: "report." gives
  // "report_out.txt".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"US_1040_2025.txt", "US_1040_2025_out.txt"}, {"a.b.txt", "a.b_out.txt"}, {"mytax", "mytax_out.txt"},
      {".txt", ".txt_out.txt"}, {"report.", "report_out.txt"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output_file_name(input), output) << input;
}

}  // namespace
}  // namespace velltax::standin
