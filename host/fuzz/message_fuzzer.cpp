// A page message, as any bytes, through the request reader, the dispatcher and the reply envelope.
// Every reply must be one JSON object with a flag "ok". Commands run for real, inside a throw-away
// folder: a message whose texts name anything outside it (an absolute path, "~", "..") is answered
// without running, and so is the search of the whole disk's usual places.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/dispatcher.h"
#include "shell/channel.h"

namespace {

bool stays_inside(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    return !(s.starts_with('/') || s.starts_with('~') || s.find("..") != std::string::npos);
  }
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (!stays_inside(item)) return false;
    }
  }
  return true;
}

velltax::ots::AppContext context{[] { return std::optional<std::filesystem::path>(); }, "/nonexistent/velltax/host"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/velltax-fuzz-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"}) ::setenv(name, folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view message(reinterpret_cast<const char*>(data), size);
  std::string reply = velltax::shell::answer_message(message, [](std::string_view name, nlohmann::json&& args) {
    using velltax::base::Failure;
    if (name == "find_ots_folders" || !stays_inside(args)) return velltax::commands::Reply(Failure{"not run"});
    return velltax::commands::dispatch(name, std::move(args), context);
  });
  auto parsed = nlohmann::json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean()) {
    std::fprintf(stderr, "reply is not an envelope: %s\n", reply.c_str());
    std::abort();
  }
  return 0;
}
