// A trades spreadsheet as the US 1040 solver reads it. The file's name says its delimiter
// (.csv commas, .tsv tabs, .txt tabs when its first line holds one, else commas); a field
// may be wrapped in "…" or '…'. The first line is a header whose first five columns name
// DESCRIP, ACQUIRED, SOLD, PROCEED and COST in any letter case; every further non-empty line
// is a trade: description, date acquired (month-day-year, or various-short, various-long,
// inherited), date sold, proceeds, cost (sign ignored), adjustment code, adjustment amount.
// Amounts are plain numbers; held more than a year is long term.
#include "spreadsheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velltax::standin {
namespace {

constexpr std::string_view kKeyStart = "f8949_spreadsheet-";
constexpr std::string_view kCodes = "BTNHDQXRWLESCMOZYP";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::vector<std::string> split_line(std::string_view line, char delimiter) {
  std::vector<std::string> cells;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || (line[i] == '\t' && delimiter != '\t'))) ++i;
    std::string cell;
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
      size_t close = line.find(line[i], i + 1);
      size_t end = close == std::string_view::npos ? line.size() : close;
      cell = line.substr(i + 1, end - i - 1);
      i = close == std::string_view::npos ? line.size() : close + 1;
      size_t stop = std::min(line.find(delimiter, i), line.size());
      cell += trim(line.substr(i, stop - i));
      i = stop;
    } else {
      size_t stop = std::min(line.find(delimiter, i), line.size());
      cell = trim(line.substr(i, stop - i));
      i = stop;
    }
    cells.push_back(cell);
    if (i >= line.size()) break;
    ++i;
  }
  return cells;
}

struct Day {
  int year = 0, month = 0, day = 0;
  int order() const { return year * 10000 + month * 100 + day; }
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Month-day-year joined by "-" or "/": 3-14-25, 3/14/2025; two-digit years below 70 are 20xx.
std::optional<Day> parse_day(std::string_view text) {
  text = trim(text);
  int parts[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  int part = 0;
  char separator = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits[part] > 4) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - '0');
    } else if ((c == '-' || c == '/') && part < 2 && digits[part] > 0 && (separator == 0 || separator == c)) {
      separator = c;
      ++part;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4)) return std::nullopt;
  Day d{parts[2], parts[0], parts[1]};
  if (digits[2] == 2) d.year += d.year < 70 ? 2000 : 1900;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  int days = kDays[d.month - 1] + (d.month == 2 && leap(d.year) ? 1 : 0);
  if (d.day > days) return std::nullopt;
  return d;
}

// A plain number: sign, digits, one decimal point; in hundredths of a cent.
std::optional<long long> parse_amount(std::string_view text) {
  text = trim(text);
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  size_t digits = 0;
  bool point = false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9') {
      ++digits;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || digits > 15) return std::nullopt;
  return std::llround(std::strtod(std::string(text).c_str(), nullptr) * 10000.0);
}

std::string money(long long units) {
  long long cents = units >= 0 ? (units + 50) / 100 : -((-units + 50) / 100);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100, std::llabs(cents) % 100);
  return buffer;
}

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

}  // namespace

std::vector<std::string> spreadsheet_names(std::string_view text) {
  std::vector<std::string> names;
  bool in_comment = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    size_t i = 0;
    if (in_comment) {
      size_t close = line.find('}');
      if (close == std::string_view::npos) continue;
      in_comment = false;
      i = close + 1;
    }
    while (i < line.size() && blank(line[i])) ++i;
    size_t word_end = i;
    while (word_end < line.size() && !blank(line[word_end]) && line[word_end] != '{') ++word_end;
    std::string_view key = line.substr(i, word_end - i);
    std::string_view rest = line.substr(word_end);
    size_t open = rest.find('{');
    // A comment left open on this line goes on below it.
    for (size_t at = line.find('{', i); at != std::string_view::npos; at = line.find('{', at + 1)) {
      size_t close = line.find('}', at);
      if (close == std::string_view::npos) {
        in_comment = true;
        break;
      }
      at = close;
    }
    if (key.starts_with(kKeyStart) && key.ends_with(':')) {
      std::string_view name = trim(rest.substr(0, std::min(open, rest.size())));
      if (!name.empty()) names.emplace_back(name);
    }
  }
  return names;
}

