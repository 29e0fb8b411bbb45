#pragma once
// The stand-in calculator's reading of an input file: pure text in, report out.
// main.cpp does the file work around it.
#include <optional>
#include <string>
#include <string_view>

namespace velltax::standin {

// First line of every output file; the editor's output panel shows it first.
inline constexpr std::string_view kNotice =
    "This is the stand-in calculator shipped with Velltax: it totals the amounts entered on each "
    "line and does not compute any tax; for a tax computation, set the OpenTaxSolver folder to a "
    "real OpenTaxSolver 2025 copy.";

// Where reading stops, as a solver's does: at the first word of an amount list that is not a
// number, or at a record whose comment column (its description) is missing.
struct ReadError {
  std::string key;
  std::string word;  // the word that is not a number
  int record = 0;    // for a missing comment: the record's number, from 1
  char column = 0;   // and the comment column's letter
};

struct Report {
  std::string output_text;  // the whole output file, meaningful only without an error
  std::optional<ReadError> error;
  int amount_lists = 0;
  int record_lists = 0;
  int other_entries = 0;  // one-word values, answers and text lines
};

// Reads an input file's text as the solvers read it and totals its amount lists.
// file_name stands in for the title when the text has no "Title:" line.
Report total_up(std::string_view text, std::string_view file_name);

// "Bad float '{word}', reading {key}", or "Expected comment, {key} entry#{record}, column ({column})"
std::string error_message(const ReadError& error);

// The stem of the name followed by "_out.txt"; the stem is the name up to its last dot,
// or the whole name when it has no dot or its only dot is its first character.
std::string output_file_name(std::string_view input_name);

}  // namespace velltax::standin
