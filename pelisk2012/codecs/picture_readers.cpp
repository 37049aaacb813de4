#include "pelisk2012/codecs/picture_readers.h"

#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/codecs/jpeg_picture.h"
#include "platform/com/picture_decoders.h"

namespace pelisk {

// The raster (bottom-up, premultiplied B, G, R, A) as the picture's rows top-down; a pixel
// whose alpha is 0 is transparent.
void to_picture(const Raster& r, com::DecodedPicture& out, bool with_transparency) {
    out.width = r.width;
    out.height = r.height;
    out.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
    if (with_transparency) out.transparent.assign(out.pixels.size(), 0);
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* row = r.row(r.height - 1 - y);
        for (int x = 0; x < r.width; ++x) {
            const std::uint8_t* p = row + x * 4;
            std::size_t i = static_cast<std::size_t>(y) * r.width + x;
            out.pixels[i] = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
            if (with_transparency && p[3] == 0) out.transparent[i] = 1;
        }
    }
}

namespace {

bool read_gif(std::span<const std::uint8_t> bytes, com::DecodedPicture& out) {
    Raster r;
    if (gif::read(bytes, r) != gif::ReadResult::Loaded || r.empty()) return false;
    to_picture(r, out, true);
    return true;
}

bool read_jpeg(std::span<const std::uint8_t> bytes, com::DecodedPicture& out) {
    Raster r;
    if (!jpeg::decode_picture(bytes, r) || r.empty()) return false;
    to_picture(r, out, false);
    return true;
}

// Loaded with the library: the readers are there before any form is read.
const bool registered = [] {
    register_picture_readers();
    return true;
}();

}  // namespace

void register_picture_readers() {
    com::register_picture_decoder("GIF", read_gif);
    com::register_picture_decoder("JPEG", read_jpeg);
}

}  // namespace pelisk
