#pragma once
// Readers of picture files the platform does not read itself. The library registers its GIF
// and JPEG readers here (the platform may not depend on the library); com::Picture asks them
// for bytes that are neither a bitmap file nor the runtime's picture record, and a picture
// made so keeps its file's bytes (saving it writes them back unchanged).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace com {

struct DecodedPicture {
    int width = 0, height = 0;
    // 0x00RRGGBB, rows top-down.
    std::vector<std::uint32_t> pixels;
    // One byte a pixel, 1 where the picture is transparent (a GIF's transparent colour);
    // empty for an opaque picture.
    std::vector<std::uint8_t> transparent;

    // An icon or cursor file gives an icon (a cursor) rather than a bitmap: `transparent` is
    // its mask, `alpha` (one byte a pixel, straight; empty: none) its colours' alpha, and a
    // cursor has its hot spot.
    enum class Kind : std::uint8_t { Bitmap, Icon, Cursor };
    Kind kind = Kind::Bitmap;
    std::vector<std::uint8_t> alpha;
    int hot_x = 0, hot_y = 0;
};

// Answers true with the picture when the bytes are of its format.
using PictureDecoder = std::function<bool(std::span<const std::uint8_t> bytes, DecodedPicture& out)>;

// Registers a reader under a name ("GIF", "JPEG", "ICO"); registering a name again replaces it.
void register_picture_decoder(std::string name, PictureDecoder decoder);

// The first registered reader that takes the bytes, in the order of registration.
bool decode_picture(std::span<const std::uint8_t> bytes, DecodedPicture& out);

}  // namespace com
