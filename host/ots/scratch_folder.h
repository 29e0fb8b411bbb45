#pragma once
// The private folder where a return that has no file of its own is computed.
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"

namespace velltax::ots {

// $XDG_RUNTIME_DIR/velltax when that variable holds an absolute path; otherwise
// "velltax-{uid}" under $TMPDIR when it is set and not empty, else under "/tmp".
std::filesystem::path scratch_folder_path();

// The scratch folder, open and checked: a folder (not a link) of this user, shut to everyone else.
class ScratchFolder {
 public:
  ScratchFolder(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }

  // Creates or empties the file `name` in the folder, mode 0600, never through a link.
  // The open file, or minus the error number.
  int create_file(const std::string& name) const;

 private:
  std::filesystem::path path_;
  int fd_;
};

// Opens the scratch folder, making it (mode 0700, with any missing parents) when it is missing.
// Fails with "Could not create work directory {W}: {reason}" or, for a folder that is there but
// unsafe, "Work folder {W} is a link; Velltax does not use it.", "... is not a folder; ...",
// "... belongs to another user; ..." or "... is open to other users; ...".
base::Result<ScratchFolder> open_scratch_folder();

// Removes the inputs and outputs that earlier starts left in the scratch folder: its files last
// changed before `started`. Does nothing when the folder is missing or unsafe.
void remove_stale_scratch_files(std::time_t started);

// The lock file in the scratch folder that keeps two instances' runs apart.
inline constexpr const char* kScratchLockName = ".velltax-run.lock";

}  // namespace velltax::ots
