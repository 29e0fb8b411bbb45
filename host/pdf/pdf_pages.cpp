#include "pdf/pdf_pages.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <charconv>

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

// The PDF at `path` open for the drawing program, after the checks every read of a PDF makes: a
// FIFO or a device is refused before any read (it could block or never end), and so is a file
// over the size limit.
Result<base::Fd> open_pdf(const std::filesystem::path& path, const std::string& shown) {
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
  return fd;
}

}  // namespace

Result<std::vector<PageSize>> page_sizes(const std::filesystem::path& path, const std::string& shown,
                                         const std::filesystem::path& drawing_program, const DrawLimits& limits) {
  auto fd = open_pdf(path, shown);
  if (!fd) return fd.failure();
  // Read by the drawing program, under its limits: a PDF whose page tree is huge or hostile costs
  // that program its time and memory, never the window's.
  auto lines = sizes_apart(drawing_program, fd.value().get(), shown, limits);
  if (!lines) return lines.failure();
  std::vector<PageSize> sizes;
  const char* at = lines.value().data();
  const char* end = at + lines.value().size();
  while (at < end) {
    PageSize size;
    auto w = std::from_chars(at, end, size.width);
    if (w.ec != std::errc() || w.ptr == end || *w.ptr != ' ') break;
    auto h = std::from_chars(w.ptr + 1, end, size.height);
    if (h.ec != std::errc() || h.ptr == end || *h.ptr != '\n') break;
    sizes.push_back(size);
    at = h.ptr + 1;
  }
  if (at != end || sizes.size() > static_cast<size_t>(kMaxPdfPages)) {
    return Failure{"Could not read PDF " + shown + ": its pages could not be counted."};
  }
  return sizes;
}

Result<std::string> render_page_png(const std::filesystem::path& path, const std::string& shown, double page,
                                    double scale, const std::filesystem::path& drawing_program,
                                    const DrawLimits& limits) {
  if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) {
    return Failure{"Scale must be between 0.1 and 4.", ErrorKind::invalid};
  }
  auto fd = open_pdf(path, shown);
  if (!fd) return fd.failure();
  return draw_apart(drawing_program, fd.value().get(), shown, page, scale, limits);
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