std::optional<std::string> add_spreadsheet(std::string_view text, std::string_view name, TradeTotals& totals) {
  const std::string file = " of f8949 Spreadsheet file " + std::string(name);
  std::string lower = std::string(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  std::string_view first = lines.empty() ? std::string_view() : lines[0];
  if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
  char delimiter;
  if (lower.ends_with(".csv")) {
    delimiter = ',';
  } else if (lower.ends_with(".tsv")) {
    delimiter = '\t';
  } else if (lower.ends_with(".txt")) {
    delimiter = first.find('\t') != std::string_view::npos ? '\t' : ',';
  } else {
    return "The name" + file + " must end in .csv, .tsv or .txt";
  }
  static constexpr std::string_view kHeader[] = {"DESCRIP", "ACQUIRED", "SOLD", "PROCEED", "COST"};
  std::vector<std::string> header = split_line(first, delimiter);
  for (size_t c = 0; c < 5; ++c) {
    if (c >= header.size() || upper(header[c]).find(kHeader[c]) == std::string::npos) {
      return "Missing header line (Description, Date_Acquired, Date_Sold, Proceeds, Cost, ...) at the top" + file;
    }
  }
  for (size_t n = 1; n < lines.size(); ++n) {
    if (trim(lines[n]).empty()) continue;
    std::vector<std::string> cells = split_line(lines[n], delimiter);
    cells.resize(std::max<size_t>(cells.size(), 7));
    const std::string acquired_word = upper(trim(cells[1]));
    std::optional<Day> acquired;
    if (acquired_word != "VARIOUS-SHORT" && acquired_word != "VARIOUS-LONG" && acquired_word != "INHERITED") {
      acquired = parse_day(cells[1]);
      if (!acquired) return "Bad date '" + cells[1] + "', in Date_Acquired column" + file;
    }
    std::optional<Day> sold = parse_day(cells[2]);
    if (!sold) return "Bad date '" + cells[2] + "', in Date_Sold column" + file;
    if (acquired && acquired->order() > sold->order()) {
      return "Buy date '" + cells[1] + "' after sell date '" + cells[2] + "', on line " + std::to_string(n + 1) + file;
    }
    std::optional<long long> proceeds = parse_amount(cells[3]);
    if (!proceeds) return "Bad float '" + cells[3] + "', in Proceeds column" + file;
    std::optional<long long> cost = parse_amount(cells[4]);
    if (!cost) return "Bad float '" + cells[4] + "', in Cost column" + file;
    for (char c : cells[5]) {
      if (kCodes.find(c) == std::string_view::npos) return "Unknown adjustment code '" + cells[5] + "', in Code column" + file;
    }
    std::optional<long long> adjustment = trim(cells[6]).empty() ? std::optional<long long>(0) : parse_amount(cells[6]);
    if (!adjustment) return "Bad float '" + cells[6] + "', in Adjustment column" + file;

    bool long_term;
    if (!acquired) {
      long_term = acquired_word != "VARIOUS-SHORT";
    } else {
      Day year_on = *acquired;
      ++year_on.year;
      long_term = sold->order() > year_on.order();
    }
    TermTotals& t = long_term ? totals.long_term : totals.short_term;
    t.proceeds += *proceeds;
    t.cost += std::llabs(*cost);
    t.adjustment += *adjustment;
    ++t.trades;
  }
  return std::nullopt;
}

std::string totals_lines(const TradeTotals& totals) {
  std::string out;
  auto term = [&](std::string_view label, const TermTotals& t) {
    const std::string key = "f8949_" + std::string(label) + "_";
    out += key + "Trades = " + std::to_string(t.trades) + "\n";
    out += key + "Proceeds = " + money(t.proceeds) + "\n";
    out += key + "Cost = " + money(t.cost) + "\n";
    out += key + "Adjustment = " + money(t.adjustment) + "\n";
    out += key + "GainLoss = " + money(t.proceeds - t.cost + t.adjustment) + "\n";
  };
  term("ShortTerm", totals.short_term);
  term("LongTerm", totals.long_term);
  return out;
}

SpreadsheetsRead read_spreadsheets(std::string_view return_text) {
  SpreadsheetsRead result;
  std::vector<std::string> names = spreadsheet_names(return_text);
  if (names.empty()) return result;
  TradeTotals totals;
  for (const std::string& name : names) {
    std::string text;
    if (!read_file(name, text)) {
      result.error = "Could not open f8949 Spreadsheet file " + name;
      return result;
    }
    if (std::optional<std::string> error = add_spreadsheet(text, name, totals)) {
      result.error = error;
      return result;
    }
  }
  result.output_lines = totals_lines(totals);
  return result;
}

}  // namespace velltax::standin
