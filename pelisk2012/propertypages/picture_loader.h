#pragma once
// LoadPicture of the pages' pictures: the runtime's picture object also reads bitmaps of
// every depth (1, 4, 8, 16 bits, RLE, bit fields) and, through the library's picture readers,
// icons, by the library's codecs.

namespace pelisk {

// Registers the readers (once is enough; again does no harm).
void register_page_picture_readers();

}  // namespace pelisk
