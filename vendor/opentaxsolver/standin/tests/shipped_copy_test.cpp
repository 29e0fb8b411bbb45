// The copy assembled into the build folder: every form of the editor's catalogue has its
// template and a working solver program under the name the editor runs, and every form
// with PDF data has that data for the PDF filler beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_program.h"
#include "standin.h"

namespace velltax::standin::testing {
namespace {

const std::filesystem::path kCopy = VELLTAX_SHIPPED_COPY;

struct Form {
  std::string id;
  std::string category;
  std::string solver;
  std::string template_path;
  std::string input_name;
  std::string pdf_data_name;  // "" when the form has none
  std::vector<std::string> summary_lines;  // the first output line of each summary figure that names one
  bool has_refund = false;                 // a return of its own, not a worksheet that goes with one
  std::vector<std::string> read_keys;      // the lines naming the other outputs it reads
};

// The editor's own catalogue file, the one list of the forms.
std::vector<Form> catalogue() {
  const nlohmann::json rows = nlohmann::json::parse(slurp(VELLTAX_CATALOGUE));
  std::vector<Form> forms;
  for (const nlohmann::json& row : rows) {
    const nlohmann::json& pdf = row.at("pdfDataName");
    std::vector<std::string> summary_lines;
    bool has_refund = false;
    for (const nlohmann::json& line : row.at("resultLines")) {
      if (!line.at("lines").empty()) summary_lines.push_back(line.at("lines").at(0));
      has_refund = has_refund || line.value("part", "") == "refund";
    }
    std::vector<std::string> read_keys;
    for (const nlohmann::json& read : row.at("reads")) read_keys.push_back(read.at("key"));
    forms.push_back({row.at("id"), row.at("category"), row.at("solverName"), row.at("templatePath"), row.at("defaultFileName"),
                     pdf.is_null() ? "" : pdf.get<std::string>(), std::move(summary_lines), has_refund, std::move(read_keys)});
  }
  return forms;
}

bool is_executable_file(const std::filesystem::path& path) {
  return std::filesystem::is_regular_file(path) && access(path.c_str(), X_OK) == 0;
}

TEST(ShippedCopy, HoldsTheTemplateAndAnExecutableSolverOfEveryCatalogueForm) {
  const std::vector<Form> forms = catalogue();
  ASSERT_EQ(forms.size(), 25u);
  for (const Form& form : forms) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kCopy / form.template_path)) << form.id << ": " << form.template_path;
    EXPECT_TRUE(is_executable_file(kCopy / "bin" / form.solver)) << form.id << ": " << form.solver;
  }
}

TEST(ShippedCopy, HoldsThePdfFillerAndTheFormDataOfEveryFormThatHasAny) {
  EXPECT_TRUE(is_executable_file(kCopy / "bin/universal_pdf_file_modifier"));
  int with_data = 0;
  for (const Form& form : catalogue()) {
    if (form.pdf_data_name.empty()) continue;
    ++with_data;
    for (const char* ending : {"_meta.dat", "_pdf.dat"}) {
      const std::filesystem::path data = kCopy / "src/formdata" / (form.pdf_data_name + ending);
      EXPECT_TRUE(std::filesystem::is_regular_file(data)) << form.id << ": " << data;
      EXPECT_NE(slurp(data), "") << data;
    }
  }
  EXPECT_EQ(with_data, 21);
}

// Each blank template, run through its own solver name as the editor would after loading it,
// gives a complete output: a blank template holds no bad amount.
TEST(ShippedCopy, RunsEveryBlankTemplateThroughItsSolver) {
  for (const Form& form : catalogue()) {
    const std::filesystem::path template_file = kCopy / form.template_path;
    ASSERT_TRUE(std::filesystem::is_regular_file(template_file)) << template_file;
    TempWorkFolder folder;
    folder.write(form.input_name, slurp(template_file));
    RunResult run = run_program(kCopy / "bin" / form.solver, form.input_name, folder.work());
    EXPECT_EQ(run.status, 0) << form.solver << ": " << run.out;
    const std::string output = slurp(folder.work() / output_file_name(form.input_name));
    EXPECT_TRUE(output.starts_with(std::string(kNotice) + "\n")) << form.solver;
    const std::string title = output.substr(kNotice.size() + 1, output.find('\n', kNotice.size() + 1) - kNotice.size() - 1);
    EXPECT_NE(title.find("2025"), std::string::npos) << form.solver << " title: " << title;
    EXPECT_NE(output.find(" = 0\n"), std::string::npos) << form.solver << ": no amount line";
  }
}

// The stand-in computes no tax, so the summary shows only what a return holds: the US 1040
// template holds a line for each figure of its summary (the first line the catalogue names
// for it), and the stand-in echoes it. Each state return reads the federal output file's name
// as a text line.
TEST(ShippedCopy, GivesTheSummaryLinesOfTheUs1040AndTheFederalFileLineOfEveryState) {
  for (const Form& form : catalogue()) {
    std::vector<std::string> wanted;
    if (form.id == "us-1040") {
      EXPECT_EQ(form.summary_lines.size(), 7u);
      for (const std::string& line : form.summary_lines) wanted.push_back("\n" + line + " = 0\n");
    }
    if (form.category == "State" && form.has_refund) wanted = {"\nFederalReturn:\n"};
    if (wanted.empty()) continue;
    TempWorkFolder folder;
    folder.write(form.input_name, slurp(kCopy / form.template_path));
    RunResult run = run_program(kCopy / "bin" / form.solver, form.input_name, folder.work());
    ASSERT_EQ(run.status, 0) << form.id << ": " << run.out;
    const std::string output = slurp(folder.work() / output_file_name(form.input_name));
    for (const std::string& line : wanted) EXPECT_NE(output.find(line), std::string::npos) << form.id << ": " << line;
  }
}

// A form that reads the US 1040's output on its own line, as Schedule 1-A does, takes its
// figures from the file named there, and stops when that file cannot be opened.
TEST(ShippedCopy, ScheduleOneAReadsTheUs1040OutputItNames) {
  for (const Form& form : catalogue()) {
    if (form.id != "us-1040-sched-1a") continue;
    ASSERT_EQ(form.read_keys, std::vector<std::string>{"FileName1040:"});
    std::string text = slurp(kCopy / form.template_path);
    const size_t at = text.find("\nFileName1040:");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 14, "  fed_out.txt");
    TempWorkFolder folder;
    folder.write(form.input_name, text);
    RunResult missing = run_program(kCopy / "bin" / form.solver, form.input_name, folder.work());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Could not open Federal return 'fed_out.txt'"), std::string::npos) << missing.out;
    folder.write("fed_out.txt", "L11a = 52000.00\n");
    RunResult run = run_program(kCopy / "bin" / form.solver, form.input_name, folder.work());
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string output = slurp(folder.work() / output_file_name(form.input_name));
    EXPECT_NE(output.find("\nFileName1040: fed_out.txt\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nFederal_L11a = 52000.00\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nCar_Loan_Interest = 0\n"), std::string::npos) << output;
    return;
  }
  FAIL() << "no Schedule 1-A in the catalogue";
}

}  // namespace
}  // namespace velltax::standin::testing
