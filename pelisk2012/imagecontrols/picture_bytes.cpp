/*
 * Decodes image file bytes into a picture and files the untouched bytes in one map shared by both
 * functions, under the picture's handle. Making a picture also clears out entries whose bitmap is
 * gone; looking one up only reads the map and copies the bytes out.
 */
#include "pelisk2012/imagecontrols/picture_bytes.h"

#include <algorithm>
#include <map>

#include "pelisk2012/imaging/c32bppDIB.h"

namespace pelisk {

namespace {

// Bytes by picture handle. Handles are never reused, so an entry whose bitmap is gone is
// simply dropped the next time an entry is added.
std::map<std::uint32_t, std::vector<std::uint8_t>>& kept() {
    static std::map<std::uint32_t, std::vector<std::uint8_t>> m;
    return m;
}

void prune() {
    auto& m = kept();
    for (auto it = m.begin(); it != m.end();) {
        if (win::GetObjectType(win::HGDIOBJ{it->first}) == 0) it = m.erase(it);
        else ++it;
    }
}

}  // namespace

com::Ref<com::Picture> PictureFromBytes(const std::vector<std::uint8_t>& bytes, std::int32_t length) {
    if (length <= 0 || static_cast<std::size_t>(length) > bytes.size()) return {};
    std::vector<std::uint8_t> file(bytes.begin(), bytes.begin() + length);
    // The loader gets its own copy to work on, so the bytes kept are exactly those passed in.
    std::vector<std::uint8_t> work = file;
    auto dib = vb::make_ref<c32bppDIB>();
    if (!dib->LoadPicture_Stream(work, 0, 0, 0, 0, false, 32) || !dib->handle()) return {};
    const std::int32_t w = dib->Width(), h = dib->Height();
    // Straight colours, rows from the top; transparent pixels show black.
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    const std::uint8_t* bits = dib->BitsPointer();
    for (std::int32_t y = 0; y < h; ++y) {
        // The image's rows are stored bottom up, so row 0 of the output comes from the last one.
        const std::uint8_t* row = bits + std::size_t(h - 1 - y) * std::size_t(w) * 4;
        for (std::int32_t x = 0; x < w; ++x, row += 4) {
            const unsigned a = row[3];
            // Undoes the premultiplied alpha, rounding to nearest: 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128. Alpha 0 is answered first, as it would divide by zero.
            auto un = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            pixels[std::size_t(y) * w + x] = un(row[2]) << 16 | un(row[1]) << 8 | un(row[0]);
        }
    }
    com::Ref<com::Picture> picture = com::Picture::from_pixels(w, h, pixels.data());
    if (!picture || picture->empty()) return {};
    prune();
    kept()[picture->Handle()] = std::move(file);
    return picture;
}

bool picture_file_bytes(const com::Picture& picture, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    auto it = kept().find(picture.Handle());
    if (it == kept().end() || picture.empty()) return false;
    bytes = it->second;
    return true;
}

}  // namespace pelisk
