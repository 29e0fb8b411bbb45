#include "commands/request.h"

#include <gtest/gtest.h>

#include <random>

namespace velltax::commands {
namespace {

using nlohmann::json;

// What nlohmann's parser makes of the message, or nothing where it refuses it.
std::optional<json> general(std::string_view message) {
  json parsed = json::parse(message, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

TEST(PlainMessage, ReadsThePagesMessagesAsTheGeneralParserDoes) {
  for (std::string message : {
           R"({"command":"read_text_file","args":{"path":"/tmp/a.txt"}})",
           R"({"command":"write_text_file","args":{"path":"out.txt","content":"a \"q\"\\ \/ \b\f\n\r\t\u0000\u00e9\u20AC\ud83d\ude00 é"}})",
           " \t\r\n{ \"args\" : { } , \"command\" : \"\" , \"other\" : \"x\" } \n",
           R"({"command":"run_solver","args":{"otsRoot":"","solverName":"taxsolve_US_1040","inputFileName":"in.txt","content":"Title: x\n"}})",
           "{}",
       }) {
    auto plain = read_plain_message(message);
    ASSERT_TRUE(plain) << message;
    EXPECT_EQ(*plain, general(message)) << message;
  }
}

TEST(PlainMessage, LeavesEverythingElseToTheGeneralParser) {
  for (std::string message : {
           // Values the shortcut does not read: numbers, literals, lists, deeper objects.
           R"({"command":"x","args":{},"id":7})", R"({"command":"x","args":{"path":null}})",
           R"({"command":"x","args":{"path":["a"]}})", R"({"command":"x","args":{"path":{"a":"b"}}})",
           // Repeated keys (the general parser keeps the last), a byte-order mark.
           R"({"command":"a","command":"b","args":{}})", "\xEF\xBB\xBF{\"command\":\"x\",\"args\":{}}",
           // Faults: trailing comma, text after the object, raw control character, bad escapes,
           // lone surrogates, bytes that are not UTF-8, a cut message.
           R"({"command":"x","args":{},})", R"({"command":"x","args":{}} x)", "{\"command\":\"a\tb\",\"args\":{}}",
           R"({"command":"\x","args":{}})", R"({"command":"\u00g0","args":{}})", R"({"command":"\ud800","args":{}})",
           R"({"command":"\udc00","args":{}})", R"({"command":"\ud800\u0041","args":{}})",
           "{\"command\":\"\xC0\xAF\",\"args\":{}}", "{\"command\":\"\xED\xA0\x80\",\"args\":{}}",
           R"({"command":"x","args":{"path":"abc)", "", "   ", "[]", R"("x")",
       }) {
    EXPECT_FALSE(read_plain_message(message)) << message;
  }
}

// Whatever the shortcut accepts, the general parser accepts with the same value.
TEST(PlainMessage, NeverAcceptsWhatTheGeneralParserReadsOtherwise) {
  std::mt19937 gen(7);
  const std::string pieces[] = {"a", "\"", "\\", "\\\"", "\\\\", "\\u", "\\n", "\\/", "d83d", "de00", "00e9", "0000",
                                "\\ud83d\\ude00", "\\udc00", "é", "\xff", "\xE2\x82", "\x01", "\x7f", " ", ":", ",",
                                "{", "}", "\"k\":\"v\"", "0", "null",
                                // Long plain runs, so that specials fall at every place of a wide scan.
                                "abcdefghijklmnopqrstuvwxyz0123456789", "Wages  1250.00  ;  "};
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string fuzz;
    for (int n = std::uniform_int_distribution<>(0, 12)(gen); n > 0; --n)
      fuzz += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(gen)];
    std::string message = R"({"command":"write_text_file","args":{"path":")" + fuzz + "\"}}";
    auto plain = read_plain_message(message);
    if (!plain) continue;
    ++accepted;
    ASSERT_EQ(plain, general(message)) << message;
  }
  EXPECT_GT(accepted, 1000);  // the cases the shortcut does read are well covered too
}

TEST(ReadRequest, TakesTheNameAndTheArgumentObject) {
  auto request = read_request(R"({"command":"write_text_file","args":{"path":"out.txt","content":"x\u00e9"},"id":7})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, "write_text_file");
  EXPECT_EQ(request->args, (json{{"path", "out.txt"}, {"content", "x\xC3\xA9"}}));
  // Through the shortcut as through the general parser, the last of repeated keys counts.
  request = read_request(R"({"command":"a","args":{"p":"1"},"command":"b"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, "b");
  for (const char* message : {"", "[]", R"({"command":"x"})", R"({"command":5,"args":{}})",
                              R"({"command":"x","args":"y"})", R"({"command":"x","args":{}} tail)"})
    EXPECT_FALSE(read_request(message)) << message;
}

// The router's one check, for the window's commands as for the table's: every name refused with
// its own label, wherever it stands; a file's text ("content", "text") may hold a NUL.
TEST(NamesFreeOfNul, RefusesANulInAnyNameAndNoneInAFilesText) {
  const std::string nul("\0", 1);
  const std::pair<json, std::string> cases[] = {
      {{{"path", "/r/a" + nul + ".txt"}}, "Path must not contain a NUL character."},
      {{{"text", "L1 5" + nul}, {"path", "/r" + nul}}, "Path must not contain a NUL character."},
      {{{"unsaved", true}, {"fileName", "a" + nul}}, "File name must not contain a NUL character."},
      {{{"purpose", "open"}, {"startPath", nul}}, "Start folder must not contain a NUL character."},
      {{{"folder", "/r"}, {"files", json::array({{{"name", "a" + nul}, {"content", "x"}}})}}, "File name must not contain a NUL character."},
      {{{"otsRoot", ""}, {"forms", json::array({{{"templatePath", "t" + nul}}})}}, "Template path must not contain a NUL character."},
      {{{"text", "a" + nul}, {"path", "/r/a.txt"}}, ""},
      {{{"path", "/r/a.txt"}, {"content", nul}}, ""},
      {{{"folder", "/r"}, {"files", json::array({{{"name", "a.txt"}, {"content", nul}}})}}, ""},
  };
  for (const auto& [args, refusal] : cases) {
    auto checked = names_free_of_nul(args);
    EXPECT_EQ(checked ? "" : checked.error(), refusal) << args.dump();
    if (!checked) {
      EXPECT_EQ(checked.kind(), base::ErrorKind::invalid);
    }
  }
}

}  // namespace
}  // namespace velltax::commands
