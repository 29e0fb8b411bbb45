// The stand-in PDF filler, shipped as bin/universal_pdf_file_modifier and started as the
// real filler is:
//   universal_pdf_file_modifier [-round_to_whole_numbers] META_FILE OUTPUT_FILE PDF_DATA_FILE -o PDF_FILE
// It has no official form to fill: it draws the "key = value" lines of the solver's output
// file on one page, under the title line of META_FILE. With -round_to_whole_numbers every
// amount is rounded to whole dollars (halves away from zero). PDF_DATA_FILE is only checked
// to be readable, as the form data is read whole before anything is drawn.
// Exit 0 when the PDF is written; otherwise 1, with the reason on standard output, and no
// PDF file left behind.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "filler_rows.h"

using velltax::standin::Row;
using velltax::standin::rows_of;
using velltax::standin::whole_dollars;

namespace {

constexpr std::string_view kUsage =
    "Usage: universal_pdf_file_modifier [-round_to_whole_numbers] META_FILE OUTPUT_FILE PDF_DATA_FILE -o PDF_FILE";

struct Arguments {
  bool round_to_whole = false;
  std::string meta_file;
  std::string output_file;
  std::string pdf_data_file;
  std::string pdf_file;
};

std::optional<Arguments> parse_arguments(const std::vector<std::string>& args) {
  Arguments parsed;
  size_t i = 0;
  if (i < args.size() && args[i] == "-round_to_whole_numbers") {
    parsed.round_to_whole = true;
    ++i;
  }
  if (args.size() - i != 5 || args[i + 3] != "-o") return std::nullopt;
  parsed.meta_file = args[i];
  parsed.output_file = args[i + 1];
  parsed.pdf_data_file = args[i + 2];
  parsed.pdf_file = args[i + 4];
  for (const std::string* path : {&parsed.meta_file, &parsed.output_file, &parsed.pdf_data_file, &parsed.pdf_file}) {
    if (path->empty() || path->starts_with('-')) return std::nullopt;
  }
  return parsed;
}

// The whole file, or the system's reason why it cannot be read.
bool read_file(const std::string& path, std::string& text, std::string& reason) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    reason = std::strerror(EISDIR);
    return false;
  }
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      close(fd);
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_WRITE_ERROR;
}

// One US Letter page: the title, a line naming the source, then the rows in up to three
// columns, the type made smaller as the rows grow so that every row fits.
void draw_page(cairo_t* cr, const std::string& title, const std::string& source, const std::vector<Row>& rows) {
  const double width = 612, height = 792, margin = 48;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  cairo_move_to(cr, margin, margin + 10);
  cairo_show_text(cr, title.c_str());
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 9);
  cairo_move_to(cr, margin, margin + 26);
  cairo_show_text(cr, source.c_str());

  const double top = margin + 48;
  const size_t columns = rows.size() <= 60 ? 1 : rows.size() <= 130 ? 2 : 3;
  const size_t per_column = std::max<size_t>(1, (rows.size() + columns - 1) / columns);
  const double line = std::min(12.0, (height - margin - top) / static_cast<double>(per_column));
  const double column_width = (width - 2 * margin) / static_cast<double>(columns);
  cairo_set_font_size(cr, line * 0.8);
  for (size_t i = 0; i < rows.size(); ++i) {
    const double x = margin + static_cast<double>(i / per_column) * column_width;
    const double y = top + static_cast<double>(i % per_column + 1) * line;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, rows[i].value.c_str(), &extents);
    const double value_x = x + column_width - 12 - extents.x_advance;
    // A long key is cut short rather than run into its value.
    cairo_save(cr);
    cairo_rectangle(cr, x, y - line, std::max(0.0, value_x - x - 6), line * 1.5);
    cairo_clip(cr);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, rows[i].key.c_str());
    cairo_restore(cr);
    cairo_move_to(cr, value_x, y);
    cairo_show_text(cr, rows[i].value.c_str());
  }
}

int fail(const std::string& message) {
  std::printf("%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Arguments> args = parse_arguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!args) return fail(std::string(kUsage));

  std::string meta, output, pdf_data, reason;
  if (!read_file(args->meta_file, meta, reason)) return fail("Could not read form data " + args->meta_file + ": " + reason);
  if (!read_file(args->pdf_data_file, pdf_data, reason)) {
    return fail("Could not read form data " + args->pdf_data_file + ": " + reason);
  }
  if (!read_file(args->output_file, output, reason)) {
    return fail("Could not read output file " + args->output_file + ": " + reason);
  }
  std::vector<std::string> meta_lines = lines_of(meta);
  std::string title = meta_lines.empty() ? "" : meta_lines[0];
  if (title.starts_with("Title:")) title.erase(0, title.find_first_not_of(" \t", 6));
  std::vector<Row> rows = rows_of(lines_of(output));
  if (args->round_to_whole) {
    for (Row& row : rows) row.value = whole_dollars(row.value);
  }
  std::string source = "Totals of " + args->output_file + " (Velltax stand-in: not an official form)";
  if (args->round_to_whole) source += ", in whole dollars";

  FILE* file = std::fopen(args->pdf_file.c_str(), "wb");
  if (!file) return fail("Could not write PDF file " + args->pdf_file + ": " + std::strerror(errno));
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write_to_file, file, 612, 792);
  cairo_t* cr = cairo_create(surface);
  draw_page(cr, title, source, rows);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  bool closed = std::fclose(file) == 0;
  if (status != CAIRO_STATUS_SUCCESS || !closed) {
    std::remove(args->pdf_file.c_str());
    return fail("Could not write PDF file " + args->pdf_file + ": " +
                (status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : std::strerror(errno)));
  }
  std::printf("Stand-in PDF filler: %zu lines of %s drawn on 1 page of %s.\n", rows.size(), args->output_file.c_str(),
              args->pdf_file.c_str());
  return 0;
}
