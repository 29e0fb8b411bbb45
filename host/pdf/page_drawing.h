#pragma once
// Drawing one page of an open document, as the drawing program does it apart from the window's
// process: bounded in memory and time there, so that no PDF can take the program down or hold it.
#include <poppler.h>

#include <cstdint>
#include <string>

#include "base/result.h"

namespace velltax::pdf {

// The most memory the drawing of one page may take, decoded images and the page's image among them,
// and the longest it may take.
struct DrawLimits {
  int64_t memory_bytes = int64_t{1} << 30;
  int seconds = 20;
};
// Exit statuses of the drawing program beyond 0 (the PNG on standard output).
inline constexpr int kDrawRefused = 2;  // its standard output holds the failure text
inline constexpr int kDrawOutOfMemory = 3;

// Page `page` (0-based) of `doc` drawn on white at `scale` pixels a point, as PNG bytes.
base::Result<std::string> draw_page_png(PopplerDocument* doc, const std::string& shown, double page, double scale);

std::string number_text(double v);

}  // namespace velltax::pdf
