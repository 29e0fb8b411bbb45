// How the stand-in reads an input file.
//
// Lines are found exactly as the editor's field list finds them: split at LF (a CR just
// before the LF belongs to the break), a comment containing "---" is a section heading,
// a value line is a key ([A-Za-z][A-Za-z0-9_?#+/&.-]*:?) after optional white space, and
// the "Title:" line names the form. Each value line is one of three kinds:
//   - text line: the key ends in ":" (names, addresses); its value is echoed as entered;
//   - answer line: the key is "Status", the key ends in "?", or the comment offers
//     "(answer: ...)"; its value is echoed as entered;
//   - amount line: every other value line. Its amounts are the white-space separated
//     tokens before the first ";" (brace comments left out). When the line has no ";",
//     the amounts go on over the following lines that are not value lines (and do not
//     start with "{", "}" or "#") until a ";", the next value line or the end of the text.
// An amount is an optional sign, an optional "$", digits with optional thousands commas
// (1,234,567) and optional decimals: at most 18 digits before the point and 9 after it,
// far beyond any tax amount, so that totals are exact in 128-bit integers.
// A total is written without decimals when no amount of its line had a decimal point, and
// otherwise with as many decimals as its most precise amount, at least two.
#include "standin.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace velltax::standin {
namespace {

// Byte length of the white space character starting at pos, or 0. The same set as the
// editor's: ASCII tab..CR and space, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000 and U+FEFF, in UTF-8.
size_t white_space_at(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) -> unsigned char { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
  unsigned char c = byte(pos);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && byte(pos + 1) == 0xA0) return 2;
  if (c == 0xE1 && byte(pos + 1) == 0x9A && byte(pos + 2) == 0x80) return 3;
  if (c == 0xE2 && byte(pos + 1) == 0x80) {
    unsigned char d = byte(pos + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && byte(pos + 1) == 0x81 && byte(pos + 2) == 0x9F) return 3;
  if (c == 0xE3 && byte(pos + 1) == 0x80 && byte(pos + 2) == 0x80) return 3;
  if (c == 0xEF && byte(pos + 1) == 0xBB && byte(pos + 2) == 0xBF) return 3;
  return 0;
}

std::string_view trim(std::string_view s) {
  size_t start = 0;
  while (size_t n = white_space_at(s, start)) start += n;
  size_t end = start;
  for (size_t i = start; i < s.size();) {
    if (size_t n = white_space_at(s, i)) {
      i += n;
    } else {
      ++i;
      end = i;
    }
  }
  return s.substr(start, end - start);
}

std::string_view comment_of(std::string_view line) {
  size_t open = line.find('{');
  size_t close = line.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return trim(line.substr(open + 1, close - open - 1));
}

// A heading is a comment holding "---" and something besides hyphens and white space.
bool is_heading(std::string_view line) {
  std::string_view comment = comment_of(line);
  if (comment.find("---") == std::string_view::npos) return false;
  for (size_t i = 0; i < comment.size();) {
    if (comment[i] == '-') {
      ++i;
    } else if (size_t n = white_space_at(comment, i)) {
      i += n;
    } else {
      return true;
    }
  }
  return false;
}

struct ValueLine {
  std::string_view key;
  std::string_view rest;
};

bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_?#+/&.-").find(c) != std::string_view::npos;
}

std::optional<ValueLine> match_value_line(std::string_view line) {
  size_t pos = 0;
  while (size_t n = white_space_at(line, pos)) pos += n;
  if (pos >= line.size()) return std::nullopt;
  char first = line[pos];
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return std::nullopt;
  size_t key_end = pos + 1;
  while (key_end < line.size() && is_key_char(line[key_end])) ++key_end;
  if (key_end < line.size() && line[key_end] == ':') ++key_end;
  size_t rest_start = key_end;
  while (rest_start < line.size() && (line[rest_start] == ' ' || line[rest_start] == '\t')) ++rest_start;
  std::string_view rest = line.substr(rest_start);
  // The rest may not hold a CR, U+2028 or U+2029: such a line is no value line.
  if (rest.find('\r') != std::string_view::npos || rest.find("\xE2\x80\xA8") != std::string_view::npos ||
      rest.find("\xE2\x80\xA9") != std::string_view::npos) {
    return std::nullopt;
  }
  return ValueLine{line.substr(pos, key_end - pos), rest};
}

// The value as the editor shows it: the rest up to its first ";" or "{", trimmed.
std::string_view plain_value(std::string_view rest) {
  return trim(rest.substr(0, std::min(rest.find(';'), rest.find('{'))));
}

struct Amount {
  __int128 units = 0;  // the amount times 10^scale
  int scale = 0;
  bool decimal_point = false;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<Amount> parse_amount(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  bool signed_ = false;
  auto take_sign = [&] {
    if (!signed_ && i < token.size() && (token[i] == '+' || token[i] == '-')) {
      negative = token[i] == '-';
      signed_ = true;
      ++i;
    }
  };
  take_sign();
  if (i < token.size() && token[i] == '$') ++i;
  take_sign();

  // Whole part: plain digits, or groups of three after a first group of one to three.
  std::string digits;
  size_t group = 0;
  bool commas = false;
  for (; i < token.size() && (is_digit(token[i]) || token[i] == ','); ++i) {
    if (token[i] == ',') {
      if (group == 0 || group > 3 || (commas && group != 3)) return std::nullopt;
      commas = true;
      group = 0;
    } else {
      digits += token[i];
      ++group;
    }
  }
  if (commas && group != 3) return std::nullopt;

  Amount amount;
  std::string fraction;
  if (i < token.size() && token[i] == '.') {
    amount.decimal_point = true;
    for (++i; i < token.size() && is_digit(token[i]); ++i) fraction += token[i];
  }
  if (i != token.size() || (digits.empty() && fraction.empty())) return std::nullopt;

  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > 18 || fraction.size() > 9) return std::nullopt;
  for (char c : digits + fraction) amount.units = amount.units * 10 + (c - '0');
  amount.scale = static_cast<int>(fraction.size());
  if (negative) amount.units = -amount.units;
  return amount;
}

