#pragma once
// The private folder where a return that has no file of its own is computed.
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"

namespace velltax::ots {

// $XDG_RUNTIME_DIR/velltax when that variable holds an absolute path; otherwise
// "velltax-{uid}" under $TMPDIR when it is set and not empty, else under "/tmp".
std::filesystem::path scratch_folder_path();

// The scratch folder, open and checked: a folder (not a link) of this user, shut to everyone else.
class ScratchFolder {
 public:
  ScratchFolder(std::filesystem::path path, base::Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.get(); }

  // Writes `content` as the whole file `name` in the folder, mode 0600, never through a link: a
  // plain write, not a durable save. A failure tells the system's reason alone.
  base::Result<void> write_file(const std::string& name, std::string_view content) const;

 private:
  std::filesystem::path path_;
  base::Fd fd_;
};

// Opens the scratch folder, making it (mode 0700, with any missing parents) when it is missing.
// When what is at that name cannot be used (a link, a file, a folder of another user or one open
// to others: "Work folder {W} is a link; Velltax does not use it." and the like), the process
// makes a fresh private folder beside it instead ("{name}-XXXXXX", mode 0700), says so once on
// standard error, and keeps to it. Fails only with "Could not create work directory {W}: {reason}".
base::Result<ScratchFolder> open_scratch_folder();

// Clears what earlier starts left: in the scratch folder, its files last changed before `started`
// (only while no other instance's run holds its lock); the private folders of processes that have
// ended; and the partial PDFs of fills that ended with their process.
void remove_stale_scratch_files(std::time_t started);

// Records a PDF fill in progress, so that its partial PDF (named "….filling.pdf") is removed at
// the next start when the program ends before the fill does. The record is held by a lock for
// its life and removed at its end; it does nothing where the scratch folder cannot be had.
class FillRecord {
 public:
  explicit FillRecord(const std::filesystem::path& partial_pdf);
  FillRecord(const FillRecord&) = delete;
  FillRecord& operator=(const FillRecord&) = delete;
  ~FillRecord();

 private:
  base::Fd fd_;      // the record, locked while the fill lasts
  base::Fd folder_;  // the folder it was made in, for its removal
  std::string name_;
};

// How the name of a fill's partial PDF ends.
inline constexpr std::string_view kPartialPdfEnding = ".filling.pdf";

// The lock file in the scratch folder that keeps two instances' runs apart.
inline constexpr const char* kScratchLockName = ".velltax-run.lock";

}  // namespace velltax::ots
