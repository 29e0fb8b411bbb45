#pragma once
// Noticing at once that the open file changed on disk: a GIO file monitor on one path, its events
// delivered on the main context of the thread that set it up. GLib only, no GTK.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

typedef struct _GFileMonitor GFileMonitor;

namespace velltax::shell {

class FileMonitor {
 public:
  // `on_change` runs on that main context for each change of the file watched: its content, its
  // replacement by another file (a rename over it), its removal or its creation.
  explicit FileMonitor(std::function<void()> on_change);
  ~FileMonitor();
  FileMonitor(const FileMonitor&) = delete;
  FileMonitor& operator=(const FileMonitor&) = delete;

  // Watches the file at `path` (a link at its end is followed: the file it leads to is watched) in
  // place of the one before; an empty path watches none. False when the system cannot watch that
  // file: then nothing is watched.
  bool watch(const std::filesystem::path& path);

 private:
  static void on_event(GFileMonitor*, void*, void*, int event, void* self);
  std::function<void()> on_change_;
  GFileMonitor* monitor_ = nullptr;
};

// The files Velltax itself is writing or last wrote, so that its own saves are not taken for
// another program's change. Safe to use from several threads: saves run off the window's thread.
class OwnWrites {
 public:
  // A command is about to write the file at `path` (as the page named it).
  void begin(const std::string& path);
  // It is done; `stamp` is the file's stamp as the write left it (nothing when there is no file).
  void end(const std::string& path, std::optional<std::string> stamp);
  // Whether a change seen at `path` whose file now has `stamp` is Velltax's own: a write of it
  // goes on, or the file is still as Velltax's last write left it.
  bool is_own(const std::string& path, const std::optional<std::string>& stamp) const;

 private:
  struct Entry {
    int writing = 0;
    std::optional<std::string> stamp;
    bool wrote = false;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> files_;
};

}  // namespace velltax::shell
