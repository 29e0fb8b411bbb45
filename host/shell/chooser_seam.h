#pragma once
// The GTK-free parts of choose_path: the chooser's purposes, where it starts, and the test seam
// that answers in place of a person.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velltax::shell {

enum class ChooserPurpose { open, save, folder };

// "open", "save" or "folder"; nothing for any other text.
std::optional<ChooserPurpose> chooser_purpose(std::string_view text);

// The failure text for a purpose that is none of the three.
std::string unknown_purpose_text(std::string_view text);

struct ChooserStart {
  std::filesystem::path folder;  // absolute; the chooser opens here
  std::string name;              // for "save": the file name to fill in; otherwise empty
};

// Where the chooser starts for `start_path` (home already expanded): the path itself when it is a
// folder, else the folder it lies in, or the nearest folder above that exists; `home` for an
// empty path or when nothing exists. A relative path is taken from `cwd`.
ChooserStart chooser_start(ChooserPurpose purpose, std::string_view start_path, const std::filesystem::path& cwd,
                           const std::filesystem::path& home);

// The test seam: appends "{purpose}\t{startPath}\n" to "{seam_file}.asked" and answers with the
// seam file's content without its trailing line feed, or nothing when that is empty. A content
// holding NUL characters answers with its part before the first one and keeps the rest for the
// next question.
base::Result<std::optional<std::string>> answer_from_seam(const std::filesystem::path& seam_file,
                                                         std::string_view purpose, std::string_view start_path);

}  // namespace velltax::shell
