#include "base/text.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace velltax::base {

namespace {

struct Decoded {
  char32_t code_point;
  size_t length;  // bytes used; for an invalid sequence, the maximal subpart to replace (at least 1)
  bool valid;
};

// Decodes one code point at `i`.
Decoded decode_at(std::string_view s, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  if (p[0] < 0x80) return {p[0], 1, true};
  long n = utf8_sequence(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size());
  if (n < 0) return {0, static_cast<size_t>(-n), false};
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t cp = p[0] & kLeadBits[n];
  for (long k = 1; k < n; ++k) cp = (cp << 6) | (p[k] & 0x3F);
  return {cp, static_cast<size_t>(n), true};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

// Invalid input follows the Unicode recommendation: the longest prefix of a well-formed
// sequence counts as one error.
long utf8_sequence(const unsigned char* p, const unsigned char* end) {
  unsigned char b0 = p[0];
  long need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (long k = 1; k <= need; ++k) {
    if (p + k >= end || p[k] < lo || p[k] > hi) return -k;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Plain ASCII runs are the common case: skip them eight bytes at a time.
    uint64_t w;
    if (end - p >= 8 && (std::memcpy(&w, p, 8), (w & 0x8080808080808080ULL) == 0)) {
      p += 8;
      continue;
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    long n = utf8_sequence(p, end);
    if (n < 0) return false;
    p += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  for (size_t i = 0; i < bytes.size();) {
    Decoded d = decode_at(bytes, i);
    if (d.valid) out.append(bytes.substr(i, d.length));
    else out.append("\xEF\xBF\xBD");
    i += d.length;
  }
  return out;
}

std::string display_path(const std::filesystem::path& p) { return utf8_lossy(p.native()); }

std::string trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    Decoded d = decode_at(text, begin);
    if (!d.valid || !is_white_space(d.code_point)) break;
    begin += d.length;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    Decoded d = decode_at(text, start);
    if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string os_reason(int error_number) {
  // The English description regardless of the locale the window toolkit may have set.
  const char* description = strerrordesc_np(error_number);
  std::string text = description ? description : "Unknown error " + std::to_string(error_number);
  return text + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace velltax::base
