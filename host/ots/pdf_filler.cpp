#include "ots/pdf_filler.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

// The filler writes beside the PDF under a hidden name; only a complete fill replaces the PDF, so a
// stopped or failed one never leaves half a form where an earlier good one was.
std::filesystem::path filling_path(const std::filesystem::path& pdf) {
  std::string name = "." + pdf.stem().native() + ".filling.pdf";
  if (name.size() > 255) name = ".velltax.filling.pdf";
  return pdf.parent_path() / name;
}

// Removes the partial file whatever way the run ends.
struct RemovedAtEnd {
  std::filesystem::path path;
  ~RemovedAtEnd() { ::unlink(path.c_str()); }
};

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
  std::filesystem::path folder = output.parent_path();

  ProgramStart start{absolute_path(filler.value()), {}, folder};
  if (whole_dollars) start.arguments.emplace_back("-round_to_whole_numbers");
  start.arguments.push_back(absolute_path(data[0]).native());
  start.arguments.push_back(output.native());
  start.arguments.push_back(absolute_path(data[1]).native());
  // Removed at the next start if this process ends before the fill does.
  FillRecord record(filling_path(pdf));
  RemovedAtEnd filling{filling_path(pdf)};
  start.arguments.emplace_back("-o");
  start.arguments.push_back(filling.path.native());

  // A partial file of an earlier run cut short must not pass for this one's.
  ::unlink(filling.path.c_str());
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
  std::string said = first_output_line(done.err, done.out);
  if (WIFSIGNALED(done.wait_status)) {
    return Failure{"PDF filler was ended by signal " + std::to_string(WTERMSIG(done.wait_status)) +
                   (said.empty() ? "." : ": " + said)};
  }
  if (WEXITSTATUS(done.wait_status) != 0) {
    return Failure{"PDF filler exited with status " + std::to_string(WEXITSTATUS(done.wait_status)) +
                   (said.empty() ? "." : ": " + said)};
  }
  if (!names_regular_file(filling.path)) {
    return Failure{"PDF filler wrote no PDF at " + utf8_lossy(pdf_received) +
                   (said.empty() ? "." : ": " + said)};
  }
  if (::rename(filling.path.c_str(), pdf.c_str()) != 0) {
    return os_failure("Could not put the PDF in place at " + utf8_lossy(pdf_received) + ": ", errno);
  }
  return PdfFill{utf8_lossy(pdf_received), utf8_lossy(done.out), utf8_lossy(done.err)};
}

}  // namespace velltax::ots
