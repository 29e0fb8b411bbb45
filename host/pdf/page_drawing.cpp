/*
 * Draws one page of an already open document into an in-memory cairo image and encodes that as PNG
 * bytes. Page number and pixel size are checked before the image is allocated. The page, surface
 * and context sit in unique_ptrs, so an early return with a failure sentence releases them.
 */
#include "pdf/page_drawing.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "pdf/pdf_pages.h"

namespace velltax::pdf {

namespace {

using base::Failure;

struct PageUnref {
  void operator()(PopplerPage* p) const { g_object_unref(p); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

base::Result<std::string> draw_page_png(PopplerDocument* doc, const std::string& shown, double page, double scale) {
  int n = poppler_document_get_n_pages(doc);
  // The negated form also refuses NaN, which fails every comparison; 1.5 fails the floor test.
  // Past here the cast to int is exact.
  if (!(page >= 0 && page < n && page == std::floor(page))) {
    return Failure{shown + " has no page " + number_text(page) + " (its " + std::to_string(n) +
                   " pages are numbered from 0)."};
  }
  std::unique_ptr<PopplerPage, PageUnref> p(poppler_document_get_page(doc, static_cast<int>(page)));
  if (!p) return Failure{"Could not read PDF " + shown + ": page " + number_text(page) + " cannot be read"};
  double width, height;
  poppler_page_get_size(p.get(), &width, &height);
  double w = std::ceil(width * scale), h = std::ceil(height * scale);
  // Tested on doubles, before the casts to int could overflow. A 612 by 792 point page at scale 4
  // gives 2448 by 3168, about 7.8 million pixels of the 41.9 million allowed.
  if (!(w >= 1 && h >= 1 && w * h <= static_cast<double>(kMaxPixels) && w <= 32767 && h <= 32767)) {
    return Failure{"Page " + number_text(page) + " of " + shown + " is too large to draw at scale " +
                   number_text(scale) + "."};
  }
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
  // cairo hands back an error surface, not null, so its status must be asked. The status text
  // stays last because the drawing program's main looks for the ending "out of memory".
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return Failure{"Could not draw page " + number_text(page) + " of " + shown + ": " +
                   cairo_status_to_string(cairo_surface_status(surface.get()))};
  }
  {
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    // Paper is white: a PDF page draws only what is on it.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    poppler_page_render(p.get(), cr.get());
  }
  std::string png;
  cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append_png, &png);
  if (status != CAIRO_STATUS_SUCCESS) {
    return Failure{"Could not draw page " + number_text(page) + " of " + shown + ": " + cairo_status_to_string(status)};
  }
  return png;
}

}  // namespace velltax::pdf
