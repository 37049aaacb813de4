#pragma once
// Drawing laid-out pages with cairo: onto an image (the preview) or into a PDF file (export
// and printing). Texts use the faces of fonts/fonts.conf, the same files the screens use.
// Pictures (PNG or JPEG files) are fitted into their box keeping their aspect, centred.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/layout.h"

typedef struct _cairo cairo_t;

namespace report {

// Draws one page with cairo's user space in millimetres (the caller scales); white paper.
void draw_page(cairo_t* cr, const Document& doc, std::size_t page_index);

// A page as 32-bit pixels (premultiplied BGRA, top row first) at `pixels_per_mm`.
struct PageImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, 0xAARRGGBB
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// A page of any size that fits the bounds below is drawn (in tiles, as cairo's surfaces hold
// at most 32,767 pixels a side); a larger one raises the engine's error (31037) naming the
// template and the line that set the page.
PageImage render_page(const Document& doc, std::size_t page_index, double pixels_per_mm);

// The largest page image the preview makes: 512 MiB of pixels, and no side beyond what a
// window's coordinates hold.
inline constexpr std::int64_t kMaxPageImagePixels = std::int64_t(1) << 27;
inline constexpr std::int64_t kMaxPageImageSide = 1 << 20;
bool page_fits(const Document& doc, double pixels_per_mm);
// Raises the engine's error above when the page does not fit.
void check_page_fits(const Document& doc, double pixels_per_mm);

// The two options of "Exportar para PDF" in Config.ini:
// - compress: pictures go into the file at 150 dots per inch of the size they print at
//   (a large logo or chart no longer carries its full resolution), so files get smaller;
// - optimise for printing: the file is written as PDF 1.4, which every printer driver and
//   print server reads, instead of cairo's default PDF 1.5.
struct PdfOptions {
    bool compress = false;
    bool optimise_for_printing = false;
};

// Writes the document as a PDF into `path`, replacing it only once the whole file is written
// and synced (a temporary file beside it, renamed over it): an export that fails midway, or
// is cut off by a file-size limit, keeps the previous file and leaves no temporary file.
// False (errno or `error` telling why) when the file could not be written.
bool write_pdf(const Document& doc, const std::string& path, const PdfOptions& options = {},
               std::string* error = nullptr);
// The same into memory (printing, tests).
std::string pdf_bytes(const Document& doc, const PdfOptions& options = {});

// Millimetres to points.
inline constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace report
