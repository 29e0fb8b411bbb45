#pragma once
// The stand-in calculator's reading of an input file: pure text in, report out.
// main.cpp does the file work around it.
#include <string>
#include <string_view>
#include <vector>

namespace velltax::standin {

// First line of every output file; the editor's output panel shows it first.
inline constexpr std::string_view kNotice =
    "This is the stand-in calculator shipped with Velltax: it totals the amounts entered on each "
    "line and does not compute any tax; for a tax computation, set the OpenTaxSolver folder to a "
    "real OpenTaxSolver 2025 copy.";

// One place where an amount line holds something that is not a number.
struct AmountError {
  int line = 0;  // 1-based line of the token
  std::string key;
  std::string token;
};

struct Report {
  std::string output_text;  // the whole output file, meaningful only when errors is empty
  std::vector<AmountError> errors;
  int amount_lines = 0;
  int other_lines = 0;  // answer and text lines
};

// Reads an input file's text with the editor's line grammar and totals its amount lines.
// file_name stands in for the title when the text has no "Title:" line.
Report total_up(std::string_view text, std::string_view file_name);

// "{file}:{line}: {key}: '{token}' is not an amount"
std::string error_line(std::string_view file_name, const AmountError& error);

// The stem of the name followed by "_out.txt"; the stem is the name up to its last dot,
// or the whole name when it has no dot or its only dot is its first character.
std::string output_file_name(std::string_view input_name);

}  // namespace velltax::standin