__int128 power_of_ten(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

void add(Amount& total, const Amount& amount) {
  int scale = std::max(total.scale, amount.scale);
  total.units = total.units * power_of_ten(scale - total.scale) + amount.units * power_of_ten(scale - amount.scale);
  total.scale = scale;
  total.decimal_point = total.decimal_point || amount.decimal_point;
}

std::string format_total(const Amount& total) {
  int shown = total.decimal_point ? std::max(2, total.scale) : 0;
  __int128 units = total.units * power_of_ten(shown - total.scale);
  bool negative = units < 0;
  if (negative) units = -units;
  std::string digits;
  do {
    digits += static_cast<char>('0' + static_cast<int>(units % 10));
    units /= 10;
  } while (units != 0);
  while (digits.size() <= static_cast<size_t>(shown)) digits += '0';
  std::reverse(digits.begin(), digits.end());
  if (shown > 0) digits.insert(digits.size() - shown, ".");
  return negative ? "-" + digits : digits;
}

enum class Kind { amount, answer, text };

Kind kind_of(std::string_view key, std::string_view line) {
  if (key.ends_with(':')) return Kind::text;
  if (key == "Status" || key.ends_with('?')) return Kind::answer;
  std::string comment(comment_of(line));
  std::transform(comment.begin(), comment.end(), comment.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (comment.find("(answer:") != std::string::npos) return Kind::answer;
  return Kind::amount;
}

struct Entry {
  std::string key;
  Kind kind = Kind::amount;
  std::string value;  // answers and text as entered
  Amount total;
};

class Reader {
 public:
  Report read(std::string_view text, std::string_view file_name) {
    size_t start = 0;
    int number = 0;
    while (true) {
      size_t end = text.find('\n', start);
      std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      read_line(line, ++number);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return finish(file_name);
  }

 private:
  void read_line(std::string_view line, int number) {
    if (is_heading(line)) return;
    std::string_view trimmed = trim(line);
    if (trimmed.starts_with('{') || trimmed.starts_with('}') || trimmed.starts_with('#')) return;
    std::optional<ValueLine> value_line = match_value_line(line);
    if (!value_line) {
      if (open_) open_ = !scan_amounts(line, number);
      return;
    }
    open_ = false;
    if (value_line->key == "Title:") {
      if (!title_) title_ = std::string(trim(value_line->rest));
      return;
    }
    Entry entry;
    entry.key = std::string(value_line->key);
    entry.kind = kind_of(value_line->key, line);
    entries_.push_back(std::move(entry));
    if (entries_.back().kind == Kind::amount) {
      open_ = !scan_amounts(value_line->rest, number);
    } else {
      entries_.back().value = std::string(plain_value(value_line->rest));
    }
  }

  // Adds the amounts of one piece of text to the last entry; true once a ";" ends the entry.
  bool scan_amounts(std::string_view text, int number) {
    std::string token;
    auto flush = [&] {
      if (token.empty()) return;
      Entry& entry = entries_.back();
      if (std::optional<Amount> amount = parse_amount(token)) {
        add(entry.total, *amount);
      } else {
        errors_.push_back({number, entry.key, token});
      }
      token.clear();
    };
    for (size_t i = 0; i < text.size();) {
      char c = text[i];
      if (c == ';') {
        flush();
        return true;
      }
      if (c == '{') {
        flush();
        size_t close = text.find('}', i);
        if (close == std::string_view::npos) return false;
        i = close + 1;
      } else if (size_t n = white_space_at(text, i)) {
        flush();
        i += n;
      } else {
        token += c;
        ++i;
      }
    }
    flush();
    return false;
  }

  Report finish(std::string_view file_name) {
    Report report;
    report.errors = std::move(errors_);
    std::string& out = report.output_text;
    out.append(kNotice).append("\n");
    out.append(title_ ? *title_ : std::string(file_name)).append("\n");
    for (const Entry& entry : entries_) {
      switch (entry.kind) {
        case Kind::amount:
          out.append(entry.key).append(" = ").append(format_total(entry.total));
          ++report.amount_lines;
          break;
        case Kind::answer:
          out.append(entry.key).append(" =");
          if (!entry.value.empty()) out.append(" ").append(entry.value);
          ++report.other_lines;
          break;
        case Kind::text:
          out.append(entry.key);
          if (!entry.value.empty()) out.append(" ").append(entry.value);
          ++report.other_lines;
          break;
      }
      out.append("\n");
    }
    return report;
  }

  std::vector<Entry> entries_;
  std::vector<AmountError> errors_;
  std::optional<std::string> title_;
  bool open_ = false;  // the last entry is an amount line still waiting for its ";"
};

}  // namespace

Report total_up(std::string_view text, std::string_view file_name) { return Reader().read(text, file_name); }

std::string error_line(std::string_view file_name, const AmountError& error) {
  return std::string(file_name) + ":" + std::to_string(error.line) + ": " + error.key + ": '" + error.token +
         "' is not an amount";
}

std::string output_file_name(std::string_view input_name) {
  size_t dot = input_name.rfind('.');
  std::string_view stem = (dot == std::string_view::npos || dot == 0) ? input_name : input_name.substr(0, dot);
  return std::string(stem) + "_out.txt";
}

}  // namespace velltax::standin
