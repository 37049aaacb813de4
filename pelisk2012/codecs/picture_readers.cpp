#include "pelisk2012/codecs/picture_readers.h"

#include <algorithm>
#include <string>

#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/codecs/ico_codec.h"
#include "pelisk2012/codecs/jpeg_picture.h"
#include "platform/base/error.h"
#include "platform/com/picture_decoders.h"
#include "platform/gdiplus/jpeg_bounds.h"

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
    bool too_large = false;
    if (!jpeg::decode_picture(bytes, r, &too_large) || r.empty()) {
        if (too_large)
            vb::raise(vb::ErrorNumber::OutOfMemory,
                      "Out of memory: the JPEG picture has more than " + std::to_string(gdiplus::jpeg_bounds::kMaxPixels) +
                          " pixels, the most a picture may have",
                      "Picture");
        return false;
    }
    to_picture(r, out, false);
    return true;
}

bool read_ico(std::span<const std::uint8_t> bytes, com::DecodedPicture& out) {
    // An icon file starts 0, 0, type 1 (icon) or 2 (cursor); its 32 x 32 entry (or the
    // nearest) is taken, as the system's loader takes its default size.
    if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || (bytes[2] != 1 && bytes[2] != 2) || bytes[3] != 0)
        return false;
    Raster r;
    ico::Directory directory;
    if (ico::load(bytes, 32, 32, 32, r, directory) != ico::LoadResult::Loaded || r.empty()) return false;
    to_picture(r, out, true);
    // The icon keeps its soft edges: straight colours with their alpha.
    out.alpha.assign(out.pixels.size(), 0);
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* row = r.row(r.height - 1 - y);
        for (int x = 0; x < r.width; ++x) {
            const std::uint8_t* p = row + x * 4;
            const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
            const unsigned a = p[3];
            out.alpha[i] = static_cast<std::uint8_t>(a);
            if (a == 0 || a == 255) continue;
            auto straight = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
            out.pixels[i] = straight(p[2]) << 16 | straight(p[1]) << 8 | straight(p[0]);
        }
    }
    out.kind = directory.type() == 2 ? com::DecodedPicture::Kind::Cursor : com::DecodedPicture::Kind::Icon;
    if (out.kind == com::DecodedPicture::Kind::Cursor) {
        // A cursor file's directory entry keeps the hot spot where an icon's keeps planes and
        // depth (the parsed directory holds the depth there, so the file's own bytes are read).
        const std::size_t at = 6 + static_cast<std::size_t>(directory.ChooseEntry(32, 32, 32) - 1) * 16;
        if (at + 8 <= bytes.size()) {
            out.hot_x = bytes[at + 4] | bytes[at + 5] << 8;
            out.hot_y = bytes[at + 6] | bytes[at + 7] << 8;
        }
    }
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
    com::register_picture_decoder("ICO", read_ico);
}

}  // namespace pelisk
