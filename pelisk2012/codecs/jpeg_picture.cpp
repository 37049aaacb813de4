#include "pelisk2012/codecs/jpeg_picture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/gdiplus/jpeg_bounds.h"

namespace pelisk::jpeg {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void on_error(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

void on_message(j_common_ptr) {}

namespace bounds = gdiplus::jpeg_bounds;

// Kept free of objects with destructors: libjpeg reports errors by a long jump back here.
bool run_decoder(const std::uint8_t* data, unsigned long size, Raster* out, bool* too_large) {
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.output_message = on_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A header that asks for more than the data can hold is refused before anything its
    // size is allocated (a few hundred bytes may declare gigabytes of grey picture).
    if (const bounds::Refusal refused = bounds::header_refusal(info, size); refused != bounds::Refusal::None) {
        *too_large = refused == bounds::Refusal::TooLarge;
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || !bounds::output_acceptable(info.output_width, info.output_height) ||
        !out->allocate(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPLE* line = reinterpret_cast<JSAMPLE*>(out->row(0));  // scratch: the bottom row is written last
    while (info.output_scanline < info.output_height) {
        const std::int32_t y = std::int32_t(info.output_height - 1 - info.output_scanline);
        std::uint8_t* row = out->row(y);
        line = row;
        jpeg_read_scanlines(&info, &line, 1);
        // RGB triples were written from the row's start; widen them to B, G, R, A in place,
        // from the right so that nothing is overwritten before it is read.
        for (std::int32_t x = out->width - 1; x >= 0; --x) {
            const std::uint8_t r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool decode_picture(std::span<const std::uint8_t> data, Raster& out, bool* too_large) {
    bool refused_size = false;
    if (too_large) *too_large = false;
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return false;
    if (!run_decoder(data.data(), static_cast<unsigned long>(data.size()), &out, too_large ? too_large : &refused_size)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace pelisk::jpeg
