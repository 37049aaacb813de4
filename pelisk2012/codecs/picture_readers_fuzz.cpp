// Hostile bytes as a picture, as LoadPicture and a form's picture property hand them over:
// the readers for what is not a bitmap (GIF, JPEG, icon, cursor) give a picture with as
// many pixels as it says or none, and the picture object made from any bytes is a picture
// whose bytes read back the same, or the error for an invalid picture (or one too large).
#include <cstddef>
#include <cstdint>

#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/codecs/picture_readers.h"
#include "platform/base/error.h"
#include "platform/com/picture.h"
#include "platform/com/picture_decoders.h"

namespace {

bool expected_error(const vb::Error& e) { return e.number() == 481 || e.number() == 7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        pelisk::register_picture_readers();
        return true;
    }();
    (void)once;
    pelisk::set_raster_pixel_limit(1 << 18);
    com::DecodedPicture p;
    try {
        if (com::decode_picture({data, size}, p)) {
            const std::size_t n = std::size_t(p.width) * std::size_t(p.height);
            if (p.width <= 0 || p.height <= 0 || p.pixels.size() != n) __builtin_trap();
            if (!p.transparent.empty() && p.transparent.size() != n) __builtin_trap();
            if (!p.alpha.empty() && p.alpha.size() != n) __builtin_trap();
        }
    } catch (const vb::Error& e) {
        if (e.number() != 7) __builtin_trap();
    }

    const vb::ByteArray bytes(data, data + size);
    try {
        const auto picture = com::Picture::from_bytes(bytes);
        const auto again = com::Picture::from_bytes(picture->to_bytes());
        if (again->pixel_width() != picture->pixel_width()) __builtin_trap();
    } catch (const vb::Error& e) {
        if (!expected_error(e)) __builtin_trap();
    }
    return 0;
}
