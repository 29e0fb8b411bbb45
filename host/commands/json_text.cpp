#include "commands/json_text.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/large_buffer.h"
#include "base/text.h"

namespace velltax::commands {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

constexpr uint64_t has_zero_byte(uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// True when any of the eight bytes needs a look. Exact for "any", which is all the scan needs.
constexpr bool needs_look(uint64_t w) {
  return ((w - kOnes * 0x20) & ~w & kHighs) | (w & kHighs) | has_zero_byte(w ^ (kOnes * '"')) |
         has_zero_byte(w ^ (kOnes * '\\'));
}

}  // namespace

const unsigned char* next_json_special(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time, stopping right at the first byte that needs a look: compared as
  // signed, bytes beyond ASCII count as below 0x20 and are caught with the control characters.
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i look = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    if (int mask = _mm_movemask_epi8(look)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (needs_look(w)) break;
    p += 8;
  }
  while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
  return p;
}

void append_json_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;  // start of the bytes that go out unchanged
  auto flush = [&](const unsigned char* upto) {
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(upto - run));
  };
  out += '"';
  while (p < end) {
    p = next_json_special(p, end);
    if (p == end) break;
    unsigned char c = *p;
    if (c >= 0x80) {
      long n = base::utf8_sequence(p, end);
      if (n > 0) {
        p += n;
        continue;
      }
      flush(p);
      out += "\xEF\xBF\xBD";
      p += -n;
      run = p;
      continue;
    }
    flush(p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
    run = ++p;
  }
  flush(end);
  out += '"';
}

JsonRecord::JsonRecord(size_t room) {
  base::reserve_large(out_, room + 64);
  out_ += '{';
}

void JsonRecord::key(std::string_view name) {
  if (out_.size() > 1) out_ += ',';
  append_json_text(out_, name);
  out_ += ':';
}

JsonRecord& JsonRecord::text(std::string_view name, std::string_view value) {
  key(name);
  append_json_text(out_, value);
  return *this;
}

JsonRecord& JsonRecord::optional_text(std::string_view name, const std::optional<std::string>& value) {
  if (!value) {
    key(name);
    out_ += "null";
    return *this;
  }
  return text(name, *value);
}

JsonRecord& JsonRecord::optional_integer(std::string_view name, std::optional<int32_t> value) {
  key(name);
  out_ += value ? std::to_string(*value) : "null";
  return *this;
}

std::string JsonRecord::take() {
  out_ += '}';
  return std::move(out_);
}

}  // namespace velltax::commands
