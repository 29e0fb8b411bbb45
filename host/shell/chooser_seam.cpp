/*
 * Turns a purpose word into its enum value, works out which existing folder and file name a
 * chooser begins with, and can answer a question from a file instead of a dialog. The first two
 * parts keep no state. The file-based answer does: it logs each question beside the seam file and
 * may rewrite that file, so the order of questions matters.
 */
#include "shell/chooser_seam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd.h"
#include "base/text.h"
#include "base/text_file.h"

namespace velltax::shell {

namespace {

bool is_folder(const std::filesystem::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<ChooserPurpose> chooser_purpose(std::string_view text) {
  if (text == "open") return ChooserPurpose::open;
  if (text == "save") return ChooserPurpose::save;
  if (text == "folder") return ChooserPurpose::folder;
  return std::nullopt;
}

std::string unknown_purpose_text(std::string_view text) {
  return "The chooser's purpose must be open, save or folder, not " + std::string(text) + ".";
}

ChooserStart chooser_start(ChooserPurpose purpose, std::string_view start_path, const std::filesystem::path& cwd,
                           const std::filesystem::path& home) {
  ChooserStart start;
  std::string text(start_path);
  if (text.empty() || text.find('\0') != std::string::npos) {
    start.folder = home;
    return start;
  }
  std::filesystem::path p = text;
  if (p.is_relative()) p = cwd / p;
  // Purely textual: with cwd /home/u, "../b.pdf" becomes /home/b.pdf without the disk being
  // consulted or links resolved.
  p = p.lexically_normal();
  if (is_folder(p)) {
    start.folder = p;
    return start;
  }
  // A path ending in "/" names a folder only; otherwise its last part is the file's name.
  if (purpose == ChooserPurpose::save && p.has_filename()) start.name = p.filename().native();
  std::filesystem::path folder = p.has_filename() ? p.parent_path() : p;
  // If only /a exists, /a/b/c/x.pdf climbs from /a/b/c through /a/b to /a, while a save keeps the
  // name x.pdf. The root is its own parent, so the break is what ends the loop there.
  while (!folder.empty() && !is_folder(folder)) {
    std::filesystem::path up = folder.parent_path();
    if (up == folder) break;
    folder = up;
  }
  start.folder = is_folder(folder) ? folder : home;
  return start;
}

base::Result<std::optional<std::string>> answer_from_seam(const std::filesystem::path& seam_file,
                                                         std::string_view purpose, std::string_view start_path) {
  std::filesystem::path asked = seam_file.native() + ".asked";
  base::Fd fd(::open(asked.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd.get() < 0) return base::os_failure("Could not write file " + base::display_path(asked) + ": ", errno);
  std::string line = std::string(purpose) + "\t" + std::string(start_path) + "\n";
  ssize_t n = ::write(fd.get(), line.data(), line.size());
  // Kept now because closing the file may change errno. A short write sets no errno, hence EIO
  // below.
  int e = errno;
  fd.close();
  if (n != static_cast<ssize_t>(line.size())) {
    return base::os_failure("Could not write file " + base::display_path(asked) + ": ", n < 0 ? e : EIO);
  }
  std::string shown = base::display_path(seam_file);
  auto text = base::read_text(seam_file, {"Could not read file ", shown});
  if (!text) return text.failure();
  std::string answer = std::move(text.value());
  // Answers for questions asked one right after another, which a test cannot answer in turn:
  // the first goes now, the rest stay for the questions after it.
  if (auto end = answer.find('\0'); end != std::string::npos) {
    // A file holding "a", NUL, "b" answers "a" and keeps "b". An answer without a NUL leaves the
    // file untouched, so the last one serves every later question too.
    auto kept = base::write_text(seam_file, std::string_view(answer).substr(end + 1), {"Could not write file ", shown});
    if (!kept) return kept.failure();
    answer.resize(end);
  }
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  // An empty answer is a success holding no path, distinct from the failures above.
  if (answer.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(answer));
}

}  // namespace velltax::shell
