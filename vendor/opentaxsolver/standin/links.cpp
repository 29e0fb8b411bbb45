#include "links.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace velltax::standin {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_federal_key(std::string_view key) {
  constexpr std::array<std::string_view, 5> kKeys = {"FederalReturn", "FedReturn", "FileName", "FileName1040",
                                                     "Form1040FileName"};
  return std::any_of(kKeys.begin(), kKeys.end(), [&](std::string_view k) { return same_letters(key, k); });
}

}  // namespace

std::optional<std::string> federal_return_name(std::string_view text) {
  // Line by line: a key is the first word of a line outside comments, which may span lines.
  bool in_comment = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    size_t i = 0;
    // Comments before the first word, including the end of one from the lines above.
    while (true) {
      if (in_comment) {
        size_t close = line.find('}', i);
        if (close == std::string_view::npos) break;
        in_comment = false;
        i = close + 1;
      }
      while (i < line.size() && is_blank(line[i])) ++i;
      if (i < line.size() && line[i] == '{') {
        in_comment = true;
        ++i;
        continue;
      }
      break;
    }
    if (in_comment || i >= line.size()) continue;
    std::string_view rest = line.substr(i);
    size_t key_end = 0;
    while (key_end < rest.size() && !is_blank(rest[key_end]) && rest[key_end] != '{') ++key_end;
    std::string_view key = rest.substr(0, key_end);
    std::string_view after = rest.substr(key_end);
    bool colon = key.ends_with(':');
    if (is_federal_key(colon ? key.substr(0, key.size() - 1) : key)) {
      std::string_view value = trim(after.substr(0, std::min(after.find('{'), after.size())));
      if (!colon) value = value.substr(0, std::find_if(value.begin(), value.end(), is_blank) - value.begin());
      if (value.empty()) return std::nullopt;
      return std::string(value);
    }
    // A comment left open on this line runs on below it.
    for (char c : after) {
      if (c == '{') in_comment = true;
      else if (c == '}') in_comment = false;
    }
  }
  return std::nullopt;
}

std::string federal_return_error(std::string_view name) {
  return "Could not open Federal return '" + std::string(name) + "'";
}

}  // namespace velltax::standin
