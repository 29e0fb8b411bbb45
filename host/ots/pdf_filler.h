#pragma once
// Writing the official PDF forms from a solver's output with the OpenTaxSolver folder's own filler,
// bin/universal_pdf_file_modifier, and the form's data in src/formdata/.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ots/run_control.h"

namespace velltax::ots {

struct PdfFill {
  std::string pdf_path;  // the output path as received, "_out.txt" replaced by ".pdf"
  std::string stdout_text;
  std::string stderr_text;
};

// Runs the filler of `root` on the solver output at `output_path` (the text as received; "~/" is
// the home folder) in the PDF's folder, within `limits`. The filler writes a partial PDF of its
// own, made for the fill under an unguessable name beside the PDF, which replaces the PDF once
// complete; a PDF name that is not the user's own plain file (or a link of theirs to one) is
// refused before the filler starts. A stop of `runs` ends it with its
// whole process group.
base::Result<PdfFill> fill_pdf_forms(const std::filesystem::path& root, std::string_view form_data_name,
                               std::string_view output_path, bool whole_dollars, RunControl* runs = nullptr,
                               const RunLimits& limits = {});

// The first line of the filler's own words: its standard error's first non-blank line, else its
// standard output's; empty when it said nothing.
std::string first_output_line(std::string_view err, std::string_view out);

}  // namespace velltax::ots
