#include "pdf/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>
#include <thread>

#include "test_support.h"

namespace velltax::pdf {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::TempDir;

const fs::path kDrawer = VELLTAX_DRAWING_PROGRAM;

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
  auto sizes = page_sizes(pdf, "shown.pdf", kDrawer);
  ASSERT_TRUE(sizes) << sizes.error();
  ASSERT_EQ(sizes.value().size(), 2u);
  EXPECT_EQ(sizes.value()[0].width, 612);
  EXPECT_EQ(sizes.value()[0].height, 792);
  EXPECT_EQ(sizes.value()[1].width, 300);
  EXPECT_EQ(sizes.value()[1].height, 200);
}

// A PDF of `pages` empty Letter pages under one page tree node, written by hand.
std::string pdf_of_pages(int pages) {
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(i + 3) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Pages are counted by the drawing program, under its limits, up to the cap: a PDF of more pages
// is refused in words, however many more it has, without a page of it being read.
TEST_F(PdfPages, PagesAreCountedApartUpToTheCap) {
  const std::tuple<int, std::string> cases[] = {
      {kMaxPdfPages, ""},
      {kMaxPdfPages + 1, "S has more than 10,000 pages; Velltax shows at most 10,000."},
      {300000, "S has more than 10,000 pages; Velltax shows at most 10,000."},
  };
  for (const auto& [pages, refusal] : cases) {
    SCOPED_TRACE(pages);
    put_file(dir / "many.pdf", pdf_of_pages(pages));
    auto sizes = page_sizes(dir / "many.pdf", "S", kDrawer);
    if (refusal.empty()) {
      ASSERT_TRUE(sizes) << sizes.error();
      ASSERT_EQ(sizes.value().size(), static_cast<size_t>(pages));
      EXPECT_EQ(sizes.value().back().width, 612);
      EXPECT_EQ(sizes.value().back().height, 792);
    } else {
      ASSERT_FALSE(sizes);
      EXPECT_EQ(sizes.error(), refusal);
      EXPECT_EQ(sizes.kind(), base::ErrorKind::too_large);
    }
  }
  // Within the drawing program's limits: a count that would pass them is stopped there.
  put_file(dir / "many.pdf", pdf_of_pages(kMaxPdfPages));
  if (kMemoryLimitHolds) {
    auto starved = page_sizes(dir / "many.pdf", "S", kDrawer, DrawLimits{int64_t{40} << 20, 20});
    ASSERT_FALSE(starved);
    EXPECT_EQ(starved.error(), "S needs more than 40 MiB of memory to read its pages, or is damaged; its pages were not counted.");
    EXPECT_TRUE(page_sizes(pdf, "S", kDrawer, DrawLimits{int64_t{40} << 20, 20}));  // two pages fit
  }
  // Without the drawing program nothing is counted in this process.
  auto missing = page_sizes(dir / "many.pdf", "S", dir / "no-such-program");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Could not count the pages of S: No such file or directory (os error 2)");
}

TEST_F(PdfPages, DrawsAPageOnWhiteAtTheScaleAsked) {
  auto png = render_page_png(pdf, "shown.pdf", 0, 1.5, kDrawer);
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

  auto second = render_page_png(pdf, "shown.pdf", 1, 0.1, kDrawer);
  ASSERT_TRUE(second) << second.error();
}

TEST_F(PdfPages, AFileWrittenAnewIsReadAnewThoughItsPagesWereDrawnBefore) {
  ASSERT_TRUE(render_page_png(pdf, "shown.pdf", 1, 0.5, kDrawer));
  // The same file rewritten in place: one small page only.
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 300, 200);
  cairo_surface_destroy(surface);
  auto sizes = page_sizes(pdf, "shown.pdf", kDrawer);
  ASSERT_TRUE(sizes) << sizes.error();
  ASSERT_EQ(sizes.value().size(), 1u);
  EXPECT_EQ(sizes.value()[0].width, 300);
  EXPECT_EQ(render_page_png(pdf, "shown.pdf", 1, 0.5, kDrawer).error(),
            "shown.pdf has no page 1 (its 1 pages are numbered from 0).");
  // And another file at once is its own.
  make_pdf(dir / "other.pdf");
  ASSERT_EQ(page_sizes(dir / "other.pdf", "other.pdf", kDrawer).value().size(), 2u);
  EXPECT_EQ(page_sizes(pdf, "shown.pdf", kDrawer).value().size(), 1u);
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
    auto r = render_page_png(pdf, "shown.pdf", page, scale, kDrawer);
    EXPECT_EQ(r ? "ok" : r.error(), text) << page << " " << scale;
  }
  EXPECT_TRUE(render_page_png(pdf, "shown.pdf", 1, 4, kDrawer));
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
    EXPECT_EQ(page_sizes(path, "S", kDrawer).error(), text) << path;
    EXPECT_EQ(render_page_png(path, "S", 0, 1, kDrawer).error(), text) << path;
  }
  auto not_pdf = page_sizes(dir / "text.pdf", "S", kDrawer);
  ASSERT_FALSE(not_pdf);
  EXPECT_TRUE(not_pdf.error().starts_with("Could not read PDF S: ")) << not_pdf.error();
  EXPECT_TRUE(page_sizes(dir / "link.pdf", "S", kDrawer));
}

