#include "commands/return_folder_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/folder_names.h"
#include "base/fd.h"
#include "base/home_path.h"
#include "base/text.h"
#include "commands/arguments.h"
#include "commands/reply.h"
#include "ots/solver.h"

namespace velltax::commands {

namespace {

// A title line is short; a file is never read further than this to find it.
constexpr size_t kFirstLineRoom = 4096;

struct FolderEntry {
  std::string name;
  std::string first_line;
  int64_t modified = 0;
  std::optional<int64_t> output_modified;
};

int64_t milliseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000; }

// The modification time of a regular file of the folder (links followed); nullopt for anything else.
std::optional<int64_t> regular_file_time(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return milliseconds(st.st_mtim);
}

// The file's first line, read only from a plain file of the folder itself: not through a link (a
// "x.txt" leading to /proc/kmsg or a device would be read, or drained), not from a pipe or device
// put there since the look, and never blocking. Anything else has none.
std::string first_line_of(int dir, const std::string& name) {
  base::Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  if (fd.get() < 0) return "";
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  std::string bytes(kFirstLineRoom, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (bytes.find('\n') < got) break;
  }
  bytes.resize(std::min(got, bytes.find('\n')));
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return base::utf8_lossy(bytes);
}

}  // namespace

Reply list_return_folder(nlohmann::json& args, const ots::AppContext&) {
  ArgumentReader in("list_return_folder", args);
  std::string folder = in.take("folder");
  if (in.failure()) return *in.failure();

  std::string path = base::expand_home(folder);
  auto cannot = [&](int error) -> Reply { return base::os_failure("Could not list folder " + folder + ": ", error); };
  if (path.find('\0') != std::string::npos) return cannot(EINVAL);
  base::Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return cannot(errno);
  // Names first, which costs little; only the first kMaxListedFiles by name are looked at and read.
  std::vector<std::string> names;
  auto listed = base::for_each_name(dir.get(), [&](const char* entry) {
    std::string name = entry;
    // A name that is not UTF-8 could not come back from the page as the same name.
    if (!name.ends_with(".txt") || !base::is_valid_utf8(name)) return;
    names.push_back(std::move(name));
  });
  if (!listed) return base::with_stem("Could not list folder " + folder + ": ", listed.failure());
  std::sort(names.begin(), names.end());
  size_t left_out = names.size() > kMaxListedFiles ? names.size() - kMaxListedFiles : 0;
  names.resize(names.size() - left_out);
  std::vector<FolderEntry> entries;
  for (auto& name : names) {
    auto modified = regular_file_time(dir.get(), name);
    if (!modified) continue;
    std::string first_line = first_line_of(dir.get(), name);
    auto output_modified = regular_file_time(dir.get(), ots::output_file_name(name));
    entries.push_back({std::move(name), std::move(first_line), *modified, output_modified});
  }

  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const auto& e : entries) {
    nlohmann::ordered_json file;
    file["name"] = e.name;
    file["first_line"] = e.first_line;
    file["modified"] = e.modified;
    file["output_modified"] = e.output_modified ? nlohmann::ordered_json(*e.output_modified) : nlohmann::ordered_json();
    files.push_back(std::move(file));
  }
  nlohmann::ordered_json record;
  record["files"] = std::move(files);
  // Only when the folder holds more than the listing takes.
  if (left_out > 0) record["left_out"] = left_out;
  return succeeded(record);
}

}  // namespace velltax::commands
