#include "pdf/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "test_support.h"

namespace velltax::pdf {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::TempDir;

// Two pages: US Letter with a black square 100 pt from the top-left corner, then a small landscape page.
void make_pdf(const fs::path& p) {
  cairo_surface_t* surface = cairo_pdf_surface_create(p.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 100, 100, 50, 50);
  cairo_fill(cr);
  cairo_show_page(cr);
  cairo_pdf_surface_set_size(surface, 300, 200);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

struct PngReader {
  const std::string& bytes;
  size_t at = 0;
};

cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->at + length > r->bytes.size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes.data() + r->at, length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The pixel at (x, y) of a PNG, as 0xRRGGBB.
uint32_t pixel(cairo_surface_t* image, int x, int y) {
  auto* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  return reinterpret_cast<uint32_t*>(row)[x] & 0xffffff;
}

class PdfPages : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path pdf = dir / "my 1040.pdf";
  void SetUp() override { make_pdf(pdf); }
};

TEST_F(PdfPages, GivesEachPagesSizeInPoints) {
  auto sizes = page_sizes(pdf, "shown.pdf");
  ASSERT_TRUE(sizes) << sizes.error();
  ASSERT_EQ(sizes.value().size(), 2u);
  EXPECT_EQ(sizes.value()[0].width, 612);
  EXPECT_EQ(sizes.value()[0].height, 792);
  EXPECT_EQ(sizes.value()[1].width, 300);
  EXPECT_EQ(sizes.value()[1].height, 200);
}

TEST_F(PdfPages, DrawsAPageOnWhiteAtTheScaleAsked) {
  auto png = render_page_png(pdf, "shown.pdf", 0, 1.5);
  ASSERT_TRUE(png) << png.error();
  ASSERT_EQ(png.value().substr(0, 8), "\x89PNG\r\n\x1a\n");
  PngReader reader{png.value()};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(read_png, &reader);
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 918);
  EXPECT_EQ(cairo_image_surface_get_height(image), 1188);
  cairo_surface_flush(image);
  EXPECT_EQ(pixel(image, 10, 10), 0xffffffu);    // paper
  EXPECT_EQ(pixel(image, 187, 187), 0x000000u);  // inside the square (100..150 pt = 150..225 px)
  EXPECT_EQ(pixel(image, 230, 187), 0xffffffu);  // right of it
  cairo_surface_destroy(image);

  auto second = render_page_png(pdf, "shown.pdf", 1, 0.1);
  ASSERT_TRUE(second) << second.error();
}

TEST_F(PdfPages, AFileWrittenAnewIsReadAnewThoughItsPagesWereDrawnBefore) {
  ASSERT_TRUE(render_page_png(pdf, "shown.pdf", 1, 0.5));
  // The same file rewritten in place: one small page only.
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 300, 200);
  cairo_surface_destroy(surface);
  auto sizes = page_sizes(pdf, "shown.pdf");
  ASSERT_TRUE(sizes) << sizes.error();
  ASSERT_EQ(sizes.value().size(), 1u);
  EXPECT_EQ(sizes.value()[0].width, 300);
  EXPECT_EQ(render_page_png(pdf, "shown.pdf", 1, 0.5).error(),
            "shown.pdf has no page 1 (its 1 pages are numbered from 0).");
  // And another file at once is its own.
  make_pdf(dir / "other.pdf");
  ASSERT_EQ(page_sizes(dir / "other.pdf", "other.pdf").value().size(), 2u);
  EXPECT_EQ(page_sizes(pdf, "shown.pdf").value().size(), 1u);
}

TEST_F(PdfPages, RefusesPagesAndScalesOutOfRange) {
  const std::tuple<double, double, std::string> cases[] = {
      {2, 1, "shown.pdf has no page 2 (its 2 pages are numbered from 0)."},
      {-1, 1, "shown.pdf has no page -1 (its 2 pages are numbered from 0)."},
      {0.5, 1, "shown.pdf has no page 0.5 (its 2 pages are numbered from 0)."},
      {0, 0.09, "Scale must be between 0.1 and 4."},
      {0, 4.01, "Scale must be between 0.1 and 4."},
      {0, 0, "Scale must be between 0.1 and 4."},
      {0, INFINITY, "Scale must be between 0.1 and 4."},
  };
  for (const auto& [page, scale, text] : cases) {
    auto r = render_page_png(pdf, "shown.pdf", page, scale);
    EXPECT_EQ(r ? "ok" : r.error(), text) << page << " " << scale;
  }
  EXPECT_TRUE(render_page_png(pdf, "shown.pdf", 1, 4));
}

TEST_F(PdfPages, ReadsOnlyRegularFilesUpTo256MiBThatArePdfs) {
  fs::path fifo = dir / "fifo.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::path big = dir / "big.pdf";
  {
    int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, kMaxPdfBytes + 1), 0);  // sparse: costs no disk
    ::close(fd);
  }
  put_file(dir / "text.pdf", "Title: not a PDF\n");
  fs::create_symlink(pdf, dir / "link.pdf");
  const std::pair<fs::path, std::string> cases[] = {
      {fifo, "S is not a regular file."},
      {dir.path(), "S is not a regular file."},
      {big, "S is larger than 256 MiB."},
      {dir / "missing.pdf", "Could not read PDF S: No such file or directory (os error 2)"},
  };
  for (const auto& [path, text] : cases) {
    EXPECT_EQ(page_sizes(path, "S").error(), text) << path;
    EXPECT_EQ(render_page_png(path, "S", 0, 1).error(), text) << path;
  }
  auto not_pdf = page_sizes(dir / "text.pdf", "S");
  ASSERT_FALSE(not_pdf);
  EXPECT_TRUE(not_pdf.error().starts_with("Could not read PDF S: ")) << not_pdf.error();
  EXPECT_TRUE(page_sizes(dir / "link.pdf", "S"));
}

TEST_F(PdfPages, OnlyExistingRegularPdfFilesGoToAViewer) {
  put_file(dir / "UPPER.PDF", "x");
  put_file(dir / "notes.txt", "x");
  put_file(dir / "pdf", "x");
  fs::create_directories(dir / "folder.pdf");
  fs::create_symlink(pdf, dir / "link.Pdf");
  EXPECT_TRUE(is_pdf_file(pdf));
  EXPECT_TRUE(is_pdf_file(dir / "UPPER.PDF"));
  EXPECT_TRUE(is_pdf_file(dir / "link.Pdf"));
  for (const char* name : {"notes.txt", "pdf", "folder.pdf", "missing.pdf"}) EXPECT_FALSE(is_pdf_file(dir / name)) << name;
}

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64(std::string("\x89PNG\0", 5)), "iVBORwA=");
}

}  // namespace
}  // namespace velltax::pdf
