#include "pelisk2012/propertypages/picture_loader.h"

#include "pelisk2012/codecs/bmp_codec.h"
#include "pelisk2012/codecs/picture_readers.h"

namespace pelisk {

namespace {

bool read_bmp(std::span<const std::uint8_t> bytes, com::DecodedPicture& out) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    Raster r;
    if (!bmp::decode_picture(bytes, r) || r.empty()) return false;
    to_picture(r, out, false);
    return true;
}

const bool registered = [] {
    register_page_picture_readers();
    return true;
}();

}  // namespace

void register_page_picture_readers() {
    com::register_picture_decoder("BMP", read_bmp);
    // Icons come from the library's one icon reader, which every picture of a form uses.
    register_picture_readers();
}

}  // namespace pelisk
