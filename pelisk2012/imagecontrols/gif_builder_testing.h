#pragma once
// GIF files built by hand for the animated image's tests and benchmarks: any number of
// frames, each with its place, size, colour indexes, graphic control extension, local table
// and interlacing, written exactly as asked (so that damaged and unusual files can be made).

#include <cstdint>
#include <string>
#include <vector>

namespace pelisk::gifanim::testing {

struct FrameLayout {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indexes;  // picture order, rows from the top
    bool control = false;               // writes a graphic control extension
    std::int32_t disposal = 0;          // its 3-bit field
    std::int32_t delay = 0;             // hundredths of a second
    std::int32_t transparent = -1;      // index, or -1 for none
    std::vector<std::int32_t> local_table;  // 0xRRGGBB entries (a power of two, 2 to 256)
    bool interlaced = false;
    std::int32_t code_size = 0;  // 0: from the table's size
};

struct GifLayout {
    std::string signature = "GIF89a";
    std::int32_t screen_width = 0, screen_height = 0;  // 0: the frames' bounding box
    std::vector<std::int32_t> global_table;            // 0xRRGGBB; empty: none
    std::int32_t loops = -1;                           // -1: no loop block
    std::vector<FrameLayout> frames;
    bool trailer = true;
};

std::vector<std::uint8_t> build_gif(const GifLayout& layout);

// A frame of one colour index.
FrameLayout solid_frame(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                      std::uint8_t index);
// A table of n grey levels (entry i = i * 0x010101 scaled to n), n a power of two.
std::vector<std::int32_t> grey_table(std::int32_t n);

// An animation like those of the benchmarks: `frames` frames of width x height with moving
// content over 256 colours.
std::vector<std::uint8_t> moving_gif(std::int32_t frames, std::int32_t width, std::int32_t height);

}  // namespace pelisk::gifanim::testing
