#include "filler_rows.h"

#include <algorithm>
#include <string_view>

namespace velltax::standin {

std::vector<Row> rows_of(const std::vector<std::string>& lines) {
  std::vector<Row> rows;
  for (const std::string& line : lines) {
    size_t at = line.find(" = ");
    if (at != std::string::npos) {
      rows.push_back({line.substr(0, at), line.substr(at + 3)});
    } else if (line.ends_with(" =") && line.size() > 2) {
      rows.push_back({line.substr(0, line.size() - 2), ""});
    }
  }
  return rows;
}

std::string whole_dollars(const std::string& value) {
  size_t i = value.starts_with('-') ? 1 : 0;
  size_t point = value.find('.');
  std::string_view whole = std::string_view(value).substr(i, point == std::string::npos ? std::string::npos : point - i);
  std::string_view fraction = point == std::string::npos ? std::string_view() : std::string_view(value).substr(point + 1);
  auto digits_only = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits_only(whole) || !digits_only(fraction)) return value;
  std::string rounded(whole);
  if (!fraction.empty() && fraction[0] >= '5') {
    size_t d = rounded.size();
    while (d > 0 && rounded[d - 1] == '9') rounded[--d] = '0';
    if (d == 0) {
      rounded.insert(rounded.begin(), '1');
    } else {
      ++rounded[d - 1];
    }
  }
  rounded.erase(0, std::min(rounded.find_first_not_of('0'), rounded.size() - 1));
  return (i == 1 && rounded != "0") ? "-" + rounded : rounded;
}

}  // namespace velltax::standin
