#include "ots/pdf_filler.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "base/fd.h"

#include "base/file_kind.h"
#include "base/home_path.h"
#include "base/text.h"
#include "ots/ots_root.h"
#include "ots/program_run.h"
#include "ots/scratch_folder.h"
#include "ots/solver.h"

namespace velltax::ots {

using base::ErrorKind;
using base::Failure;
using base::Result;
using base::display_path;
using base::expand_home;
using base::names_regular_file;
using base::os_failure;
using base::os_reason;
using base::utf8_lossy;

namespace {

constexpr std::string_view kStopped = "PDF filler was stopped.";

// The program starts in the output's folder: a path relative to the host's folder must not
// change meaning on the way.
std::filesystem::path absolute_path(const std::filesystem::path& p) {
  std::error_code ec;
  auto a = std::filesystem::absolute(p, ec);
  return ec ? p : a;
}

std::string_view first_line_of(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos) return line.substr(start);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

// The filler writes beside the PDF under a hidden name of its own, made for this fill alone
// (exclusively, with a random part nobody can guess beforehand); only a complete fill replaces
// the PDF, so a stopped or failed one never leaves half a form where an earlier good one was.
// Named "….filling.pdf", which the next start looks for when a fill ended with the program.
struct PartialPdf {
  int folder = -1;
  std::string name;  // empty once renamed into place, or when none could be made
  ~PartialPdf() {
    if (!name.empty()) ::unlinkat(folder, name.c_str(), 0);
  }
};

std::string random_hex(size_t digits) {
  static const char kHex[] = "0123456789abcdef";
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof bytes) {
    std::random_device rd;
    for (auto& b : bytes) b = static_cast<unsigned char>(rd());
  }
  std::string hex;
  for (size_t i = 0; i < digits && i / 2 < sizeof bytes; ++i) hex += kHex[(bytes[i / 2] >> (i % 2 ? 0 : 4)) & 0xf];
  return hex;
}

Result<void> make_partial(int folder, const std::filesystem::path& pdf, PartialPdf& partial) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string name = "." + pdf.stem().native() + "-" + random_hex(12) + std::string(kPartialPdfEnding);
    if (name.size() > NAME_MAX) name = ".velltax-" + random_hex(12) + std::string(kPartialPdfEnding);
    base::Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      partial.folder = folder;
      partial.name = name;
      return {};
    }
    if (errno != EEXIST) return os_failure("", errno);
  }
  return os_failure("", EEXIST);
}

// The file a link at the PDF's path leads to (through every link on the way), so that the filled
// PDF replaces that file and the link stays, as saves keep links. Refused as the kernel's link
// protection refuses it: a link in a sticky folder others may write to, owned neither by the user
// nor by the folder's owner; and a link that leads to no file in a folder the user does not own
// (the PDF would be created in someone else's folder).
Result<std::filesystem::path> through_links(std::filesystem::path pdf, const std::string& shown) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(pdf.c_str(), &st) != 0) {
      if (errno != ENOENT) return os_failure("Could not put the PDF in place at " + shown + ": ", errno);
      if (hops == 0) return pdf;
      struct stat folder;
      if (::stat(pdf.parent_path().c_str(), &folder) == 0 && folder.st_uid != ::geteuid())
        return os_failure("Could not put the PDF in place at " + shown + ": ", EACCES);
      return pdf;
    }
    if (!S_ISLNK(st.st_mode)) return pdf;
    struct stat folder;
    if (::stat(pdf.parent_path().c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
        st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
      return os_failure("Could not put the PDF in place at " + shown + ": ", EACCES);
    std::error_code ec;
    std::filesystem::path to = std::filesystem::read_symlink(pdf, ec);
    if (ec) return Failure{"Could not put the PDF in place at " + shown + ": " + ec.message()};
    pdf = to.is_absolute() ? to : pdf.parent_path() / to;
  }
  return os_failure("Could not put the PDF in place at " + shown + ": ", ELOOP);
}

}  // namespace

std::string first_output_line(std::string_view err, std::string_view out) {
  std::string_view line = first_line_of(err);
  if (line.empty()) line = first_line_of(out);
  return utf8_lossy(line);
}

