// How the stand-in reads an input file, the way the solvers read return files.
//
// The text is a stream of words separated by white space. A comment runs from "{" to the
// next "}", over as many lines as it takes, and is skipped wherever it stands; ";" is a
// word of its own even when written against another. Entries follow one another, each
// starting with its key:
//   - text line: the key ends in ":"; it takes the rest of its line up to a comment, with
//     its spaces ("Title:" names the form);
//   - answer: the key is "Status", ends in "?", or its line's comment offers "(answer: ...)";
//     it takes the words of its line, and the ";" there when there is one;
//   - list: the key's line holds a ";", or the words go on below it (the next line starts
//     with ";" or with anything but a letter, as amounts do), or its description says
//     "Enter for each"; it takes every word down to the next ";", over any number of lines.
//     A list whose description says "Enter for each", or that holds "~" or a date, is a
//     record list: its words are echoed, not totalled. Every other list is an amount list;
//   - one-word value: any other key; it takes the words of its line.
// A key's description is the comment on its line and the comment that ends on the line
// right above it.
// A comment written right after another's "}", with no white space between, opens no
// comment: its "{" starts a word ("{two}" in "12 { first }{two}").
// When a record list's "Enter for each:" names a description column ("Description, DateIn,
// DateOut, $Sales, $Cost"), each record holds that description as a comment in the column's
// place among its words; a record without one there stops the reading.
// An amount is an optional sign, an optional "$", digits with optional thousands commas
// (1,234,567) and optional decimals: at most 18 digits before the point and 9 after it,
// far beyond any tax amount, so that totals are exact in 128-bit integers.
// A total is written without decimals when no amount of its list had a decimal point, and
// otherwise with as many decimals as its most precise amount, at least two.
#include "standin.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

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

struct Word {
  std::string_view text;
  int line = 0;  // 1-based
  size_t end = 0;  // offset just past the word
};

struct Comment {
  std::string_view text;  // between the braces
  int first_line = 0;
  int last_line = 0;
  size_t next_word = 0;  // index of the first word after it
};

struct Scan {
  std::vector<Word> words;
  std::vector<Comment> comments;
};

Scan scan(std::string_view text) {
  Scan result;
  int line = 1;
  size_t i = 0;
  bool just_closed = false;  // a comment's "}" came right before
  while (i < text.size()) {
    char c = text[i];
    const bool after_comment = just_closed;
    just_closed = false;
    if (c == '\n') {
      ++line;
      ++i;
    } else if (size_t n = white_space_at(text, i)) {
      i += n;
    } else if (c == '{' && !after_comment) {
      // A comment left open runs to the end of the text.
      size_t close = std::min(text.find('}', i + 1), text.size());
      Comment comment{text.substr(i + 1, close - i - 1), line, line, result.words.size()};
      comment.last_line += static_cast<int>(std::count(text.begin() + i, text.begin() + close, '\n'));
      line = comment.last_line;
      result.comments.push_back(comment);
      i = close + 1;
      just_closed = true;
    } else if (c == ';') {
      result.words.push_back({text.substr(i, 1), line, i + 1});
      ++i;
    } else {
      size_t start = i++;
      while (i < text.size() && text[i] != '{' && text[i] != ';' && white_space_at(text, i) == 0) ++i;
      result.words.push_back({text.substr(start, i - start), line, i});
    }
  }
  return result;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool contains_lower(std::string_view text, std::string_view needle) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(needle) != std::string::npos;
}

