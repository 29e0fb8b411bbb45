#include "pdf/pdf_pages.h"

#include <cairo.h>
#include <fcntl.h>
#include <poppler.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/fd.h"
#include "base/file_kind.h"
#include "base/text.h"
#include "pdf/draw_apart.h"

namespace velltax::pdf {

namespace {

using base::ErrorKind;
using base::Failure;
using base::os_failure;
using base::Result;

template <class T>
struct Unref {
  void operator()(T* p) const { g_object_unref(p); }
};
using Document = std::unique_ptr<PopplerDocument, Unref<PopplerDocument>>;
using Page = std::unique_ptr<PopplerPage, Unref<PopplerPage>>;

// What identifies one version of a file: a rewrite changes at least one of these.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// An open document with the bytes it reads from.
struct OpenPdf {
  Stamp stamp;
  std::string bytes;
  Document doc;
};

// The sizes of one PDF's pages are asked for once it is shown: the last document read stays open
// while its file is unchanged, and poppler is used by one thread at a time here. Pages are drawn
// by the drawing program, each in a process of its own.
std::mutex open_pdf_mutex;
std::unique_ptr<OpenPdf> last_pdf;
// Larger files are read again for each request rather than kept in memory.
constexpr off_t kKeptPdfBytes = off_t{32} << 20;

// The file's bytes, read from one open file so that what is checked is what is read. A FIFO or
// a device is refused before any read: it could block or never end.
Result<const OpenPdf*> open_document(const std::filesystem::path& path, const std::string& shown,
                                     std::unique_ptr<OpenPdf>& holder) {
  if (path.native().find('\0') != std::string::npos) {
    return os_failure("Could not read PDF " + shown + ": ", EINVAL);
  }
  base::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return os_failure("Could not read PDF " + shown + ": ", errno);
  struct stat st;
  auto pdf = std::make_unique<OpenPdf>();
  int error = 0;
  if (::fstat(fd.get(), &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    return Failure{shown + " is not a regular file.", ErrorKind::invalid};
  } else if (st.st_size > kMaxPdfBytes) {
    return Failure{shown + " is larger than 256 MiB.", ErrorKind::too_large};
  } else {
    pdf->stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    if (last_pdf && last_pdf->stamp == pdf->stamp) return last_pdf.get();
    std::string& bytes = pdf->bytes;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { error = errno; break; }
      if (n == 0) break;  // the file shrank meanwhile
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    if (done != static_cast<size_t>(st.st_size)) pdf->stamp = {};  // changed while read: not kept
  }
  fd.close();
  if (error) return os_failure("Could not read PDF " + shown + ": ", error);
  // The document reads straight from the bytes, which live as long as it does.
  GBytes* data = g_bytes_new_static(pdf->bytes.data(), pdf->bytes.size());
  GError* gerror = nullptr;
  PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, &gerror);
  g_bytes_unref(data);
  if (!doc) {
    std::string reason = gerror && gerror->message ? base::utf8_lossy(gerror->message) : "not a PDF document";
    if (gerror) g_error_free(gerror);
    return Failure{"Could not read PDF " + shown + ": " + reason};
  }
  pdf->doc = Document(doc);
  bool keep = pdf->stamp.ino != 0 && static_cast<off_t>(pdf->bytes.size()) <= kKeptPdfBytes;
  (keep ? last_pdf : holder) = std::move(pdf);
  return (keep ? last_pdf : holder).get();
}

// Calls `use` with the document at `path`, opened or kept, while no other thread uses poppler.
template <class Use>
auto with_document(const std::filesystem::path& path, const std::string& shown, Use use) -> decltype(use(nullptr)) {
  std::lock_guard lock(open_pdf_mutex);
  std::unique_ptr<OpenPdf> holder;
  auto pdf = open_document(path, shown, holder);
  if (!pdf) return pdf.failure();
  return use(pdf.value()->doc.get());
}

}  // namespace

Result<std::vector<PageSize>> page_sizes(const std::filesystem::path& path, const std::string& shown) {
  return with_document(path, shown, [](PopplerDocument* doc) -> Result<std::vector<PageSize>> {
    int n = poppler_document_get_n_pages(doc);
    std::vector<PageSize> sizes;
    for (int i = 0; i < n; ++i) {
      Page page(poppler_document_get_page(doc, i));
      PageSize size;
      if (page) poppler_page_get_size(page.get(), &size.width, &size.height);
      sizes.push_back(size);
    }
    return sizes;
  });
}

Result<std::string> render_page_png(const std::filesystem::path& path, const std::string& shown, double page,
                                    double scale, const std::filesystem::path& drawing_program,
                                    const DrawLimits& limits) {
  if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) {
    return Failure{"Scale must be between 0.1 and 4.", ErrorKind::invalid};
  }
  if (path.native().find('\0') != std::string::npos) {
    return os_failure("Could not read PDF " + shown + ": ", EINVAL);
  }
  base::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return os_failure("Could not read PDF " + shown + ": ", errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return os_failure("Could not read PDF " + shown + ": ", errno);
  if (!S_ISREG(st.st_mode)) return Failure{shown + " is not a regular file.", ErrorKind::invalid};
  if (st.st_size > kMaxPdfBytes) return Failure{shown + " is larger than 256 MiB.", ErrorKind::too_large};
  // The program reads the file as it goes; a regular file never blocks.
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return draw_apart(drawing_program, fd.get(), shown, page, scale, limits);
}

bool is_pdf_file(const std::filesystem::path& path) {
  const std::string& name = path.native();
  if (name.size() < 4 || name.find('\0') != std::string::npos) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".pdf" && base::names_regular_file(path);
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace velltax::pdf
