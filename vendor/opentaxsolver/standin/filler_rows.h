#pragma once
// What the stand-in PDF filler draws: the "key = value" lines of a solver's output file,
// and amounts in whole dollars when asked.
#include <string>
#include <vector>

namespace velltax::standin {

struct Row {
  std::string key;
  std::string value;
};

// The output's "L7 = 1550.50" and "Blind? =" lines, in order; text lines, headings and
// notices are not totals.
std::vector<Row> rows_of(const std::vector<std::string>& lines);

// An amount as the stand-in writes it (optional "-", digits, optional decimals) rounded to
// whole dollars, halves away from zero; any other value as it is.
std::string whole_dollars(const std::string& value);

}  // namespace velltax::standin
