/*
 * Writes a SaveJournal as bytes and reads it back. journal_bytes puts a version line first, then
 * the file's identity, stamp and name, and last the text with its length and checksum ahead of it.
 * read_journal takes the same parts in the same order through Parser, which consumes them from the
 * front, so a change of layout has to be made in both, with a new version line to keep older
 * journals from being misread.
 */
#include "base/save_journal.h"

#include <charconv>

namespace velltax::base {

namespace {

constexpr std::string_view kHead = "velltax journal 2\n";

std::string hex16(uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s(16, '0');
  // Fills from the last digit back and keeps leading zeros, so 42 gives "000000000000002a";
  // Parser::hex counts on exactly 16 digits.
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 0xF];
  return s;
}

// Reads the parts of a journal from the front of `rest`, each exactly as journal_bytes writes it.
class Parser {
 public:
  // Each read moves `rest_` on only when it succeeds.
  explicit Parser(std::string_view bytes) : rest_(bytes) {}

  bool literal(std::string_view s) {
    if (!rest_.starts_with(s)) return false;
    rest_.remove_prefix(s.size());
    return true;
  }

  // A decimal number without sign or leading zero (but "0"), then `end`.
  bool number(uint64_t& v, char end) {
    size_t n = 0;
    while (n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') ++n;
    if (n == 0 || n >= rest_.size() || rest_[n] != end || (n > 1 && rest_[0] == '0')) return false;
    // The digits are checked already, so this fails only for a number too large for 64 bits.
    auto [p, ec] = std::from_chars(rest_.data(), rest_.data() + n, v);
    if (ec != std::errc() || p != rest_.data() + n) return false;
    rest_.remove_prefix(n + 1);
    return true;
  }

  bool hex(uint64_t& v, char end) {
    if (rest_.size() < 17 || rest_[16] != end) return false;
    for (size_t i = 0; i < 16; ++i) {
      char c = rest_[i];
      // from_chars would also take capitals, which hex16 never writes.
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    auto [p, ec] = std::from_chars(rest_.data(), rest_.data() + 16, v, 16);
    if (ec != std::errc() || p != rest_.data() + 16) return false;
    rest_.remove_prefix(17);
    return true;
  }

  // Stamp characters (digits and colons), then a newline.
  bool stamp(std::string& s) {
    size_t n = rest_.find('\n');
    if (n == 0 || n == std::string_view::npos || n > 200) return false;
    std::string_view part = rest_.substr(0, n);
    if (part.find_first_not_of("0123456789:") != std::string_view::npos) return false;
    s = part;
    rest_.remove_prefix(n + 1);
    return true;
  }

  bool bytes(std::string_view& out, uint64_t length) {
    // Compared before the cast to size_t, so an overlong stated length is refused, not cut down.
    if (length > rest_.size()) return false;
    out = rest_.substr(0, static_cast<size_t>(length));
    rest_.remove_prefix(static_cast<size_t>(length));
    return true;
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace

uint64_t fnv1a(std::string_view bytes) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string fnv1a_hex(std::string_view bytes) { return hex16(fnv1a(bytes)); }

std::string journal_bytes(const SaveJournal& j) {
  std::string out(kHead);
  out += "file " + std::to_string(j.device) + " " + std::to_string(j.inode) + "\n";
  out += "before " + j.stamp_before + "\n";
  // The length goes before the name, so a name with spaces or newlines reads back whole.
  out += "name " + std::to_string(j.name.size()) + "\n" + j.name + "\n";
  out += "text " + std::to_string(j.text.size()) + " " + hex16(fnv1a(j.text)) + "\n";
  out += j.text;
  return out;
}

std::optional<SaveJournal> read_journal(std::string_view bytes) {
  Parser p(bytes);
  SaveJournal j;
  uint64_t name_length = 0, text_length = 0, checksum = 0;
  std::string_view name;
  // The chain stops at the first part that does not fit, and each length is read before the part
  // it measures.
  if (!p.literal(kHead) || !p.literal("file ") || !p.number(j.device, ' ') || !p.number(j.inode, '\n') ||
      !p.literal("before ") || !p.stamp(j.stamp_before) || !p.literal("name ") || !p.number(name_length, '\n') ||
      name_length == 0 || !p.bytes(name, name_length) || !p.literal("\n") || !p.literal("text ") ||
      !p.number(text_length, ' ') || !p.hex(checksum, '\n')) {
    return std::nullopt;
  }
  // Exactly the stated length: a journal cut short, or with anything after its text, is not one.
  if (p.rest().size() != text_length || fnv1a(p.rest()) != checksum) return std::nullopt;
  // The name must stay a single entry of its folder: a slash could lead elsewhere, and a NUL would
  // cut it short in system calls.
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return std::nullopt;
  j.name = name;
  // The name was copied, but the text still points into `bytes`, which must outlive the result.
  j.text = p.rest();
  return j;
}

}  // namespace velltax::base
