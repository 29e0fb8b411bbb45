/*
 * Checks that a capture fed in pieces returns a short stream whole, and a long one as its two ends
 * around a count of the bytes dropped.
 */
#include "ots/console_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace velltax::ots {
namespace {

TEST(ConsoleCapture, KeepsBothEndsAndCountsWhatIsLeftOutBetween) {
  // Room for 4 bytes at each end; the stream arrives in the pieces given.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"abcdefgh"}, "abcdefgh"},
      {{"abc", "defgh"}, "abcdefgh"},
      {{"abcdefghi"}, "abcd\n[1 bytes left out]\nfghi"},
      {{"ab", "cdef", "ghij", "klmnopqrstuvwxyz"}, "abcd\n[18 bytes left out]\nwxyz"},
      {{"abcd", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"}, "abcd\n[6 bytes left out]\nklmn"},
  };
  for (const auto& [pieces, expected] : cases) {
    // Up to 4 + 4 = 8 bytes stay whole; 26 letters leave out 18, wherever the pieces are cut.
    ConsoleCapture capture(4);
    for (const auto& piece : pieces) capture.append(piece);
    EXPECT_EQ(capture.text(), expected) << ::testing::PrintToString(pieces);
  }
}

}  // namespace
}  // namespace velltax::ots
