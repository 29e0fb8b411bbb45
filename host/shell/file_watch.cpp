#include "shell/file_watch.h"

#include "base/file_stamp.h"
#include "base/home_path.h"
#include "commands/arguments.h"
#include "commands/reply.h"

namespace velltax::shell {

namespace {

void on_file_changed(Shell& shell) {
  if (!shell.web_view) return;
  // The page looks at the file's version itself; this only keeps Velltax's own saves quiet.
  if (shell.own_writes.is_own(shell.watched_path, base::file_stamp(base::expand_home(shell.watched_path)))) return;
  static constexpr const char* tell = "window.dispatchEvent(new Event(\"velltax-file-changed\"));";
  webkit_web_view_evaluate_javascript(shell.web_view, tell, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

commands::Reply watch_file(Shell& shell, nlohmann::json& args) {
  commands::ArgumentReader in("watch_file", args);
  std::string path = in.take("path");
  if (in.failure()) return *in.failure();
  if (!shell.file_monitor) shell.file_monitor = std::make_unique<FileMonitor>([&shell] { on_file_changed(shell); });
  std::filesystem::path file = path.empty() ? std::filesystem::path() : std::filesystem::path(base::expand_home(path));
  bool watching = shell.file_monitor->watch(file);
  shell.watched_path = watching ? path : std::string();
  return std::string(watching ? "{\"watching\":true}" : "{\"watching\":false}");
}

}  // namespace velltax::shell
