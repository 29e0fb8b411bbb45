#include "commands/json_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <random>

namespace velltax::commands {
namespace {

using namespace std::string_literals;

TEST(JsonText, EscapesExactlyWhatJsonNeeds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a \"q\" \\ b", R"("a \"q\" \\ b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x01\x1f"s + '\0', R"("\u0001\u001f\u0000")"},
      // Not escaped: the slash, DEL, the line and paragraph separators, letters beyond ASCII.
      {"/\x7f\u2028\u2029é€😀", "\"/\x7f\u2028\u2029é€😀\""},
      // Escapes on both sides of an eight-byte stride.
      {"abcdefg\"hijklmnop\nqrstuvwxyz012345\\", R"("abcdefg\"hijklmnop\nqrstuvwxyz012345\\")"},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(json_text(text), json) << text;
}

TEST(JsonText, ReplacesEachInvalidSequenceWithOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"\xff", r},
      {"\x80", r},
      {"a\xC3(", "a" + r + "("},
      {"\xE0\x80", r + r},                   // overlong: E0 needs A0..BF next
      {"\xED\xA0\x80", r + r + r},           // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
      {"\xF0\x9F\x98x", r + "x"},            // a cut sequence counts once
      {"ok \xE2\x82", "ok " + r},            // cut at the end
      {"12345678\xC0\xAF" "9", "12345678" + r + r + "9"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(json_text(text), "\"" + plain + "\"") << text;
}

// The replies were written by nlohmann's dump before; any text must come out as it did then.
TEST(JsonText, AgreesWithTheGeneralWriterOnArbitraryBytes) {
  std::mt19937 gen(20250415);
  const std::string pieces[] = {"a", "Line 12 ", "\"", "\\", "\n", "\x01", "\x7f", "é", "€", "😀", "\u2028",
                                "\x80", "\xff", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF0\x9F", "\xF4\x90"};
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = std::uniform_int_distribution<>(0, 24)(gen); n > 0; --n)
      text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(gen)];
    ASSERT_EQ(json_text(text), nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  }
}

TEST(JsonRecord, WritesKeysInOrderWithNulls) {
  EXPECT_EQ(JsonRecord().take(), "{}");
  EXPECT_EQ(JsonRecord(4).text("content", "a\"b").take(), R"({"content":"a\"b"})");
  std::optional<std::string> none;
  EXPECT_EQ(JsonRecord()
                .optional_integer("status_code", -3)
                .text("stdout", "")
                .optional_text("output_path", none)
                .optional_text("output_text", std::string("x\n"))
                .take(),
            R"({"status_code":-3,"stdout":"","output_path":null,"output_text":"x\n"})");
  EXPECT_EQ(JsonRecord().optional_integer("a", INT32_MIN).optional_integer("b", std::nullopt).take(),
            R"({"a":-2147483648,"b":null})");
}

}  // namespace
}  // namespace velltax::commands
