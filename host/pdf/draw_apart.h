#pragma once
// Running the drawing program for one page: bounded in time, two at a time.
#include <filesystem>
#include <string>

#include "base/result.h"
#include "pdf/draw_limits.h"

namespace velltax::pdf {

// The PNG that `program` draws of page `page` of the PDF open at `pdf_fd` (read from its start),
// or the failure in one sentence: the program's own refusal, the memory limit, the time limit.
base::Result<std::string> draw_apart(const std::filesystem::path& program, int pdf_fd, const std::string& shown,
                                     double page, double scale, const DrawLimits& limits);

// What `program` finds of the pages of the PDF open at `pdf_fd`: one line "{width} {height}" a
// page, in points; or the failure in one sentence (too many pages, not a PDF, a limit passed).
base::Result<std::string> sizes_apart(const std::filesystem::path& program, int pdf_fd, const std::string& shown,
                                      const DrawLimits& limits);

}  // namespace velltax::pdf
