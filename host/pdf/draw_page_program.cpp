// velltax-pdf-page {page} {scale} {shown name} {memory bytes} {seconds}: draws one page of the PDF on standard input and
// writes it as PNG to standard output. velltax-pdf-page --sizes {shown name} {memory bytes} {seconds}: writes
// "{width} {height}" in points, a line for each page, instead; a PDF of more than kMaxPdfPages pages is refused. Runs apart from the window's process, under a memory limit
// (a page whose images expand past it fails here, not there) and killed by the program when it
// takes too long; it ends with the program that started it.
#include <poppler.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstdlib>
#include <cstring>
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

// One line a page, its width and height in points, written without the locale's decimal sign.
[[noreturn]] void write_sizes(PopplerDocument* doc, const std::string& shown) {
  using namespace velltax::pdf;
  // The count is the document's own claim, looked at before a single page is.
  int n = poppler_document_get_n_pages(doc);
  static_assert(kMaxPdfPages == 10000, "the refusal below names the cap in words");
  if (n > kMaxPdfPages) {
    write_all(1, shown + " has more than 10,000 pages; Velltax shows at most 10,000.");
    _exit(kTooManyPages);
  }
  std::string lines;
  for (int i = 0; i < n; ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    double size[2] = {0, 0};
    if (page) {
      poppler_page_get_size(page, &size[0], &size[1]);
      g_object_unref(page);
    }
    for (int k = 0; k < 2; ++k) {
      char number[64];
      auto end = std::to_chars(number, number + sizeof number, size[k]).ptr;
      lines.append(number, end);
      lines += k == 0 ? ' ' : '\n';
    }
  }
  _exit(write_all(1, lines) ? 0 : 1);
}

int main(int argc, char** argv) {
  using namespace velltax::pdf;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 1;  // the program is gone already
  bool sizes = argc == 5 && std::strcmp(argv[1], kSizesArgument) == 0;
  if (argc != 6 && !sizes) return 1;
  auto memory_bytes = static_cast<rlim_t>(std::strtoll(argv[sizes ? 3 : 4], nullptr, 10));
  auto seconds = static_cast<rlim_t>(std::strtoll(argv[sizes ? 4 : 5], nullptr, 10));
  rlimit memory{memory_bytes, memory_bytes};
  if (kMemoryLimitHolds) ::setrlimit(RLIMIT_AS, &memory);
  // The program kills a drawing at its time limit; this holds should it be gone.
  rlimit cpu{seconds + 5, seconds + 10};
  ::setrlimit(RLIMIT_CPU, &cpu);
  std::set_new_handler(out_of_memory);

  double page = sizes ? 0 : std::strtod(argv[1], nullptr);
  double scale = sizes ? 0 : std::strtod(argv[2], nullptr);
  std::string shown = argv[sizes ? 2 : 3];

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
  if (sizes) write_sizes(doc, shown);
  auto png = draw_page_png(doc, shown, page, scale);
  if (!png) {
    // A surface the memory limit refused is the same fault as an image that would not fit.
    if (png.error().ends_with("out of memory")) out_of_memory();
    refuse(png.error());
  }
  return write_all(1, png.value()) ? 0 : 1;
}