Result<PdfFill> fill_pdf_forms(const std::filesystem::path& root, std::string_view form_data_name,
                               std::string_view output_path, bool whole_dollars, RunControl* runs,
                               const RunLimits& limits) {
  if (form_data_name.empty()) return Failure{"PDF form data name is required.", ErrorKind::invalid};
  if (form_data_name.find('/') != std::string_view::npos || form_data_name.find('\0') != std::string_view::npos) {
    return Failure{"PDF form data name must be a plain name, without folder separators.", ErrorKind::invalid};
  }

  auto filler = safe_join(root, "bin/universal_pdf_file_modifier");
  if (!filler) return filler.failure();
  if (!names_regular_file(filler.value())) {
    return Failure{"PDF filler does not exist: " + display_path(filler.value()), ErrorKind::not_found};
  }
  std::filesystem::path data[2];
  const std::string_view suffixes[2] = {"_meta.dat", "_pdf.dat"};
  for (int i = 0; i < 2; ++i) {
    auto p = safe_join(root, "src/formdata/" + std::string(form_data_name) + std::string(suffixes[i]));
    if (!p) return p.failure();
    if (!names_regular_file(p.value())) {
      return Failure{"PDF form data does not exist: " + display_path(p.value()), ErrorKind::not_found};
    }
    data[i] = p.value();
  }

  std::string received(output_path);
  if (!received.ends_with(kOutputFileSuffix) || received.find('\0') != std::string::npos) {
    return Failure{"Not a solver output file (its name ends with _out.txt): " + utf8_lossy(received),
                   ErrorKind::invalid};
  }
  std::filesystem::path output = expand_home(received);
  if (!names_regular_file(output)) {
    return Failure{"Solver output file does not exist: " + utf8_lossy(received), ErrorKind::not_found};
  }
  std::string pdf_received = received.substr(0, received.size() - kOutputFileSuffix.size()) + ".pdf";
  auto pdf_target = through_links(absolute_path(expand_home(pdf_received)), utf8_lossy(pdf_received));
  if (!pdf_target) return pdf_target.failure();
  std::filesystem::path pdf = pdf_target.value();
  output = absolute_path(output);
  std::string shown_pdf = utf8_lossy(pdf_received);

  // Everything at the PDF's place is done in its folder as opened here, by name within it.
  std::filesystem::path folder = pdf.parent_path();
  base::Fd place(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (place.get() < 0 && errno == EACCES) place.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (place.get() < 0) return os_failure("Could not put the PDF in place at " + shown_pdf + ": ", errno);
  std::string pdf_name = pdf.filename().native();
  // The fill replaces the file at the PDF's name: it must be the user's own plain file, or nothing.
  struct stat existing;
  if (::fstatat(place.get(), pdf_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    auto refused = [&](const std::string& why) {
      return Failure{"Velltax did not start the PDF filler: " + shown_pdf + " " + why +
                         " Remove or rename that file, then try again.",
                     ErrorKind::permission_denied};
    };
    if (S_ISLNK(existing.st_mode)) return refused("was changed into a link while Velltax looked at it.");
    if (!S_ISREG(existing.st_mode)) return refused("is not a regular file.");
    if (existing.st_uid != ::geteuid()) return refused("belongs to another user.");
  } else if (errno != ENOENT) {
    return os_failure("Could not put the PDF in place at " + shown_pdf + ": ", errno);
  }

  PartialPdf partial;
  if (auto made = make_partial(place.get(), pdf, partial); !made) {
    return base::with_stem("Could not put the PDF in place at " + shown_pdf + ": ", made.failure());
  }
  // The filler works in the PDF's folder, as opened here, and writes the partial PDF by its name
  // there: a folder put at that path meanwhile is not written to.
  ProgramStart start{absolute_path(filler.value()), {}, folder, place.get()};
  if (whole_dollars) start.arguments.emplace_back("-round_to_whole_numbers");
  start.arguments.push_back(absolute_path(data[0]).native());
  start.arguments.push_back(output.native());
  start.arguments.push_back(absolute_path(data[1]).native());
  // Removed at the next start if this process ends before the fill does.
  FillRecord record(folder / partial.name);
  start.arguments.emplace_back("-o");
  start.arguments.push_back("./" + partial.name);

  RunTicket ticket(runs);
  if (ticket.stop_requested()) return Failure{std::string(kStopped), ErrorKind::stopped};
  auto ran = run_program(start, ticket, limits);
  if (!ran) return base::with_stem("Could not run PDF filler " + display_path(filler.value()) + ": ", ran.failure());
  const ProgramEnd& done = ran.value();
  if (done.how == ProgramEnd::How::stopped) return Failure{std::string(kStopped), ErrorKind::stopped};
  if (done.how == ProgramEnd::How::timed_out) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count();
    return Failure{"PDF filler did not finish within " + std::to_string(seconds) + " s and was stopped."};
  }
  if (done.how == ProgramEnd::How::unanswered) {
    return Failure{"PDF filler interfered with the program that watches over its run, so the run was ended and "
                   "its PDF is not used."};
  }
  std::string said = first_output_line(done.err, done.out);
  if (WIFSIGNALED(done.wait_status)) {
    return Failure{"PDF filler was ended by signal " + std::to_string(WTERMSIG(done.wait_status)) +
                   (said.empty() ? "." : ": " + said)};
  }
  if (WEXITSTATUS(done.wait_status) != 0) {
    return Failure{"PDF filler exited with status " + std::to_string(WEXITSTATUS(done.wait_status)) +
                   (said.empty() ? "." : ": " + said)};
  }
  // The partial file made for the fill, still a plain file of the user's with no other name, and
  // no longer empty: anything else is not put in place.
  struct stat filled;
  if (::fstatat(place.get(), partial.name.c_str(), &filled, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(filled.st_mode) ||
      filled.st_size == 0) {
    return Failure{"PDF filler wrote no PDF at " + shown_pdf + (said.empty() ? "." : ": " + said)};
  }
  if (filled.st_uid != ::geteuid() || filled.st_nlink != 1) {
    return Failure{"Could not put the PDF in place at " + shown_pdf +
                       ": the file the filler wrote was changed by someone else meanwhile."};
  }
  if (::renameat(place.get(), partial.name.c_str(), place.get(), pdf_name.c_str()) != 0) {
    return os_failure("Could not put the PDF in place at " + shown_pdf + ": ", errno);
  }
  partial.name.clear();
  return PdfFill{utf8_lossy(pdf_received), utf8_lossy(done.out), utf8_lossy(done.err)};
}

}  // namespace velltax::ots
