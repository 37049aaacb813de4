#pragma once
// The library's GIF, JPEG and icon readers offered to the runtime's picture object, so that
// pictures in form files, LoadPicture and the clipboard may be GIF, JPEG, ICO or CUR files
// (read by the library, kept as their bytes; an icon file gives an icon picture).

#include "platform/com/picture_decoders.h"

namespace pelisk {

struct Raster;
// A raster as a decoded picture (rows top-down; with_transparency: alpha 0 is transparent),
// for readers registered elsewhere in the library.
void to_picture(const Raster& r, com::DecodedPicture& out, bool with_transparency);

// Registers the readers with com (once is enough; again does no harm). The library does it
// when it is loaded.
void register_picture_readers();

}  // namespace pelisk
