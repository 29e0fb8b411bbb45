#include "base/text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace velltax::base {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpartOnce) {
  struct Case {
    std::string bytes, shown;
    bool valid;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"caf\xE9", "caf" + r, false},                        // a Latin-1 accented letter
      {"a\xE2\x82" "b", "a" + r + "b", false},               // truncated sequence is one error
      {"\xF0\x9F\x98", r, false},                            // truncated at the very end
      {"\xC0\xAF", r + r, false},                            // overlong form: two errors
      {"\xED\xA0\x80", r + r + r, false},                    // surrogate: each byte an error
      {"\xF4\x90\x80\x80", r + r + r + r, false},            // above U+10FFFF
      {"\x80\x80", r + r, false},                            // lone continuation bytes
      {"\xEF\xBB\xBFkeep", "\xEF\xBB\xBFkeep", true},        // a byte-order mark is text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.shown;
    EXPECT_EQ(utf8_lossy(c.bytes), c.shown);
  }
}

// Long plain runs are skipped a word at a time: a fault anywhere in one is still found.
TEST(Utf8Check, FindsAFaultAtEveryPlaceOfALongPlainText) {
  const std::string plain(40, 'a');
  for (size_t at = 0; at < plain.size(); ++at) {
    std::string valid = plain, stray = plain, cut = plain.substr(0, at) + "\xC3";
    valid.replace(at, 1, "\xC3\xA9");
    stray[at] = '\xE9';
    EXPECT_TRUE(is_valid_utf8(valid)) << at;
    EXPECT_FALSE(is_valid_utf8(stray)) << at;
    EXPECT_FALSE(is_valid_utf8(cut)) << at;
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  __bundled__ ", "__bundled__"},
      {"__bundled__\n", "__bundled__"},
      {"\t\v\f\r x y \xC2\x85\xC2\xA0", "x y"},  // inner space kept; NEL and NBSP trimmed
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "a\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80", "a"},
      {"\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},  // U+FEFF is not white space
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},  // nor is the zero-width space
      {" \t\n ", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(OsReason, IsTheEnglishDescriptionAndTheNumber) {
  EXPECT_EQ(os_reason(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_reason(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_reason(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(os_reason(ENOSPC), "No space left on device (os error 28)");
}

TEST(DisplayPath, ShowsInvalidBytesAsReplacementCharacters) {
  EXPECT_EQ(display_path("/tmp/r\xE9sum\xC3\xA9"), "/tmp/r\xEF\xBF\xBDsum\xC3\xA9");
}

}  // namespace
}  // namespace velltax::base
