#include "pelisk2012/propertypages/picture_loader.h"

#include "pelisk2012/codecs/bmp_codec.h"
#include "pelisk2012/codecs/ico_codec.h"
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

bool read_ico(std::span<const std::uint8_t> bytes, com::DecodedPicture& out) {
    // An icon file starts 0, 0, type 1 (icon) or 2 (cursor); its 32 x 32 entry (or the
    // nearest) is taken, as the system's loader takes its default size.
    if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || (bytes[2] != 1 && bytes[2] != 2) || bytes[3] != 0)
        return false;
    Raster r;
    ico::Directory directory;
    if (ico::load(bytes, 32, 32, 32, r, directory) != ico::LoadResult::Loaded || r.empty()) return false;
    to_picture(r, out, true);
    return true;
}

const bool registered = [] {
    register_page_picture_readers();
    return true;
}();

}  // namespace

void register_page_picture_readers() {
    com::register_picture_decoder("BMP", read_bmp);
    com::register_picture_decoder("ICO", read_ico);
}

}  // namespace pelisk
