// velltax-pdf-page {page} {scale} {shown name} {memory bytes} {seconds}: draws one page of the PDF on standard input and
// writes it as PNG to standard output. Runs apart from the window's process, under a memory limit
// (a page whose images expand past it fails here, not there) and killed by the program when it
// takes too long; it ends with the program that started it.
#include <poppler.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>

#include "pdf/page_drawing.h"
#include "pdf/pdf_pages.h"

namespace {

[[noreturn]] void out_of_memory() { _exit(velltax::pdf::kDrawOutOfMemory); }

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The failure text goes out where the PNG would: poppler's own warnings go to standard error.
[[noreturn]] void refuse(const std::string& text) {
  write_all(1, text);
  _exit(velltax::pdf::kDrawRefused);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velltax::pdf;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 1;  // the program is gone already
  if (argc != 6) return 1;
  auto memory_bytes = static_cast<rlim_t>(std::strtoll(argv[4], nullptr, 10));
  auto seconds = static_cast<rlim_t>(std::strtoll(argv[5], nullptr, 10));
  rlimit memory{memory_bytes, memory_bytes};
  if (kMemoryLimitHolds) ::setrlimit(RLIMIT_AS, &memory);
  // The program kills a drawing at its time limit; this holds should it be gone.
  rlimit cpu{seconds + 5, seconds + 10};
  ::setrlimit(RLIMIT_CPU, &cpu);
  std::set_new_handler(out_of_memory);

  double page = std::strtod(argv[1], nullptr);
  double scale = std::strtod(argv[2], nullptr);
  std::string shown = argv[3];

  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse("Could not read PDF " + shown + ".");
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxPdfBytes)) refuse(shown + " is larger than 256 MiB.");
    bytes.append(buffer, static_cast<size_t>(n));
  }
  GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
  GError* error = nullptr;
  PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, &error);
  g_bytes_unref(data);
  if (!doc) refuse("Could not read PDF " + shown + ": " + (error && error->message ? error->message : "not a PDF document"));
  auto png = draw_page_png(doc, shown, page, scale);
  if (!png) {
    // A surface the memory limit refused is the same fault as an image that would not fit.
    if (png.error().ends_with("out of memory")) out_of_memory();
    refuse(png.error());
  }
  return write_all(1, png.value()) ? 0 : 1;
}
