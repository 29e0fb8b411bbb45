#include "commands/json_text.h"
#include "commands/request.h"

#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <random>

namespace velltax::commands {
namespace {

using namespace std::string_literals;

// The JSON string for `text`, quotes included.
std::string json_text(std::string_view text) {
  std::string out;
  append_json_text(out, text);
  return out;
}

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

// Any text must come out exactly as the general JSON writer writes it.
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

// Each byte at the edge of what may stand unescaped, at every offset of a run long enough for the
// sixteen- and eight-byte scans: the writer escapes exactly the control characters, quote and
// backslash, and the request reader refuses a raw control character inside a string.
TEST(JsonText, BoundaryBytesAtEveryOffsetOfTheWideScans) {
  struct Case {
    char byte;
    std::string escaped;      // as the writer writes it
    bool raw_request_ok;      // a request holding the byte raw inside a string is valid JSON
  };
  const Case cases[] = {
      {'\x00', "\\u0000", false}, {'\x1f', "\\u001f", false}, {'\x20', " ", true},
      {'\x7e', "~", true},         {'\x7f', "\x7f", true},       {'"', "\\\"", false},
      {'\\', "\\\\", false},
  };
  for (const Case& c : cases) {
    for (size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = c.byte;
      std::string expected = "\"" + std::string(at, 'a') + c.escaped + std::string(39 - at, 'a') + "\"";
      EXPECT_EQ(json_text(text), expected) << "byte " << int(c.byte) << " at " << at;

      auto request = read_request(R"({"command":"read_text_file","args":{"path":")" + text + R"("}})");
      ASSERT_EQ(request.has_value(), c.raw_request_ok) << "byte " << int(c.byte) << " at " << at;
      if (request) {
        EXPECT_EQ(request->args["path"], text);
      }
      auto escaped = read_request(R"({"command":"read_text_file","args":{"path":)" + json_text(text) + "}}");
      ASSERT_TRUE(escaped.has_value()) << "byte " << int(c.byte) << " at " << at;
      EXPECT_EQ(escaped->args["path"], text);
    }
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
