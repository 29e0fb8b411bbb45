#pragma once
// The stand-in's reading of the trades spreadsheets a US 1040 names on its
// "f8949_spreadsheet-…:" text lines, as the solver reads them, and the totals it echoes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velltax::standin {

// The file names on a return's "f8949_spreadsheet-…:" text lines, empty ones left out.
std::vector<std::string> spreadsheet_names(std::string_view return_text);

struct TermTotals {
  long long proceeds = 0;  // in hundredths of a cent, as the editor sums them
  long long cost = 0;
  long long adjustment = 0;
  int trades = 0;
};

struct TradeTotals {
  TermTotals short_term;
  TermTotals long_term;
};

// Adds one spreadsheet's trades to the totals; the solver's reason when it refuses the
// file ("Bad float '$1,210.00', in Proceeds column of f8949 Spreadsheet file {name}").
std::optional<std::string> add_spreadsheet(std::string_view text, std::string_view name, TradeTotals& totals);

// The "f8949_ShortTerm_Proceeds = 140.10" lines of the output.
std::string totals_lines(const TradeTotals& totals);

// Reads every spreadsheet the return names, relative to the working folder or absolute.
// The output lines, or the reason the run stops.
struct SpreadsheetsRead {
  std::string output_lines;
  std::optional<std::string> error;
};
SpreadsheetsRead read_spreadsheets(std::string_view return_text);

}  // namespace velltax::standin
