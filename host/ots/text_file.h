#pragma once
// Whole-file text reads and writes. Failures carry only the system's reason; callers add their stem.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ots/result.h"

namespace velltax::ots {

// The file's whole content when it is valid UTF-8; otherwise the reason it could not be read.
Result<std::string> read_text(const std::filesystem::path& path);

// Makes the file at `path` hold exactly `content`. Nothing on success, otherwise the reason.
//
// An existing regular file is replaced atomically: a temporary file in the same folder gets the
// content, is flushed to disk and given the old permission bits, then renamed over the target, so a
// failed save never destroys the previous content and leaves no temporary file. A symbolic link is
// written through to its target and stays a link. Where the folder refuses a new file but the file
// itself is writable, the file is written in place instead.
std::optional<std::string> write_text(const std::filesystem::path& path, std::string_view content);

// Makes the file at `path` hold exactly `content` by a plain create-or-truncate and write, with
// no flush to disk and no replacing. For scratch files rewritten on every use (the solver's
// input), where a save's durability would only cost time. Nothing on success, otherwise the reason.
std::optional<std::string> overwrite_text(const std::filesystem::path& path, std::string_view content);

}  // namespace velltax::ots
