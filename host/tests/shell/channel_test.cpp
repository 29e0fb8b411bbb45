#include "shell/channel.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"

namespace velltax::shell {
namespace {

TEST(Envelope, CarriesTheRecordUnchangedOrTheFailureAsPlainTextWithItsCode) {
  using base::ErrorKind;
  using base::Failure;
  const std::pair<commands::Reply, std::string> cases[] = {
      {std::string(R"({"content":"a"})"), R"({"ok":true,"result":{"content":"a"}})"},
      // Key order and nulls of the record survive as sent.
      {std::string(R"({"status_code":null,"stdout":"","stderr":"","output_path":null,"output_text":null})"),
       R"({"ok":true,"result":{"status_code":null,"stdout":"","stderr":"","output_path":null,"output_text":null}})"},
      {Failure{"Command Read_Template not found", ErrorKind::invalid},
       R"({"ok":false,"error":"Command Read_Template not found","code":"invalid"})"},
      {Failure{"Could not read file a \"b\"\\c\n: x", ErrorKind::not_found},
       R"({"ok":false,"error":"Could not read file a \"b\"\\c\n: x","code":"not_found"})"},
      {Failure{"Solver was stopped.", ErrorKind::stopped}, R"({"ok":false,"error":"Solver was stopped.","code":"stopped"})"},
      {Failure{"PDF filler exited with status 1."}, R"({"ok":false,"error":"PDF filler exited with status 1.","code":"failed"})"},
      // A path quoted in a failure may hold bytes that are not UTF-8: the reply still goes out.
      {Failure{"Could not read file /tmp/\xff.txt", ErrorKind::permission_denied},
       "{\"ok\":false,\"error\":\"Could not read file /tmp/\xEF\xBF\xBD.txt\",\"code\":\"permission_denied\"}"},
  };
  for (const auto& [outcome, expected] : cases) EXPECT_EQ(envelope(outcome), expected);
}

TEST(AnswerMessage, RefusesAnythingButTheEnvelopeWithoutRunningIt) {
  int calls = 0;
  Dispatch counting = [&](std::string_view, const nlohmann::json&) {
    ++calls;
    return commands::Reply(std::string("{}"));
  };
  const std::string refused = envelope(malformed());
  for (const char* message : {"", "not json", "[]", "\"read_template\"", "{\"args\":{}}",
                              "{\"command\":5,\"args\":{}}", "{\"command\":\"read_template\"}",
                              "{\"command\":\"read_template\",\"args\":null}",
                              "{\"command\":\"read_template\",\"args\":[\"x\"]}", "{\"command\":\"x\",\"args\":{}} tail"})
    EXPECT_EQ(answer_message(message, counting), refused) << message;
  EXPECT_EQ(calls, 0);
}

TEST(AnswerMessage, HandsNameAndArgumentsToTheDispatcher) {
  std::string seen_name;
  nlohmann::json seen_args;
  Dispatch recording = [&](std::string_view name, const nlohmann::json& args) {
    seen_name = name;
    seen_args = args;
    return commands::Reply(std::string(R"({"path":"out.txt"})"));
  };
  EXPECT_EQ(answer_message(R"({"command":"write_text_file","args":{"path":"out.txt","content":"x\u00e9"},"id":7})",
                           recording),
            R"({"ok":true,"result":{"path":"out.txt"}})");
  EXPECT_EQ(seen_name, "write_text_file");
  EXPECT_EQ(seen_args, (nlohmann::json{{"path", "out.txt"}, {"content", "x\xC3\xA9"}}));
}

TEST(AnswerMessage, TheRealDispatcherFailuresArriveAsText) {
  ots::AppContext ctx;
  ctx.resource_folder = [] { return std::optional<std::filesystem::path>(); };
  Dispatch real = [&](std::string_view name, const nlohmann::json& args) {
    return commands::dispatch(name, args, ctx);
  };
  EXPECT_EQ(answer_message(R"({"command":"Read_Template","args":{}})", real),
            R"({"ok":false,"error":"Command Read_Template not found","code":"invalid"})");
  EXPECT_EQ(answer_message(R"({"command":"read_template","args":{"otsRoot":"__bundled__"}})", real),
            R"({"ok":false,"error":"invalid args `templatePath` for command `read_template`: )"
            R"(command read_template missing required key templatePath","code":"invalid"})");
}

}  // namespace
}  // namespace velltax::shell
