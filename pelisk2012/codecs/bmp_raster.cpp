/*
 * Holds the memory and alpha rules of the plain raster. Raster::allocate gives a zeroed buffer
 * within the size limits, and once it is filled analyze_alpha classifies the pixels and, on
 * request, rewrites them. The analysis needs a full pass before the rewriting one, because a
 * single straight pixel near the end changes how all the others are treated. The pixel limit is
 * shared by the whole process and read at each allocation, so changing it leaves existing rasters
 * alone.
 */
#include "pelisk2012/codecs/bmp_raster.h"

#include "platform/base/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelisk {

namespace {
std::int64_t g_pixel_limit = 0;
}

void set_raster_pixel_limit(std::int64_t pixels) { g_pixel_limit = pixels; }
std::int64_t raster_pixel_limit() { return g_pixel_limit; }

bool Raster::allocate(std::int64_t w, std::int64_t h) {
    // Clearing first means that every failure below leaves an empty raster with format Error,
    // never the previous picture.
    clear();
    if (w <= 0 || h <= 0) return false;
    // At 4 bytes a pixel this allows 536870911 pixels: 23170 x 23170 passes, 23171 x 23171 does
    // not.
    if (w * h > INT32_MAX / 4) return false;
    if (g_pixel_limit > 0 && w * h > g_pixel_limit) return false;
    try {
        bits.assign(std::size_t(w * h * 4), 0);
    } catch (const std::bad_alloc&) {
        bits.clear();
        return false;
    }
    width = std::int32_t(w);
    height = std::int32_t(h);
    alpha = AlphaKind::Simple;
    format = image_format::None;
    return true;
}

void Raster::clear() {
    bits.clear();
    // clear() alone keeps the capacity, so this asks for the memory back.
    bits.shrink_to_fit();
    width = height = 0;
    alpha = AlphaKind::None;
    format = image_format::Error;
}

RasterView view_of(const Raster& r) {
    RasterView v;
    v.width = r.width;
    v.height = r.height;
    v.bits = r.bits.empty() ? nullptr : r.bits.data();
    v.stride = r.width * 4;
    v.alpha = r.alpha;
    return v;
}

AlphaAnalysis analyze_alpha(std::uint8_t* bits, std::int32_t width, std::int32_t height,
                            std::int32_t stride, bool apply) {
    AlphaAnalysis result;
    bool seen_zero = false, seen_full = false, seen_partial = false;
    bool premultiplied = true;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = bits + std::ptrdiff_t(y) * stride;
        for (std::int32_t x = 0; x < width; ++x, p += 4) {
            const std::uint8_t a = p[3];
            if (a == 0) {
                seen_zero = true;
                if (premultiplied && (p[0] | p[1] | p[2])) premultiplied = false;
            } else if (a == 255) {
                seen_full = true;
            } else {
                seen_partial = true;
                // Premultiplying never leaves a colour above its alpha, so a colour of 200 at
                // alpha 128 proves the image straight.
                if (premultiplied && (p[0] > a || p[1] > a || p[2] > a)) premultiplied = false;
            }
        }
    }
    if (seen_partial) {
        result.kind = AlphaKind::Complex;
    } else if (seen_zero && seen_full) {
        result.kind = AlphaKind::Simple;
    } else {
        result.kind = AlphaKind::None;  // all 0 or all 255
    }
    if (result.kind == AlphaKind::None) {
        result.format = image_format::Bitmap;
    } else {
        result.format = premultiplied ? image_format::BitmapPARGB : image_format::BitmapARGB;
    }
    if (!apply) return result;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* p = bits + std::ptrdiff_t(y) * stride;
        for (std::int32_t x = 0; x < width; ++x, p += 4) {
            // This covers all-zero alpha too: the colours stay as they are, even if the scan found
            // them not premultiplied.
            if (result.kind == AlphaKind::None) {
                p[3] = 255;
            } else if (!premultiplied) {
                const unsigned a = p[3];
                if (a == 0) {
                    p[0] = p[1] = p[2] = 0;
                } else if (a != 255) {
                    // The division truncates: 200 at alpha 128 becomes 25600 / 255 = 100.
                    p[0] = std::uint8_t(p[0] * a / 255);
                    p[1] = std::uint8_t(p[1] * a / 255);
                    p[2] = std::uint8_t(p[2] * a / 255);
                }
            }
        }
    }
    return result;
}

AlphaAnalysis analyze_alpha(Raster& r, bool apply) {
    return analyze_alpha(r.bits.data(), r.width, r.height, r.width * 4, apply);
}

AlphaKind scan_alpha_kind(const RasterView& v) {
    if (v.empty()) return AlphaKind::None;
    // The const_cast holds only because apply is false, which makes analyze_alpha return before
    // its writing pass.
    return analyze_alpha(const_cast<std::uint8_t*>(v.bits), v.width, v.height, v.stride, false).kind;
}

void make_opaque(Raster& r) {
    for (std::size_t i = 3; i < r.bits.size(); i += 4) r.bits[i] = 255;
}

std::int32_t scan_line_bytes(std::int32_t bit_count, std::int32_t width) {
    // Rows are padded to 4 bytes: 24 bits x 5 pixels gives 120 + 31 = 151, rounded down to 128
    // bits, or 16 bytes.
    const std::int64_t bits = std::int64_t(bit_count) * width + 31;
    if (bits < 0 || bits > INT32_MAX) return -1;
    return std::int32_t((bits & ~std::int64_t(31)) / 8);
}

bool save_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path.empty()) return false;
    // Pictures are ordinary documents: a new file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A mask of 022 gives the file mode 0644.
    return vb::write_file_atomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        0666 & ~mask);
}

}  // namespace pelisk
