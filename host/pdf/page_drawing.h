#pragma once
// Drawing one page of an open document, as the drawing program does it apart from the window's
// process: bounded in memory and time there, so that no PDF can take the program down or hold it.
#include <poppler.h>

#include <string>

#include "base/result.h"
#include "pdf/draw_limits.h"

namespace velltax::pdf {

// Page `page` (0-based) of `doc` drawn on white at `scale` pixels a point, as PNG bytes.
base::Result<std::string> draw_page_png(PopplerDocument* doc, const std::string& shown, double page, double scale);

std::string number_text(double v);

}  // namespace velltax::pdf
