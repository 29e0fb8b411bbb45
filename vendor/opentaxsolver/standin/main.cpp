// The stand-in solver: started like an OpenTaxSolver solver (one argument, the input file's
// path, relative to its working folder or absolute), it writes the input's totals to
// {stem}_out.txt beside the input. A state form's federal return and a US 1040's trades
// spreadsheets are opened as named, from the working folder. Exit 0 when written; otherwise 1,
// with the reason on standard output as a solver gives it (an amount that is not a number, a
// trades spreadsheet it refuses, an input or a federal return that cannot be read, an output
// that cannot be written).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "links.h"
#include "spreadsheet.h"
#include "standin.h"

namespace {

bool read_whole(const char* path, std::string& text, int& error) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error = EISDIR;
    return false;
  }
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      close(fd);
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool write_whole(const std::string& path, const std::string& text, int& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = errno;
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (!ok) error = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velltax::standin;
  if (argc != 2) {
    std::printf("Usage: %s INPUT_FILE\n", argc > 0 ? argv[0] : "taxsolve");
    return 1;
  }
  const std::string input = argv[1];
  // The output goes beside the input, named after the input's last path component.
  size_t slash = input.rfind('/');
  std::string base = input.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string output = input.substr(0, slash == std::string::npos ? 0 : slash + 1) + output_file_name(base);

  std::string text;
  int error = 0;
  if (!read_whole(input.c_str(), text, error)) {
    std::printf("Could not read input file %s: %s\n", input.c_str(), std::strerror(error));
    // An output file left by an earlier run must not pass for this run's results.
    std::remove(output.c_str());
    return 1;
  }
  std::string federal_text;
  if (auto federal = federal_return_name(text)) {
    if (!read_whole(federal->c_str(), federal_text, error)) {
      std::printf("%s\n", federal_return_error(*federal).c_str());
      std::remove(output.c_str());
      return 1;
    }
  }
  Report report = total_up(text, base);

  if (report.error) {
    std::printf("%s\n", error_message(*report.error).c_str());
    std::remove(output.c_str());
    return 1;
  }
  // The trades spreadsheets the return names are read from the working folder, as the solver reads them.
  SpreadsheetsRead trades = read_spreadsheets(text);
  if (trades.error) {
    std::printf("%s\n", trades.error->c_str());
    std::remove(output.c_str());
    return 1;
  }
  report.output_text.append(trades.output_lines);
  // A state form reads the federal figures from the output it names, as the real solvers do:
  // here they are copied under "Federal_" names, so the state output follows the federal one.
  size_t start = 0;
  while (start < federal_text.size()) {
    size_t end = federal_text.find('\n', start);
    if (end == std::string::npos) end = federal_text.size();
    std::string_view line(federal_text.data() + start, end - start);
    if (line.find(" = ") != std::string_view::npos) report.output_text.append("Federal_").append(line).append("\n");
    start = end + 1;
  }
  if (!write_whole(output, report.output_text, error)) {
    std::printf("Could not write output file %s: %s\n", output.c_str(), std::strerror(error));
    std::remove(output.c_str());
    return 1;
  }
  std::printf("Stand-in calculator: read %s (amount lists: %d, record lists: %d, other entries: %d) and wrote %s; "
              "no tax computed.\n",
              input.c_str(), report.amount_lists, report.record_lists, report.other_entries, output.c_str());
  return 0;
}
