#pragma once
// The animated image's frame store and its GIF block reader. The reader walks every block of
// a GIF87a or GIF89a file and records, per image, where its bytes lie, its place and size,
// display time, disposal, transparency and colour table, and the animation's size and loop
// count. It decompresses nothing: the frames are decoded into the frame strip afterwards
// (gif_strip.h).
//
// Positions in `GifBytes` are 1-based, as the frame records and the block table keep them.
// Every file is untrusted: a read past the end ends the parse with the images completed
// before it, and spans that run past the end are clamped where they are used.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelisk::gifanim {

struct GifFrame {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Delay = 0;            // milliseconds
    std::int32_t ColorTableIndex = 0;  // 0 the global table, n the n-th local one
    // Until decoded: the 1-based position of the frame's first block ("!" of its graphic
    // control extension, else "," of its descriptor); from decoding on its x in the strip.
    std::int32_t StripX = 0;
    std::uint8_t TransparentIndex = 0;
    std::uint8_t HasTransparency = 0;
    std::uint8_t Disposal = 0;
};

struct GifBlock {
    std::int32_t Length = 0;
    std::int32_t Start = 0;  // 1-based position of the image descriptor's ","
};

struct GifInfoRecord {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Loops = 0;  // 0 endless
    float ScaleX = 0.0f;     // 0 not computed yet
    float ScaleY = 0.0f;
};

// Entries 0..n-1 the colours as R x 65536 + G x 256 + B, entry 256 the count n.
using ColorTable = std::array<std::int32_t, 257>;

struct GifPalettes {
    std::int32_t CurrentTable = 0;
    std::vector<ColorTable> ColorTables;
};

// The most images one file may hold (the reader's counter is 16-bit signed).
inline constexpr std::int32_t max_gif_frames = 32767;

class FrameStore {
public:
    // The file as given, GifBytes(1..N) held at [0..N-1].
    std::vector<std::uint8_t> GifBytes;
    GifInfoRecord GifInfo;
    // Frames(1..count) at [0..count-1].
    std::vector<GifFrame> Frames;
    // BlockTable(i) at [i-1]; it always has an entry past the last frame while parsing.
    std::vector<GifBlock> BlockTable;
    GifPalettes Palettes;
    GifPalettes CachedPalettes;
    std::array<std::int32_t, 9> Pow2{};
    std::vector<std::uint8_t> ScratchBytes;
    std::int64_t ReadPos = 0;

    std::int32_t frame_count() const { return static_cast<std::int32_t>(Frames.size()); }
    GifFrame& frame(std::int32_t i) { return Frames[static_cast<std::size_t>(i - 1)]; }
    const GifFrame& frame(std::int32_t i) const { return Frames[static_cast<std::size_t>(i - 1)]; }
    GifBlock& block(std::int32_t i) { return BlockTable[static_cast<std::size_t>(i - 1)]; }
    ColorTable& table(std::int32_t t) { return Palettes.ColorTables[static_cast<std::size_t>(t)]; }
    std::int64_t size() const { return static_cast<std::int64_t>(GifBytes.size()); }

    // Fills Pow2 with 1, 2, 4 ... 256.
    void FillPow2();
    // Fills the store from GifBytes; the number of images kept (0 for no GIF).
    std::int32_t ParseGif();
    // Empties what a parse fills (not GifBytes, GifInfo or ScratchBytes).
    void clear_parsed();

    // The byte readers; the first two raise EndOfFile past the data.
    std::uint8_t ReadGifByte();
    std::uint32_t ReadGifWord();
    void ReadGifBlock(std::int32_t n);
    void SkipGifSubBlocks();
    void ReadColorTable(std::int32_t table, std::int32_t bits);

    struct EndOfFile {};

private:
    std::uint8_t at(std::int64_t pos) const { return GifBytes[static_cast<std::size_t>(pos - 1)]; }
};

// True when the name is empty or none of its characters is above U+00FF.
bool IsNarrowName(std::string_view utf8);

}  // namespace pelisk::gifanim
