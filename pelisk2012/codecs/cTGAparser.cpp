/*
 * Connects the TGA codec to the image object: loading decodes part of a stream into a raster for
 * the host, and saving encodes a view of the host and delivers the bytes.
 */
#include "pelisk2012/codecs/cTGAparser.h"

#include "pelisk2012/codecs/bmp_host.h"
#include "pelisk2012/codecs/tga_codec.h"

namespace pelisk {

bool cTGAparser::LoadStream(std::span<const std::uint8_t> stream, c32bppDIB& host, std::int32_t streamOffset,
                            std::int32_t streamLength) {
    std::span<const std::uint8_t> window;
    if (streamLength <= 0 || !stream_window(stream, streamOffset, streamLength, window)) return false;
    Raster raster;
    // Decoding goes into a local raster, so host is not touched when the bytes do not read as TGA.
    if (!tga::read(window, raster)) return false;
    return raster_to_host(raster, host);
}

bool cTGAparser::SaveAsTGA(std::string_view FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB* host,
                           bool AllowPreMultipliedPixels, bool Compress, bool ReduceBitDepth) {
    if (!host) return false;
    const RasterView view = host_view(*host);
    if (view.empty()) return false;
    tga::WriteOptions options;
    options.allow_premultiplied = AllowPreMultipliedPixels;
    options.compress = Compress;
    options.reduce_bit_depth = ReduceBitDepth;
    return deliver_bytes(tga::write(view, options), FileName, outStream);
}

}  // namespace pelisk
