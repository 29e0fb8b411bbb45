// The stand-in solver: started like an OpenTaxSolver solver (one argument, the input file's
// name; working folder, the folder that holds it), it writes the input's totals to
// {stem}_out.txt beside it. Exit 0 when written, 1 when an amount is not a number,
// 2 when the input cannot be read or the output cannot be written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    std::fprintf(stderr, "usage: %s INPUT_FILE\n", argc > 0 ? argv[0] : "taxsolve");
    return 2;
  }
  const std::string input = argv[1];
  std::string text;
  int error = 0;
  if (!read_whole(input.c_str(), text, error)) {
    std::fprintf(stderr, "%s: cannot read the input file: %s\n", input.c_str(), std::strerror(error));
    return 2;
  }

  // The output goes to the working folder, named after the input's last path component.
  std::string base = input.substr(input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1);
  std::string output = output_file_name(base);
  Report report = total_up(text, base);

  if (!report.errors.empty()) {
    for (const AmountError& e : report.errors) std::fprintf(stderr, "%s\n", error_line(input, e).c_str());
    // An output file left by an earlier run must not pass for this run's results.
    std::remove(output.c_str());
    return 1;
  }
  if (!write_whole(output, report.output_text, error)) {
    std::fprintf(stderr, "%s: cannot write the output file: %s\n", output.c_str(), std::strerror(error));
    std::remove(output.c_str());
    return 2;
  }
  std::printf("Stand-in calculator: %d amount lines and %d other lines of %s written to %s; no tax computed.\n",
              report.amount_lines, report.other_lines, input.c_str(), output.c_str());
  return 0;
}
