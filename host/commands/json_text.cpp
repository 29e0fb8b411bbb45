#include "commands/json_text.h"

#include <cstring>

#include "ots/large_buffer.h"

namespace velltax::commands {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

constexpr uint64_t has_zero_byte(uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// True when any of the eight bytes needs a look: a control character, quote, backslash or a
// byte beyond ASCII. Exact for "any", which is all the scan needs.
constexpr bool needs_look(uint64_t w) {
  return ((w - kOnes * 0x20) & ~w & kHighs) | (w & kHighs) | has_zero_byte(w ^ (kOnes * '"')) |
         has_zero_byte(w ^ (kOnes * '\\'));
}

// The length of the well-formed UTF-8 sequence at `p` (beyond ASCII), or, negated, the length of
// its maximal subpart when it is not well-formed (at least 1).
long sequence_at(const unsigned char* p, const unsigned char* end) {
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

}  // namespace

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
    // Plain ASCII goes eight bytes at a time.
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (needs_look(w)) break;
      p += 8;
    }
    if (p == end) break;
    unsigned char c = *p;
    if (c >= 0x80) {
      long n = sequence_at(p, end);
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
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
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

std::string json_text(std::string_view text) {
  std::string out;
  ots::reserve_large(out, json_text_room(text));
  append_json_text(out, text);
  return out;
}

JsonRecord::JsonRecord(size_t room) {
  ots::reserve_large(out_, room + 64);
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
