#pragma once
// The library's GIF and JPEG readers offered to the runtime's picture object, so that
// pictures in form files, LoadPicture and the clipboard may be GIF or JPEG files (read by
// the library, kept as their bytes).

namespace pelisk {

// Registers the readers with com (once is enough; again does no harm). The library does it
// when it is loaded.
void register_picture_readers();

}  // namespace pelisk