// Month, day and year as digits joined by "-" or "/": 3-14-24, 12/31/2025.
bool is_date(std::string_view word) {
  int parts = 1;
  size_t digits = 0;
  for (char c : word) {
    if (is_digit(c)) {
      ++digits;
    } else if ((c == '-' || c == '/') && digits > 0) {
      ++parts;
      digits = 0;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

struct Amount {
  __int128 units = 0;  // the amount times 10^scale
  int scale = 0;
  bool decimal_point = false;
};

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


// The columns an "Enter for each:" description names: how many hold words, and where the one
// that holds a comment (a description) stands among them, if any.
struct Columns {
  size_t words = 0;
  size_t comment_before = 0;  // word columns before the comment column
  char comment_letter = 0;    // 0 when no column holds a comment
};

Columns columns_of(const std::vector<std::string_view>& description) {
  std::string joined;
  for (std::string_view part : description) joined.append(part).append(" ");
  std::string lower = joined;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Columns columns;
  size_t at = lower.find("enter for each");
  if (at == std::string::npos) return columns;
  size_t colon = lower.find(':', at);
  std::string_view list = std::string_view(joined).substr(colon == std::string::npos ? at + 14 : colon + 1);
  for (size_t index = 0; !list.empty(); ++index) {
    size_t comma = std::min(list.find(','), list.size());
    std::vector<std::string_view> names;
    std::string_view item = list.substr(0, comma);
    for (size_t i = 0; i < item.size();) {
      if (white_space_at(item, i) != 0) {
        i += white_space_at(item, i);
        continue;
      }
      size_t start = i;
      while (i < item.size() && white_space_at(item, i) == 0) ++i;
      names.push_back(item.substr(start, i - start));
    }
    // A column name is a word or two; anything longer is the sentence after the list.
    if (names.empty() || names.size() > 2) break;
    const bool description = names.size() == 1 && names[0].size() >= 4 && contains_lower(names[0].substr(0, 4), "desc");
    if (description && columns.comment_letter == 0) {
      columns.comment_before = columns.words;
      columns.comment_letter = static_cast<char>('a' + std::min<size_t>(index, 25));
    } else {
      columns.words += names.size();
    }
    list = comma < list.size() ? list.substr(comma + 1) : std::string_view();
  }
  return columns;
}

std::string join(const std::vector<Word>& words, size_t from, size_t to) {
  std::string joined;
  for (size_t i = from; i < to; ++i) {
    if (!joined.empty()) joined += ' ';
    joined.append(words[i].text);
  }
  return joined;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text), scan_(scan(text)) {}

  Report read(std::string_view file_name) {
    const std::vector<Word>& words = scan_.words;
    size_t i = 0;
    while (i < words.size() && !report_.error) {
      const Word& key = words[i];
      if (key.text == ";") {
        ++i;  // a ";" with no list to close
        continue;
      }
      // The words on the key's line, up to a ";" there.
      size_t j = i + 1;
      while (j < words.size() && words[j].line == key.line && words[j].text != ";") ++j;
      const bool closed_on_line = j < words.size() && words[j].line == key.line;

      if (key.text.ends_with(':')) {
        read_text_line(key);
        while (i < words.size() && words[i].line == key.line) ++i;
        continue;
      }
      const std::vector<std::string_view> description = description_of(i);
      const bool answer = key.text == "Status" || key.text.ends_with('?') ||
                          std::any_of(line_comments_.begin(), line_comments_.end(),
                                      [](std::string_view c) { return contains_lower(c, "(answer:"); });
      const bool records_described = std::any_of(description.begin(), description.end(), [](std::string_view c) {
        return contains_lower(c, "enter for each");
      });
      const bool goes_on = j < words.size() && (words[j].text == ";" || !is_letter(words[j].text[0]));

      if (answer || (!closed_on_line && !records_described && !goes_on)) {
        add_value(key, join(words, i + 1, j));
        i = closed_on_line ? j + 1 : j;
      } else {
        size_t end = j;
        while (end < words.size() && words[end].text != ";") ++end;
        read_list(key, i + 1, end, records_described, description);
        i = end + 1;
      }
    }
    return finish(file_name);
  }

 private:
  // The comments that describe the key at words[index]: those on its line and the one
  // ending on the line above it. Also notes the key line's comments for the answer test.
  std::vector<std::string_view> description_of(size_t index) {
    const Word& key = scan_.words[index];
    line_comments_.clear();
    // A comment on the line of the word before the key belongs to that word's entry.
    const int previous_line = index > 0 ? scan_.words[index - 1].line : 0;
    std::string_view above;
    while (next_comment_ < scan_.comments.size() && scan_.comments[next_comment_].next_word <= index) {
      const Comment& comment = scan_.comments[next_comment_++];
      const bool own_lines = comment.first_line > previous_line && comment.last_line >= key.line - 1;
      above = own_lines ? comment.text : std::string_view();
    }
    for (size_t c = next_comment_; c < scan_.comments.size() && scan_.comments[c].first_line == key.line; ++c) {
      line_comments_.push_back(scan_.comments[c].text);
    }
    // A record's own comment may stand on the key line: the lines above still say what each record holds.
    std::vector<std::string_view> description = line_comments_;
    if (!above.empty()) description.push_back(above);
    return description;
  }

  void read_text_line(const Word& key) {
    size_t line_end = std::min(text_.find('\n', key.end), text_.size());
    std::string_view rest = text_.substr(key.end, line_end - key.end);
    rest = trim(rest.substr(0, std::min(rest.find('{'), rest.size())));
    if (key.text == "Title:") {
      if (!title_) title_ = std::string(rest);
      return;
    }
    out_.append(key.text);
    if (!rest.empty()) out_.append(" ").append(rest);
    out_.append("\n");
    ++report_.other_entries;
  }

  void add_value(const Word& key, const std::string& value) {
    out_.append(key.text).append(" =");
    if (!value.empty()) out_.append(" ").append(value);
    out_.append("\n");
    ++report_.other_entries;
  }

  void read_list(const Word& key, size_t from, size_t to, bool records,
                 const std::vector<std::string_view>& description) {
    const std::vector<Word>& words = scan_.words;
    records = records || std::any_of(words.begin() + from, words.begin() + to,
                                     [](const Word& w) { return w.text == "~" || is_date(w.text); });
    if (records) {
      const Columns columns = columns_of(description);
      if (columns.comment_letter != 0 && columns.words > 0) {
        // Each record's comment must stand right before the word in the column after it.
        for (size_t record = 0; from + record * columns.words < to; ++record) {
          size_t before = from + record * columns.words + columns.comment_before;
          if (before > to || (before == to && columns.comment_before == 0)) break;
          if (!comment_before_word(before)) {
            report_.error = ReadError{std::string(key.text), "", static_cast<int>(record + 1), columns.comment_letter};
            return;
          }
        }
      }
      add_value(key, join(words, from, to));
      --report_.other_entries;
      ++report_.record_lists;
      return;
    }
    Amount total;
    for (size_t i = from; i < to; ++i) {
      std::optional<Amount> amount = parse_amount(words[i].text);
      if (!amount) {
        report_.error = ReadError{std::string(key.text), std::string(words[i].text)};
        return;
      }
      add(total, *amount);
    }
    out_.append(key.text).append(" = ").append(format_total(total)).append("\n");
    ++report_.amount_lists;
  }

  // Whether a comment stands right before words[index] (after the word before it).
  bool comment_before_word(size_t index) const {
    return std::any_of(scan_.comments.begin(), scan_.comments.end(),
                       [&](const Comment& comment) { return comment.next_word == index; });
  }

  Report finish(std::string_view file_name) {
    report_.output_text.append(kNotice).append("\n");
    report_.output_text.append(title_ ? *title_ : std::string(file_name)).append("\n");
    report_.output_text.append(out_);
    return std::move(report_);
  }

  std::string_view text_;
  Scan scan_;
  size_t next_comment_ = 0;
  std::vector<std::string_view> line_comments_;
  std::optional<std::string> title_;
  std::string out_;
  Report report_;
};

}  // namespace

Report total_up(std::string_view text, std::string_view file_name) { return Reader(text).read(file_name); }

std::string error_message(const ReadError& error) {
  if (error.record > 0) {
    return "Expected comment, " + error.key + " entry#" + std::to_string(error.record) + ", column (" + error.column + ")";
  }
  return "Bad float '" + error.word + "', reading " + error.key;
}

std::string output_file_name(std::string_view input_name) {
  size_t dot = input_name.rfind('.');
  std::string_view stem = (dot == std::string_view::npos || dot == 0) ? input_name : input_name.substr(0, dot);
  return std::string(stem) + "_out.txt";
}

}  // namespace velltax::standin
