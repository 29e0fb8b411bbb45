// Large files: read_text_file and write_text_file through the command channel's steps (the
// page's message read, the dispatcher, the reply's JSON and envelope), against a plain read and
// write of the same bytes.
//
//   velltax-bench-large-files generate <path> <bytes>     a template-like UTF-8 text
//   velltax-bench-large-files measure <way> <path> <target>
//       way: velltax-read, plain-read, velltax-write, plain-write, plain-write-fsync, and for the
//       notes read-text (the host's file read with its UTF-8 check, without the JSON) and
//       plain-read-huge (a plain read into room in huge pages, as the host reserves it)
//
// One measurement per process, so that the peak resident memory belongs to that one way alone.
// Prints one JSON line: the time in milliseconds (for the dispatcher's ways also the part spent
// reading the request's JSON), the resident memory at the start and at the peak in KiB, and the
// size in bytes of what was read or written.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "base/large_buffer.h"
#include "base/text_file.h"
#include "bench_util.h"
#include "commands/dispatcher.h"
#include "commands/json_text.h"
#include "commands/request.h"
#include "shell/channel.h"

using velltax::bench::now_ms;

namespace {

[[noreturn]] void die(const std::string& why) {
  std::cerr << why << "\n";
  std::exit(1);
}

int generate(const std::string& path, size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  text += "Title:  Large return 2025\n\n";
  for (size_t i = 0; text.size() < bytes; ++i) {
    if (i % 40 == 0) text += "{ --- Section " + std::to_string(i / 40) + " --- }\n";
    // Mostly ASCII, as templates are, with a few letters beyond it for the UTF-8 check.
    text += "L" + std::to_string(i) + "  " + std::to_string(i * 7 % 100000) + ".00  ;  { Amount of line " +
            std::to_string(i) + (i % 50 == 0 ? ", Zürich résumé }\n" : " }\n");
  }
  text.resize(bytes);
  // Cut at a line end so that the text stays valid UTF-8 whatever the size.
  size_t last = text.rfind('\n');
  text.resize(last + 1);
  while (text.size() < bytes) text += ' ';
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot write " + path);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) die("cannot write " + path);
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  return 0;
}

void write_plain(const std::string& path, const std::string& content, bool sync) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot write " + path);
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) die("cannot write " + path);
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (sync) ::fsync(fd);
  ::close(fd);
}

// One message through the channel's own steps (those of shell::answer_message, timed apart):
// reading the message, the command, the reply's envelope. Fails unless the command succeeded.
std::string through_channel(std::string_view message, const velltax::ots::AppContext& ctx, double& parse_ms) {
  double t0 = now_ms();
  auto request = velltax::commands::read_request(message);
  parse_ms = now_ms() - t0;
  if (!request) die("the message was refused");
  auto reply = velltax::commands::dispatch(request->command, std::move(request->args), ctx);
  if (!reply) die(reply.error());
  return velltax::shell::envelope(std::move(reply));
}

// The message as the page sends it: {"command": <name>, "args": <object>}, written into one
// string so that making it holds no more than the content and the message.
std::string message(std::string_view command, std::string_view path, const std::string* content) {
  using velltax::commands::append_json_text;
  std::string text;
  text.reserve(64 + velltax::commands::json_text_room(path) + (content ? velltax::commands::json_text_room(*content) : 0));
  text += "{\"command\":";
  append_json_text(text, command);
  text += ",\"args\":{\"path\":";
  append_json_text(text, path);
  if (content) {
    text += ",\"content\":";
    append_json_text(text, *content);
  }
  text += "}}";
  return text;
}

int measure(const std::string& way, const std::string& path, const std::string& target) {
  long start_kib = velltax::bench::resident_kib();
  velltax::ots::AppContext ctx;
  size_t bytes = 0;
  double ms = 0;
  double parse_ms = 0;

  if (way == "velltax-read") {
    std::string request = message("read_text_file", path, nullptr);
    double t0 = now_ms();
    std::string reply = through_channel(request, ctx, parse_ms);
    ms = now_ms() - t0;
    bytes = reply.size();
  } else if (way == "read-text") {
    double t0 = now_ms();
    auto text = velltax::base::read_text(path, {"Could not read file ", path.c_str()});
    ms = now_ms() - t0;
    if (!text) die(text.error());
    bytes = text.value().size();
  } else if (way == "plain-read-huge") {
    double t0 = now_ms();
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("cannot read " + path);
    velltax::base::reserve_large(text, static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
    ::lseek(fd, 0, SEEK_SET);
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    ms = now_ms() - t0;
    bytes = text.size();
  } else if (way == "plain-read") {
    double t0 = now_ms();
    auto text = velltax::bench::read_whole(path);
    ms = now_ms() - t0;
    if (!text) die("cannot read " + path);
    bytes = text->size();
  } else if (way == "velltax-write") {
    std::string request;
    {
      auto content = velltax::bench::read_whole(path);
      if (!content) die("cannot read " + path);
      request = message("write_text_file", target, &*content);
    }
    // Only the message is held now, as when it has just arrived from the page.
    double t0 = now_ms();
    std::string reply = through_channel(request, ctx, parse_ms);
    ms = now_ms() - t0;
    bytes = request.size();
  } else if (way == "plain-write" || way == "plain-write-fsync") {
    auto content = velltax::bench::read_whole(path);
    if (!content) die("cannot read " + path);
    double t0 = now_ms();
    write_plain(target, *content, way == "plain-write-fsync");
    ms = now_ms() - t0;
    bytes = content->size();
  } else {
    die("unknown way " + way);
  }
  nlohmann::json result = {{"way", way},
                           {"ms", ms},
                           {"parse_ms", parse_ms},
                           {"start_kib", start_kib},
                           {"peak_kib", velltax::bench::peak_resident_kib()},
                           {"bytes", bytes}};
  std::cout << result.dump() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2], std::stoull(argv[3]));
  if (argc == 5 && std::strcmp(argv[1], "measure") == 0) return measure(argv[2], argv[3], argv[4]);
  std::cerr << "usage: velltax-bench-large-files generate <path> <bytes> | measure <way> <path> <target>\n";
  return 2;
}
