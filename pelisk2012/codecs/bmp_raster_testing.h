#pragma once
// Test fixtures shared by the codec tests: a private temporary folder, files, small
// rasters, and ImageMagick as the independent program that writes fixtures and decodes
// what our writers produce.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// ImageMagick's convert, when installed.
bool have_magick();
// Runs a shell command line built by the test itself (never from outside input); true on exit 0.
bool run(const std::string& command);

// A picture decoded by ImageMagick: straight R, G, B, A bytes, rows from the top.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> px;
};
// Decodes `path` (for example "x.gif[0]") with ImageMagick; empty on failure.
Rgba magick_decode(const std::string& path);

// The raster's pixels as straight R, G, B, A bytes from the top row (what decoders give).
Rgba to_rgba(const Raster& r);

// A premultiplied raster from straight R, G, B, A bytes, rows from the top.
Raster from_rgba(const Rgba& image);

// A photo-like test picture: smooth gradients, a few edges, a little deterministic noise.
Raster photo_like(int width, int height, bool with_alpha = false);

// Max absolute difference between two same-size RGBA pictures (255 when sizes differ).
int max_difference(const Rgba& a, const Rgba& b);
// The same over the colours as they show (premultiplied by their alpha), so that the
// colour of a fully transparent pixel and rounding at low alpha do not count.
int max_visible_difference(const Rgba& a, const Rgba& b);

// A 64-bit FNV-1a hash of bytes: files a writer made, pinned in a test without keeping them.
std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes);

}  // namespace pelisk::testing
