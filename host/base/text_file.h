#pragma once
// Whole-file text reads and saves of regular files, with the failure texts the commands give.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace velltax::base {

// The most a read takes in: a larger file (or a device that never ends) is refused.
inline constexpr size_t kMaxTextBytes = size_t{256} << 20;

// How a path's failures are told. A system error gives "{stem}{shown}: {reason}"; an existing
// path that is not a regular file (nor a link to one) gives "{shown} is not a regular file.";
// a file over kMaxTextBytes gives "{shown} is larger than 256 MiB.".
struct FileQuote {
  std::string_view stem;   // "Could not read file "
  std::string_view shown;  // the path as the user gave it, or its display form
  Failure system(int error_number) const;
  Failure not_utf8() const;
  Failure not_regular() const;
  Failure too_large() const;
  Failure too_large(uint64_t size, size_t limit) const;
};

// Links at the end of a path are followed by reads and saves alike under one rule, the kernel's
// fs.protected_symlinks rule whatever that setting is: a link in a sticky folder that everyone may
// write to (such as /tmp) is followed only when it belongs to this user or to the folder's owner;
// otherwise the path fails with "Permission denied (os error 13)".

// What became of a save found cut short in the middle (see write_text).
enum class CutSave {
  none,       // there was none, or it is not this user's to finish
  completed,  // the file now holds the content that save was writing
  set_aside,  // that save's journal could not be trusted for the file as it is now (the file was
              // changed, replaced or removed since, or the journal is damaged or not only our own):
              // the file stays as it is and the journal is kept under another name
};

// Finishes a save of the file at `path` (links followed as a read follows them) that was cut short
// in the middle, and tells what it did; where the journal was set aside, `kept` (when given) takes
// the path it is kept at. Reads and saves of the name do the same unasked; this is for telling the
// user.
CutSave finish_cut_save(const std::filesystem::path& path, std::filesystem::path* kept = nullptr);

// The file's whole content when it is a regular file (or a folder's system refusal), at most
// `max_bytes` (at most kMaxTextBytes) long and valid UTF-8; a longer file gives too_large (with
// `max_bytes` given, "{shown} is {size}, more than the {max_bytes} this file may be."). Refuses other kinds of file before reading, so a pipe or a
// device never blocks or floods the read. A save of the file cut short in the middle (see
// write_text) is completed first.
Result<std::string> read_text(const std::filesystem::path& path, const FileQuote& quote,
                              size_t max_bytes = kMaxTextBytes);

// The same for the file `name` in the open folder `folder`: what is read is in the folder that
// descriptor holds, whatever has since been put at the folder's path.
Result<std::string> read_text_at(int folder, const std::string& name, const FileQuote& quote);

// Saves `content` as the whole file at `path`.
//
// Only the content changes: the file keeps its owner, group, mode, extended attributes (ACLs
// among them) and hard links, and a link is written through to its target (never, though, to make
// a new file in a folder of another user). A complete copy is put in place by a rename, from an
// unnamed temporary file linked in only when complete, so a failed or killed save leaves the old
// content and no temporary file. Where a rename cannot keep the file as it was (another owner, a
// second hard link, a folder that refuses new files or the rename), the file is written in place
// and flushed, exactly as a plain write would; first, where the folder takes new files, a
// complete copy of the new content is flushed beside it under a hidden journal name, so that a
// save cut short in the middle is completed by the next read or save of that name. A path that
// exists but is not a regular file is refused before it is opened.
Result<void> write_text(const std::filesystem::path& path, std::string_view content, const FileQuote& quote);

// A file for create_text_files: its plain name (no folder in it) and its text.
struct NewTextFile {
  std::string name;
  std::string content;
};

// Makes every one of `files` as a new file in the folder at `folder` (`shown` as the user knows
// it), all or none, each only where nothing at all has its name: a file, a folder or a link, even
// one to nowhere. Each is written and flushed unnamed first, then given its name in the folder as
// opened at the start by a link that never replaces; when a name is taken or cannot be made, the
// files already named are removed again. Links to the folder itself follow the link rule above.
// A taken name fails as "{name} is already in {shown}." (exists); any other failure is the
// system's, for "{shown}/{name}".
Result<void> create_text_files(const std::filesystem::path& folder, const std::vector<NewTextFile>& files,
                               std::string_view shown);

}  // namespace velltax::base
