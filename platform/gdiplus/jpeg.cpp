// JPEG through libjpeg-turbo. Its errors come back through a jump to the set-up point;
// everything that must be freed lives outside the jumped-over frames.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// Before libjpeg's header, whose TRUE and FALSE macros would spoil the platform's names.
#include "platform/gdiplus/gdiplus_internal.h"

#include <jpeglib.h>

#include "platform/gdiplus/jpeg_bounds.h"

namespace gdiplus {

namespace {

// The error manager must stay the first member: libjpeg hands back only info->err, and on_error
// casts that pointer to the whole trap to reach the jump buffer.
struct ErrorTrap {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this leaves by the jump: setjmp in decode_into
// or encode_into returns a second time, with 1, and the branch there frees libjpeg's state.
void on_error(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    std::longjmp(trap->jump, 1);
}

void no_message(j_common_ptr) {}

// Each way out destroys the decompressor. The picture belongs to decode_jpeg, which discards it
// when the status is not Ok, so a failure halfway may leave it partly filled.
Status decode_into(const std::uint8_t* data, std::size_t size, GpImage& image) {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.base);
    trap.base.error_exit = on_error;
    trap.base.output_message = no_message;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return UnknownImageFormat;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return UnknownImageFormat;
    }
    // Checked before decompression starts: a progressive or multi-scan picture makes libjpeg
    // allocate coefficients for the whole picture there.
    if (const jpeg_bounds::Refusal refused = jpeg_bounds::header_refusal(info, size); refused != jpeg_bounds::Refusal::None) {
        jpeg_destroy_decompress(&info);
        return refused == jpeg_bounds::Refusal::TooLarge ? OutOfMemory : UnknownImageFormat;
    }
    // Set after the header is read, which picks default output settings, and before the start,
    // which works out output_components from it: four bytes a pixel in the order B, G, R, A.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.output_width) * info.output_height;
    if (!jpeg_bounds::output_acceptable(info.output_width, info.output_height) || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return UnknownImageFormat;
    }
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    image.stride = image.width * 4;
    try {
        image.owned.assign(static_cast<std::size_t>(pixels) * 4, 0);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&info);
        return OutOfMemory;
    }
    image.scan0 = image.owned.data();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.owned.data() + static_cast<std::size_t>(info.output_scanline) * image.stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // libjpeg fills the fourth byte with 255: the pixels are opaque.
    return Ok;
}

// The row, buffer and length live in encode_jpeg because a jump back here runs no destructors and
// may leave this frame's changed locals indeterminate.
bool encode_into(const GpImage& image, int quality, std::vector<std::uint8_t>& row,
                 unsigned char*& buffer, unsigned long& length) {
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.base);
    trap.base.error_exit = on_error;
    trap.base.output_message = no_message;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    // Needs in_color_space already set, since it derives the file's colour space from it, and must
    // precede the quality, which it would reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        const std::uint8_t* seen = image.seen_row(y);
        if (image.flip_x) {
            // Mirrored: in a row of 3 pixels, x = 0 takes pixel 2 and x = 2 takes pixel 0.
            for (int x = 0; x < image.width; ++x)
                std::memcpy(row.data() + 4 * x, seen + 4 * (image.width - 1 - x), 4);
        } else {
            std::memcpy(row.data(), seen, static_cast<std::size_t>(image.width) * 4);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

Status decode_jpeg(const std::uint8_t* data, std::size_t size, GpImage** out) {
    *out = nullptr;
    // The upper limit keeps the cast in decode_into from cutting the size short where unsigned
    // long has 32 bits.
    if (!data || size == 0 || size > std::numeric_limits<unsigned long>::max()) return UnknownImageFormat;
    auto image = std::make_unique<GpImage>();
    const Status status = decode_into(data, size, *image);
    if (status == Ok) *out = image.release();
    return status;
}

// When encoding fails, out keeps what it held before the call.
bool encode_jpeg(const GpImage& image, int quality, std::vector<std::uint8_t>& out) {
    if (image.width <= 0 || image.height <= 0 || !image.scan0) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 4);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const bool ok = encode_into(image, quality, row, buffer, length);
    if (ok && buffer) out.assign(buffer, buffer + length);
    // libjpeg gets the buffer from malloc, hence free and not delete[].
    std::free(buffer);
    return ok && !out.empty();
}

}  // namespace gdiplus
