#pragma once
// The core of the PNG reader: from PNG bytes to premultiplied BGRA pixels, bottom row
// first, with the alpha kind. `cPNGparser` lays it over the image object; tests and the
// fuzzer use it directly with a plain buffer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelisk {

// Alpha kinds, with the values of the library's enumeration.
enum class PngAlphaKind : int { None = 0, Simple = 1, Complex = 2 };

// Where the decoded pixels go.
class PngPixelTarget {
public:
    virtual ~PngPixelTarget() = default;
    // Makes a cleared image of width x height pixels (4 bytes each, rows of width x 4
    // bytes, bottom row first) and answers its first byte, or null when it cannot.
    virtual std::uint8_t* create(std::int32_t width, std::int32_t height) = 0;
    // Drops the image made by `create` (a decode that failed after making it).
    virtual void destroy() = 0;
    virtual void set_alpha_kind(PngAlphaKind kind) = 0;
};

// A target that keeps the pixels in memory.
class PngPixelBuffer : public PngPixelTarget {
public:
    std::uint8_t* create(std::int32_t width, std::int32_t height) override;
    void destroy() override;
    void set_alpha_kind(PngAlphaKind kind) override { alpha_kind = kind; }

    bool has_image() const { return width > 0; }

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
    PngAlphaKind alpha_kind = PngAlphaKind::None;
};

struct PngReadOptions {
    // Images of more pixels than this are refused (0: only the header's own limit). The
    // fuzzer keeps its memory small with it.
    std::int64_t max_pixels = 0;
    // zlib inflates first and the own inflate takes over when it refuses, the other way
    // round from the default (tests and benchmarks compare the two; the image is the same).
    bool zlib_inflates_first = false;
};

// What happened on the way (tests).
struct PngReadTrace {
    bool zlib_bound = false;         // zlib's uncompress was found and a caller created
    bool zlib_inflated = false;      // zlib produced the image data
    bool own_inflate_ran = false;    // the library's own inflate was tried
    bool crc_failed = false;         // a chunk's CRC did not match
    bool header_accepted = false;    // an IHDR passed its tests
    bool image_created = false;      // the target was asked for an image
};

// Reads PNG bytes. False when they do not start with the PNG signature (nothing else is
// done); True otherwise, whether or not an image was made: the target tells. zlib, when it
// is present, checks the CRCs of IHDR, PLTE, tRNS and IDAT (without it they go unchecked)
// and inflates the image data when the library's own inflate refuses it.
bool read_png(std::span<const std::uint8_t> data, PngPixelTarget& target,
              const PngReadOptions& options = {}, PngReadTrace* trace = nullptr);

// The first eight bytes are the PNG signature.
bool png_signature_matches(std::span<const std::uint8_t> data);

}  // namespace pelisk
