// A solver's output, as any bytes, through the host's reading (the output file's UTF-8 check, the
// console streams' replacement of stray bytes) to the reply record that carries it. The reply must
// be JSON that gives back exactly the text read.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/text.h"
#include "base/text_file.h"
#include "commands/json_text.h"
#include "ots/console_capture.h"
#include "shell/channel.h"

namespace {

std::string output_file;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "does not hold: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/velltax-fuzz-XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  output_file = std::string(folder) + "/return_out.txt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(output_file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "the output file is written");
  }
  auto text = velltax::base::read_text(output_file, {"Could not read ", output_file});
  bool valid = velltax::base::is_valid_utf8(bytes);
  check(text.ok() == valid, "an output file is read exactly when it is UTF-8");
  if (!valid) {
    check(text.error() == "Could not read " + output_file + ": " + std::string(velltax::base::kNotUtf8Reason),
          "the reason for bytes that are not UTF-8");
  }
  // The console streams go through the bounded capture, kept small here so that its two ends and
  // the line between them are reached.
  velltax::ots::ConsoleCapture capture(64);
  capture.append(bytes.substr(0, bytes.size() / 2));
  capture.append(bytes.substr(bytes.size() / 2));
  std::string kept = capture.text();
  check(bytes.size() > 128 || kept == bytes, "a short stream is kept whole");
  std::string console = velltax::base::utf8_lossy(kept);
  check(velltax::base::is_valid_utf8(console), "console text is UTF-8 after replacement");
  if (bytes.size() > 128) {
    check(kept == std::string(bytes.substr(0, 64)) + "\n[" + std::to_string(bytes.size() - 128) + " bytes left out]\n" +
                      std::string(bytes.substr(bytes.size() - 64)),
          "a long stream keeps its two ends and says how much lies between");
  }
  if (velltax::base::is_valid_utf8(kept)) check(console == kept, "UTF-8 console text is kept as it is");

  std::optional<std::string> output_text;
  if (text) output_text = text.value();
  velltax::commands::JsonRecord record;
  record.optional_integer("status_code", 0)
      .text("stdout", console)
      .text("stderr", console)
      .optional_text("output_path", output_file)
      .optional_text("output_text", output_text);
  std::string reply = velltax::shell::envelope(record.take());
  auto parsed = nlohmann::json::parse(reply, nullptr, false);
  check(!parsed.is_discarded(), "the reply is JSON");
  const auto& result = parsed["result"];
  check(result["stdout"] == console && result["stderr"] == console, "the console text comes back whole");
  check(output_text ? result["output_text"] == *output_text : result["output_text"].is_null(),
        "the output text comes back whole");
  return 0;
}
