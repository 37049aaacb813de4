/*
 * It reads a window of GIF bytes into a c32bppDIB by way of a Raster, and encodes the image back
 * to a file or array. The three outcomes of the decoder are folded into a bool and the state of
 * the host.
 */
#include "pelisk2012/codecs/cGIFparser.h"

#include "pelisk2012/codecs/bmp_host.h"
#include "pelisk2012/codecs/gif_codec.h"

namespace pelisk {

bool cGIFparser::LoadStream(std::span<const std::uint8_t> Stream, c32bppDIB& Host, std::int32_t Start,
                            std::int32_t Length) {
    std::span<const std::uint8_t> window;
    if (Length <= 0 || !stream_window(Stream, Start, Length, window)) return false;
    Raster raster;
    switch (gif::read(window, raster)) {
        case gif::ReadResult::NotGif: return false;
        case gif::ReadResult::Damaged: Host.DestroyDIB(); return true;
        case gif::ReadResult::Loaded: raster_to_host(raster, Host); return true;
    }
    return false;
}

bool cGIFparser::SaveAsGIF(const c32bppDIB& Host, std::string_view FileName, std::vector<std::uint8_t>& OutBytes,
                           bool& ReducePalette, std::uint8_t& AlphaThreshold) {
    const RasterView view = host_view(Host);
    if (view.empty()) return false;
    // The encoder works on a copy, so the caller's flag changes only after the bytes have been
    // delivered.
    bool reduce = ReducePalette;
    const auto bytes = gif::write(view, reduce, AlphaThreshold);
    if (!deliver_bytes(bytes, FileName, OutBytes)) return false;
    ReducePalette = reduce;
    return true;
}

}  // namespace pelisk
