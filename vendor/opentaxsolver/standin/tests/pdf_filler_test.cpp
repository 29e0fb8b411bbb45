// The built stand-in PDF filler, run as the editor runs the real one: arguments as a list,
// in the output file's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filler_rows.h"
#include "run_program.h"

namespace velltax::standin::testing {
namespace {

// Checks the PDF filler at two levels. The FillerRows tests call rows_of and whole_dollars
// directly with small literal inputs, while the PdfFiller tests start the built program in a new
// FillerFolder and compare its exit status, its printed text and the file it leaves behind. The
// program tests rely on the names and contents the FillerFolder constructor writes, so a change
// there has to be carried into their argument lists and expected messages.
const std::filesystem::path kFiller = VELLTAX_PDF_FILLER;
// Five refusal cases below compare the program's whole output with this text, closing line break
// included, so its wording has to change together with the program's.
const std::string kUsage =
    "Usage: universal_pdf_file_modifier [-round_to_whole_numbers] META_FILE OUTPUT_FILE PDF_DATA_FILE -o PDF_FILE\n";

// A work folder holding a solver output and the form data, as a real folder would after a run.
class FillerFolder : public TempWorkFolder {
 public:
  FillerFolder() {
    write("f1040_meta.dat", "Title: US 1040 (stand-in form data)\n");
    write("f1040_pdf.dat", "Page: one page\n");
    // The space in the name checks that a path arrives as a single argument. Of the seven lines,
    // four hold " =" (Status, L1a, L2b and L9), which is the count the drawing test expects.
    write("my return_out.txt",
          "Stand-in notice\nUS 1040 2025\nYourName: Ada\nStatus = Single\nL1a = 52000.50\nL2b = 0\nL9 = -12.49\n");
  }
};

TEST(FillerRows, TakesTheKeyValueLinesOfAnOutput) {
  // The split is at " =" and not at the colon, so "YourName: Ada = Bea" gives the key "YourName:
  // Ada". "Blind? =" is kept with an empty value, while the blank line and " =" with no key are
  // dropped.
  const std::vector<Row> rows = rows_of({"Notice: no tax", "US 1040 2025", "YourName: Ada = Bea", "L1a = 52000.50",
                                         "Blind? =", "Trades = -5 1-2-25 ~", "", " =", "L2b = 0"});
  std::vector<std::string> shown;
  for (const Row& row : rows) shown.push_back(row.key + "|" + row.value);
  EXPECT_EQ(shown, (std::vector<std::string>{"YourName: Ada|Bea", "L1a|52000.50", "Blind?|", "Trades|-5 1-2-25 ~",
                                             "L2b|0"}));
}

TEST(FillerRows, RoundsAmountsToWholeDollarsHalvesAwayFromZero) {
  // Rounding works on the size of the amount: -0.50 becomes -1, but -0.40 becomes 0 with no minus
  // sign left. 999.99 carries into an extra digit. Words, record lists and malformed numbers come
  // back unchanged, as does .5, which has no digit before the point.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"52000.50", "52001"}, {"52000.49", "52000"}, {"0.5", "1"},      {"0.49", "0"},    {"-0.40", "0"},
      {"-0.50", "-1"},       {"-12.51", "-13"},     {"999.99", "1000"}, {"9.5", "10"},    {"7", "7"},
      {"5.", "5"},           {"0.00", "0"},         {"", ""},           {"Single", "Single"},
      {"-5 1-2-25 ~", "-5 1-2-25 ~"},               {"1.2.3", "1.2.3"}, {"-", "-"},       {".5", ".5"},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(whole_dollars(value), rounded) << value;
}

TEST(PdfFiller, DrawsTheTotalsOnOnePdfPage) {
  for (const bool whole : {false, true}) {
    // Each pass gets a new folder, so the PDF checked is the one this run wrote and not one left
    // by the pass before.
    FillerFolder folder;
    std::vector<std::string> args = {"f1040_meta.dat", "my return_out.txt", "f1040_pdf.dat", "-o", "my return.pdf"};
    if (whole) args.insert(args.begin(), "-round_to_whole_numbers");
    RunResult run = run_program(kFiller, args, folder.work());
    EXPECT_EQ(run.status, 0) << run.out;
    // The count is the same in both passes, since rounding changes values and not the number of
    // rows.
    EXPECT_EQ(run.out, "Stand-in PDF filler: 4 lines of my return_out.txt drawn on 1 page of my return.pdf.\n");
    const std::string pdf = slurp(folder.work() / "my return.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 16);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos) << "one page";
  }
}

TEST(PdfFiller, RefusesBadArgumentsAndUnreadableFilesWithAReasonAndNoPdf) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, kUsage},
      {"no -o", {"f1040_meta.dat", "my return_out.txt", "f1040_pdf.dat", "out.pdf"}, kUsage},
      {"-o in the wrong place", {"f1040_meta.dat", "my return_out.txt", "-o", "f1040_pdf.dat", "out.pdf"}, kUsage},
      {"unknown option", {"-whole", "f1040_meta.dat", "my return_out.txt", "f1040_pdf.dat", "-o", "out.pdf"}, kUsage},
      {"option after the files", {"f1040_meta.dat", "my return_out.txt", "f1040_pdf.dat", "-o", "out.pdf",
                                   "-round_to_whole_numbers"}, kUsage},
      {"missing meta data", {"none_meta.dat", "my return_out.txt", "f1040_pdf.dat", "-o", "out.pdf"},
       "Could not read form data none_meta.dat: No such file or directory\n"},
      {"missing pdf data", {"f1040_meta.dat", "my return_out.txt", "none_pdf.dat", "-o", "out.pdf"},
       "Could not read form data none_pdf.dat: No such file or directory\n"},
      {"folder as output file", {"f1040_meta.dat", "sub", "f1040_pdf.dat", "-o", "out.pdf"},
       "Could not read output file sub: Is a directory\n"},
      {"unwritable pdf", {"f1040_meta.dat", "my return_out.txt", "f1040_pdf.dat", "-o", "sub/no/out.pdf"},
       "Could not write PDF file sub/no/out.pdf: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    FillerFolder folder;
    // Serves two cases: a folder given where the output file belongs, and sub/no/out.pdf, whose
    // parent folder is missing.
    std::filesystem::create_directory(folder.work() / "sub");
    RunResult run = run_program(kFiller, c.args, folder.work());
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder.work() / "out.pdf")) << c.name;
  }
}

}  // namespace
}  // namespace velltax::standin::testing
