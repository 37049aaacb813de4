// libFuzzer target for the PNG reader: every input is read with zlib (CRCs checked), the own
// inflate first and then zlib first, which must give the same image, and once without zlib
// (CRCs skipped), so mutated chunks reach the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pelisk2012/codecs/png_reader.h"
#include "pelisk2012/foundation/zlib_binding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelisk;
    PngReadOptions options;
    options.max_pixels = 1 << 22;
    std::span<const std::uint8_t> bytes(data, size);
    {
        PngPixelBuffer image;
        read_png(bytes, image, options);
        if (image.has_image() &&
            image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
            std::abort();
        }
        // Which inflater runs first must not show.
        PngReadOptions zlib_first = options;
        zlib_first.zlib_inflates_first = true;
        PngPixelBuffer other;
        read_png(bytes, other, zlib_first);
        if (other.has_image() != image.has_image() || other.pixels != image.pixels) std::abort();
    }
    {
        ScopedZlibSwitches off(ZlibSwitches{.library_present = false});
        PngPixelBuffer image;
        read_png(bytes, image, options);
        // Premultiplied: no colour byte above its alpha.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            const std::uint8_t a = image.pixels[i + 3];
            if (image.pixels[i] > a || image.pixels[i + 1] > a || image.pixels[i + 2] > a) std::abort();
        }
    }
    return 0;
}
