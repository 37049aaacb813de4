#pragma once
// com::Picture: the runtime's picture object. It holds one GDI bitmap, icon or cursor (or
// nothing), owns that handle and deletes it when the last reference goes. Its size is in
// HIMETRIC (hundredths of a millimetre) as the picture object reports it; the pixel size
// is kept beside it.
//
// A picture is persisted as bytes (the side file of a form): `to_bytes` writes our own
// record (kind, size, hot spot, 32-bpp colour rows and, for icons and cursors, the mask),
// `from_bytes` reads that record back and also takes a plain uncompressed 24- or 32-bpp
// Windows bitmap file, and the files the registered readers take (picture_decoders.h: GIF,
// JPEG and ICO/CUR from the library). A picture read from such a file keeps the file's bytes,
// and `to_bytes` gives them back; a GIF's transparent colour stays transparent when drawn,
// and an icon or cursor file gives an icon or cursor picture (mask, alpha, hot spot).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/variant.h"
#include "platform/com/object.h"
#include "platform/gdi/gdi.h"

namespace com {

// The picture object's Type values.
enum class PictureType : std::int16_t { None = 0, Bitmap = 1, Metafile = 2, Icon = 3, EnhMetafile = 4 };
// What the handle is; a cursor reports the Type Icon, as the picture object does.
enum class PictureKind : std::uint8_t { None = 0, Bitmap = 1, Icon = 2, Cursor = 3 };

class Picture : public Object {
public:
    Picture() = default;  // the empty picture (Type None)
    ~Picture() override;

    // Takes ownership of the handle. A handle that is not a live object of that kind gives
    // an empty picture.
    static Ref<Picture> from_bitmap(win::HBITMAP bitmap);
    static Ref<Picture> from_icon(win::HICON icon);
    static Ref<Picture> from_cursor(win::HCURSOR cursor);
    // A 32-bpp bitmap picture of the given pixels (0x00RRGGBB, rows top-down).
    static Ref<Picture> from_pixels(int width, int height, const std::uint32_t* pixels);

    // The persisted form. `from_bytes` raises error 481 ("Invalid picture") on bytes that
    // are neither our record nor a bitmap file it can read; an empty array gives nothing.
    vb::ByteArray to_bytes() const;
    static Ref<Picture> from_bytes(const vb::ByteArray& bytes);
    // LoadPicture(file): reads the bytes of a file as above; error 53 when it cannot be read.
    static Ref<Picture> load_file(const std::string& path);

    PictureType Type() const;
    // The bytes of the file the picture was read from (GIF, JPEG); empty otherwise.
    const vb::ByteArray& file_bytes() const { return file_bytes_; }
    PictureKind kind() const { return kind_; }
    bool empty() const { return kind_ == PictureKind::None; }
    // The handle id, as the picture object's Handle property gives it.
    std::uint32_t Handle() const { return handle_; }
    win::HBITMAP bitmap() const { return kind_ == PictureKind::Bitmap ? win::HBITMAP{handle_} : win::HBITMAP{}; }
    win::HICON icon() const {
        return kind_ == PictureKind::Icon || kind_ == PictureKind::Cursor ? win::HICON{handle_} : win::HICON{};
    }
    // HIMETRIC size: pixels x 2540 / 96, rounded.
    std::int32_t Width() const;
    std::int32_t Height() const;
    int pixel_width() const { return width_; }
    int pixel_height() const { return height_; }

    // Draws the picture with its top-left corner at (x, y), at its own size or stretched
    // to width x height when both are positive. Icons and cursors keep their mask.
    void draw(win::HDC dc, int x, int y, int width = 0, int height = 0) const;

    // The colour pixels (0x00RRGGBB, rows top-down) and, for icons and cursors, the mask
    // (1 = transparent). Empty for an empty picture.
    std::vector<std::uint32_t> pixels() const;
    std::vector<std::uint8_t> mask() const;

private:
    void adopt(PictureKind kind, std::uint32_t handle);

    PictureKind kind_ = PictureKind::None;
    std::uint32_t handle_ = 0;
    int width_ = 0, height_ = 0;
    vb::ByteArray file_bytes_;
    // A bitmap with transparent pixels holds this colour there and draws without it.
    bool keyed_ = false;
    win::COLORREF key_ = 0;
};

// Pixels to HIMETRIC and back at 96 DPI.
std::int32_t pixels_to_himetric(int pixels);
int himetric_to_pixels(std::int32_t himetric);

}  // namespace com
