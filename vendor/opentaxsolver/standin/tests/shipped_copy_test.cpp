// The copy assembled into the build folder: every form of the editor's catalogue has its
// template and a working solver program under the name the editor runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "run_program.h"
#include "standin.h"

namespace velltax::standin::testing {
namespace {

const std::filesystem::path kCopy = VELLTAX_SHIPPED_COPY;

struct Form {
  std::string solver;
  std::string template_path;
  std::string input_name;
};

// Written out from the editor's form catalogue, letter for letter.
const std::vector<Form> kForms = {
    {"taxsolve_US_1040_2025", "tax_form_files/US_1040/US_1040_template.txt", "US_1040_2025.txt"},
    {"taxsolve_US_1040_Sched_C_2025", "tax_form_files/US_1040_Sched_C/US_1040Sched_C_2025_template.txt",
     "US_1040Sched_C_2025.txt"},
    {"taxsolve_US_1040_Sched_SE_2025", "tax_form_files/US_1040_Sched_SE/US_1040_Sched_SE_template.txt",
     "US_1040_Sched_SE_2025.txt"},
    {"taxsolve_f2210_2025", "tax_form_files/Form_2210/Form_2210_template.txt", "Form_2210_2025.txt"},
    {"taxsolve_f2441_2025", "tax_form_files/Form_2441/Form_2441_template.txt", "Form_2441_2025.txt"},
    {"taxsolve_f6781_2025", "tax_form_files/Form_6781/Form_6781_template.txt", "Form_6781_2025.txt"},
    {"taxsolve_f8606", "tax_form_files/Form_8606/Form_8606_template.txt", "Form_8606_2025.txt"},
    {"taxsolve_f8812_2025", "tax_form_files/Form_8812/Form_8812_template.txt", "Form_8812_2025.txt"},
    {"taxsolve_f8829_2025", "tax_form_files/Form_8829/Form_8829_template.txt", "Form_8829_2025.txt"},
    {"taxsolve_f8959_2025", "tax_form_files/Form_8959/Form_8959_template.txt", "Form_8959_2025.txt"},
    {"taxsolve_f8960_2025", "tax_form_files/Form_8960/Form_8960_template.txt", "Form_8960_2025.txt"},
    {"taxsolve_f8995_2025", "tax_form_files/Form_8995/Form_8995_template.txt", "Form_8995_2025.txt"},
    {"taxsolve_HSA_f8889", "tax_form_files/HSA_Form_8889/HSA_Form_8889_template.txt", "HSA_Form_8889_2025.txt"},
    {"taxsolve_CA_540_2025", "tax_form_files/CA_540/CA_540_2025_template.txt", "CA_540_2025.txt"},
    {"taxsolve_MA_1_2025", "tax_form_files/MA_1/ma_1_2025_template.txt", "MA_1_2025.txt"},
    {"taxsolve_NC_D400_2025", "tax_form_files/NC_D400/NC_400_2025_template.txt", "NC_400_2025.txt"},
    {"taxsolve_NJ_1040_2025", "tax_form_files/NJ_1040/NJ_1040_2025_template.txt", "NJ_1040_2025.txt"},
    {"taxsolve_NY_IT201_2025", "tax_form_files/NY_IT201/NY_IT201_2025_template.txt", "NY_IT201_2025.txt"},
    {"taxsolve_OH_IT1040_2025", "tax_form_files/OH_IT1040/OH_IT1040_2025_template.txt", "OH_IT1040_2025.txt"},
    {"taxsolve_OR_40_2025", "tax_form_files/OR_40/OR_40_2025_template.txt", "OR_40_2025.txt"},
    {"taxsolve_PA_40_2025", "tax_form_files/PA_40/PA_40_2025_template.txt", "PA_40_2025.txt"},
    {"taxsolve_VA_760_2025", "tax_form_files/VA_760/VA_760_2025_template.txt", "VA_760_2025.txt"},
};

TEST(ShippedCopy, HoldsAnExecutableSolverForEveryForm) {
  for (const Form& form : kForms) {
    const std::filesystem::path solver = kCopy / "bin" / form.solver;
    EXPECT_TRUE(std::filesystem::is_regular_file(solver)) << solver;
    EXPECT_EQ(access(solver.c_str(), X_OK), 0) << solver;
  }
}

// Each blank template, run through its own solver name as the editor would after loading it,
// gives a complete output: a blank template holds no bad amount.
TEST(ShippedCopy, RunsEveryBlankTemplateThroughItsSolver) {
  for (const Form& form : kForms) {
    const std::filesystem::path template_file = kCopy / form.template_path;
    ASSERT_TRUE(std::filesystem::is_regular_file(template_file)) << template_file;
    TempWorkFolder folder;
    folder.write(form.input_name, slurp(template_file));
    RunResult run = run_program(kCopy / "bin" / form.solver, form.input_name, folder.work());
    EXPECT_EQ(run.status, 0) << form.solver << ": " << run.err;
    const std::string output = slurp(folder.work() / output_file_name(form.input_name));
    EXPECT_TRUE(output.starts_with(std::string(kNotice) + "\n")) << form.solver;
    const std::string title = output.substr(kNotice.size() + 1, output.find('\n', kNotice.size() + 1) - kNotice.size() - 1);
    EXPECT_NE(title.find("2025"), std::string::npos) << form.solver << " title: " << title;
    EXPECT_NE(output.find(" = 0\n"), std::string::npos) << form.solver << ": no amount line";
  }
}

}  // namespace
}  // namespace velltax::standin::testing