// A PDF of one page (object 4, its content object 3) with `objects` numbered from 5.
std::string pdf_with(const std::string& media_box, const std::string& resources, const std::string& content,
                     const std::vector<std::string>& objects = {}) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + media_box + " /Resources " + resources +
                   " /Contents 3 0 R >>");
  bodies.insert(bodies.end(), objects.begin(), objects.end());
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A few hundred bytes that draw a square 10^8 times: each form draws the one below it ten times.
std::string drawing_bomb() {
  std::vector<std::string> forms;
  // Object 5 is left empty; forms F0..F8 are objects 6..14.
  forms.push_back("<< >>");
  for (int level = 0; level <= 8; ++level) {
    std::string content = level == 0 ? "0 0 1 1 re f" : "";
    for (int i = 0; level > 0 && i < 10; ++i) content += "/F Do ";
    std::string resources = level == 0 ? "<< >>" : "<< /XObject << /F " + std::to_string(6 + level - 1) + " 0 R >> >>";
    forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + resources + " /Length " +
                    std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return pdf_with("[0 0 100 100]", "<< /XObject << /F 14 0 R >> >>", "/F Do", forms);
}

// Pages that would take the program down are drawn apart from it and refused with a sentence.
TEST_F(PdfPages, APageThatTakesTooLongIsStoppedWhileOtherPagesDraw) {
  put_file(dir / "bomb.pdf", drawing_bomb());
  ASSERT_LT(fs::file_size(dir / "bomb.pdf"), 4096u);
  base::Result<std::string> other = base::Failure{"not drawn"};
  std::chrono::steady_clock::time_point other_done;
  auto started = std::chrono::steady_clock::now();
  std::thread beside([&] {
    // Started once the long one is under way: it does not wait for it.
    ::usleep(200000);
    other = render_page_png(pdf, "shown.pdf", 1, 1, kDrawer);
    other_done = std::chrono::steady_clock::now();
  });
  auto bomb = render_page_png(dir / "bomb.pdf", "bomb.pdf", 0, 4, kDrawer, {int64_t{1} << 30, 3});
  auto bomb_done = std::chrono::steady_clock::now();
  beside.join();
  EXPECT_EQ(bomb ? "drawn" : bomb.error(), "Page 0 of bomb.pdf took longer than 3 s to draw and was stopped.");
  ASSERT_TRUE(other) << other.error();
  EXPECT_LT(other_done, bomb_done);
  EXPECT_GE(bomb_done - started, std::chrono::seconds(3));
}

TEST_F(PdfPages, APageWhoseDrawingWouldPassTheMemoryLimitIsRefused) {
  if (!kMemoryLimitHolds) GTEST_SKIP() << "no memory limit can be set under AddressSanitizer";
  // At scale 4 the page alone is 6,320 x 6,320 pixels: 160 MB, over a limit of 128 MiB.
  put_file(dir / "large.pdf", pdf_with("[0 0 1580 1580]", "<< >>", "0 0 10 10 re f"));
  auto r = render_page_png(dir / "large.pdf", "large.pdf", 0, 4, kDrawer, {int64_t{128} << 20, 20});
  EXPECT_EQ(r ? "drawn" : r.error(),
            "Page 0 of large.pdf needs more than 128 MiB of memory to draw (its images are too large), or is "
            "damaged; it was not drawn.");
  // The same page within the limit it is drawn.
  EXPECT_TRUE(render_page_png(dir / "large.pdf", "large.pdf", 0, 0.5, kDrawer, {int64_t{128} << 20, 20}));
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
