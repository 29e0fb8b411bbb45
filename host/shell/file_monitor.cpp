#include "shell/file_monitor.h"

#include <gio/gio.h>

namespace velltax::shell {

FileMonitor::FileMonitor(std::function<void()> on_change) : on_change_(std::move(on_change)) {}

FileMonitor::~FileMonitor() { watch({}); }

void FileMonitor::on_event(GFileMonitor*, void*, void*, int event, void* self) {
  switch (static_cast<GFileMonitorEvent>(event)) {
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_PRE_UNMOUNT:
    case G_FILE_MONITOR_EVENT_UNMOUNTED:
      // Said after a change already told, or about the mount rather than the file.
      return;
    default:
      static_cast<FileMonitor*>(self)->on_change_();
  }
}

bool FileMonitor::watch(const std::filesystem::path& path) {
  if (monitor_) {
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_file_monitor_cancel(monitor_);
    g_object_unref(monitor_);
    monitor_ = nullptr;
  }
  if (path.empty()) return true;
  // The monitor watches a name in its folder: a link's own name would hide changes of its target.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (ec || target.empty()) target = path;
  GFile* file = g_file_new_for_path(target.c_str());
  // Moves are told as such, so a rename over the file reads as one change rather than two.
  monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (!monitor_) return false;
  g_signal_connect(monitor_, "changed", G_CALLBACK(on_event), this);
  return true;
}

void OwnWrites::begin(const std::string& path) {
  std::lock_guard lock(mutex_);
  files_[path].writing++;
}

void OwnWrites::end(const std::string& path, std::optional<std::string> stamp) {
  std::lock_guard lock(mutex_);
  Entry& e = files_[path];
  if (e.writing > 0) e.writing--;
  e.stamp = std::move(stamp);
  e.wrote = true;
}

bool OwnWrites::is_own(const std::string& path, const std::optional<std::string>& stamp) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(path);
  if (it == files_.end()) return false;
  return it->second.writing > 0 || (it->second.wrote && it->second.stamp == stamp);
}

}  // namespace velltax::shell
