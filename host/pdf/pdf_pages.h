#pragma once
// The pages of a PDF file: their sizes, and one page drawn as a PNG image (poppler and cairo).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "pdf/draw_limits.h"

namespace velltax::pdf {

struct PageSize {
  double width = 0;  // points
  double height = 0;
};

// Files larger than this are not read.
inline constexpr int64_t kMaxPdfBytes = int64_t{256} << 20;
// The scales a page may be drawn at.
inline constexpr double kMinScale = 0.1;
inline constexpr double kMaxScale = 4;
// The largest image a page is drawn into (4 bytes a pixel).
inline constexpr int64_t kMaxPixels = int64_t{40} << 20;

// The size of each page of the PDF at `path` (shown in messages as `shown`), as `drawing_program`
// (velltax-pdf-page) reads them in a process of its own under `limits`; a PDF of more than
// kMaxPdfPages pages is refused ("{shown} has more than 10,000 pages; Velltax shows at most 10,000.").
base::Result<std::vector<PageSize>> page_sizes(const std::filesystem::path& path, const std::string& shown,
                                              const std::filesystem::path& drawing_program,
                                              const DrawLimits& limits = {});

// Page `page` (0-based) drawn on white at `scale` pixels a point, as PNG bytes, by
// `drawing_program` (velltax-pdf-page) in a process of its own: a page whose drawing would take
// more memory or time than `limits` allow is refused with a sentence that says so, and pages are
// drawn side by side (two at a time), none waiting behind a long one.
base::Result<std::string> render_page_png(const std::filesystem::path& path, const std::string& shown, double page,
                                         double scale, const std::filesystem::path& drawing_program,
                                         const DrawLimits& limits = {});

// The drawing program beside the program's resources.
inline constexpr const char* kDrawingProgramName = "velltax-pdf-page";

// True when `path` is a regular file (or a link to one) whose name ends ".pdf", in any case.
bool is_pdf_file(const std::filesystem::path& path);

// The Base64 form of `bytes`.
std::string base64(const std::string& bytes);

}  // namespace velltax::pdf
