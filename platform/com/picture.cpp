/*
 * Turns GDI handles, pixel arrays and stored bytes into Picture objects, and pictures back into
 * bytes, pixels or drawing. Handles go through adopt(), which records the kind and measures the
 * pixel size. from_bytes() looks for a plain bitmap file first, then hands foreign data to the
 * decoders, and last reads the record that to_bytes() writes. Between these steps colours travel
 * as 0x00RRGGBB with the top row first; the top byte carries something only while an icon with
 * alpha is built.
 */
#include "platform/com/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/com/picture_decoders.h"

namespace com {

namespace {

// The two limits work together: 8192 x 8192 is exactly 64 Mi pixels and passes, while 16384 x
// 16384 passes the side test but fails the pixel count.
constexpr int max_side = 16384;
constexpr std::size_t max_pixels = std::size_t{64} * 1024 * 1024;

[[noreturn]] void invalid_picture() { vb::raise(481, "Invalid picture", "Picture"); }

// The 64-bit parameters take both unsigned record sizes and signed file sizes without wrapping.
// Signs and sides are tested first, so the product is formed only from small positive numbers.
bool sane_size(std::int64_t w, std::int64_t h) {
    return w > 0 && h > 0 && w <= max_side && h <= max_side &&
           static_cast<std::size_t>(w) * static_cast<std::size_t>(h) <= max_pixels;
}

// Writes the low byte first on any machine: 0x01020304 becomes 04 03 02 01.
void put_u32(vb::ByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Does no bounds check; the caller makes sure that at + 3 lies inside the array.
std::uint32_t get_u32(const vb::ByteArray& in, std::size_t at) {
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
           static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}
std::uint16_t get_u16(const vb::ByteArray& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

// A 32-bpp top-down DIB section holding the pixels.
win::HBITMAP make_dib(int w, int h, const std::uint32_t* pixels) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = win::BI_RGB;
    void* bits = nullptr;
    win::HBITMAP bmp = win::CreateDIBSection(win::HDC{}, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return bmp;
    // Rows of 32-bit pixels need no padding, so one copy fills the whole section.
    if (pixels) std::memcpy(bits, pixels, static_cast<std::size_t>(w) * h * 4);
    return bmp;
}

// The pixels of any bitmap as 32-bpp rows, top-down.
std::vector<std::uint32_t> read_bitmap(win::HBITMAP bmp, int* width, int* height) {
    win::BITMAP info{};
    // An empty vector is the sign of failure. The width and height are then left untouched, so
    // callers start them at 0.
    if (!bmp || win::GetObject(bmp, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight == 0)
        return {};
    int w = info.bmWidth, h = std::abs(info.bmHeight);
    if (!sane_size(w, h)) return {};
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = win::BI_RGB;
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    int lines = win::GetDIBits(dc, bmp, 0, static_cast<win::UINT>(h), px.data(), &bi, win::DIB_RGB_COLORS);
    win::DeleteDC(dc);
    if (lines <= 0) return {};
    if (width) *width = w;
    if (height) *height = h;
    return px;
}

// An icon or cursor from colour pixels and a mask (1 = transparent). Colours with alpha in
// their top byte (straight) draw blended.
win::HICON make_icon(bool is_icon, int w, int h, const std::uint32_t* colour, const std::uint8_t* mask,
                     std::uint32_t hot_x, std::uint32_t hot_y) {
    // The mask is a monochrome bitmap: one bit a pixel, rows padded to 16 bits.
    int stride = ((w + 15) / 16) * 2;
    // For w = 17 the stride is (32 / 16) * 2 = 4 bytes, and pixel x = 10 is bit 0x80 >> 2 = 0x20
    // of byte 1 in its row.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y) * w + x]) bits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    win::ICONINFO ii;
    ii.fIcon = is_icon ? win::TRUE : win::FALSE;
    ii.xHotspot = hot_x;
    ii.yHotspot = hot_y;
    ii.hbmMask = win::CreateBitmap(w, h, 1, 1, bits.data());
    ii.hbmColor = make_dib(w, h, colour);
    win::HICON icon = win::CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it made an
    // icon.
    win::DeleteObject(ii.hbmMask);
    win::DeleteObject(ii.hbmColor);
    return icon;
}

// A plain Windows bitmap file: uncompressed, 24 or 32 bits a pixel.
Ref<Picture> read_bmp_file(const vb::ByteArray& b) {
    // The 14-byte file header and the 40-byte info header make 54 bytes, which covers the fixed
    // offsets read below.
    if (b.size() < 54) invalid_picture();
    std::uint32_t offset = get_u32(b, 10);
    std::uint32_t header = get_u32(b, 14);
    if (header < 40 || 14u + header > b.size()) invalid_picture();
    auto w = static_cast<std::int32_t>(get_u32(b, 18));
    auto h = static_cast<std::int32_t>(get_u32(b, 22));
    std::uint16_t bpp = get_u16(b, 28);
    std::uint32_t compression = get_u32(b, 30);
    bool top_down = h < 0;
    // Widened before the sign changes, because -2147483648 has no positive 32-bit counterpart.
    std::int64_t ah = top_down ? -static_cast<std::int64_t>(h) : h;
    if (!sane_size(w, ah) || (bpp != 24 && bpp != 32) || compression != win::BI_RGB) invalid_picture();
    // File rows are padded to 4 bytes: w = 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes, 9 of
    // them colour.
    std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    // Counts the whole rows that fit after the offset, so the pixel loop stays inside the array.
    if (offset > b.size() || (b.size() - offset) / stride < static_cast<std::size_t>(ah)) invalid_picture();
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * ah);
    for (std::int64_t y = 0; y < ah; ++y) {
        // A bottom-up file stores its last row first: with ah = 2, output row 0 comes from file
        // row 1.
        std::size_t row = offset + stride * static_cast<std::size_t>(top_down ? y : ah - 1 - y);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &b[row + static_cast<std::size_t>(x) * (bpp / 8)];
            // The file stores blue, green, red; the fourth byte of a 32-bit pixel is dropped.
            px[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        }
    }
    return Picture::from_pixels(w, static_cast<int>(ah), px.data());
}

constexpr char record_magic[4] = {'P', 'P', 'I', 'C'};
// Magic, then version and kind, then width, height and the two hot spot numbers: 22 bytes, so the
// colours start at offset 22.
constexpr std::size_t record_header = 4 + 2 + 16;

}  // namespace

std::int32_t pixels_to_himetric(int pixels) {
    // 32 pixels give 846.67, kept as 847, and himetric_to_pixels(847) gives 32 again.
    return static_cast<std::int32_t>(vb::round_half_even(static_cast<double>(pixels) * 2540.0 / 96.0));
}
int himetric_to_pixels(std::int32_t himetric) {
    return static_cast<int>(vb::round_half_even(static_cast<double>(himetric) * 96.0 / 2540.0));
}

Picture::~Picture() {
    // Each kind has its own release call, so kind_ must always match what handle_ is.
    switch (kind_) {
    case PictureKind::Bitmap: win::DeleteObject(win::HBITMAP{handle_}); break;
    case PictureKind::Icon: win::DestroyIcon(win::HICON{handle_}); break;
    case PictureKind::Cursor: win::DestroyCursor(win::HCURSOR{handle_}); break;
    case PictureKind::None: break;
    }
}

// Stores the handle and asks GDI for its pixel size. When the query fails the picture goes back to
// empty, so the destructor does not release a handle that GDI did not recognise. Cursors share the
// icon path because GetIconInfo serves both.
void Picture::adopt(PictureKind kind, std::uint32_t handle) {
    kind_ = kind;
    handle_ = handle;
    if (kind == PictureKind::Bitmap) {
        win::BITMAP info{};
        if (win::GetObject(win::HBITMAP{handle}, sizeof info, &info) == 0) {
            kind_ = PictureKind::None;
            handle_ = 0;
            return;
        }
        width_ = info.bmWidth;
        height_ = std::abs(info.bmHeight);
        return;
    }
    win::ICONINFO ii;
    if (!win::GetIconInfo(win::HICON{handle}, &ii)) {
        kind_ = PictureKind::None;
        handle_ = 0;
        return;
    }
    win::BITMAP info{};
    if (ii.hbmColor && win::GetObject(ii.hbmColor, sizeof info, &info)) {
        width_ = info.bmWidth;
        height_ = std::abs(info.bmHeight);
    } else if (ii.hbmMask && win::GetObject(ii.hbmMask, sizeof info, &info)) {
        // A monochrome icon's mask holds the AND and XOR halves one above the other.
        width_ = info.bmWidth;
        // A 32 x 64 mask bitmap thus means a 32 x 32 icon.
        height_ = std::abs(info.bmHeight) / 2;
    }
    // GetIconInfo creates new bitmaps that the caller owns; without these deletes each call would
    // leak them.
    if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
}

Ref<Picture> Picture::from_bitmap(win::HBITMAP bitmap) {
    auto p = make_ref<Picture>();
    if (bitmap) p->adopt(PictureKind::Bitmap, bitmap.id);
    return p;
}
Ref<Picture> Picture::from_icon(win::HICON icon) {
    auto p = make_ref<Picture>();
    if (icon) p->adopt(PictureKind::Icon, icon.id);
    return p;
}
Ref<Picture> Picture::from_cursor(win::HCURSOR cursor) {
    auto p = make_ref<Picture>();
    if (cursor) p->adopt(PictureKind::Cursor, cursor.id);
    return p;
}
Ref<Picture> Picture::from_pixels(int width, int height, const std::uint32_t* pixels) {
    // A size out of range gives the empty picture, not an error; from_bytes() checks the size
    // first so that it can raise 481.
    if (!sane_size(width, height)) return make_ref<Picture>();
    return from_bitmap(make_dib(width, height, pixels));
}

PictureType Picture::Type() const {
    switch (kind_) {
    case PictureKind::Bitmap: return PictureType::Bitmap;
    case PictureKind::Icon:
    case PictureKind::Cursor: return PictureType::Icon;
    case PictureKind::None: break;
    }
    return PictureType::None;
}

std::int32_t Picture::Width() const { return empty() ? 0 : pixels_to_himetric(width_); }
std::int32_t Picture::Height() const { return empty() ? 0 : pixels_to_himetric(height_); }

// In a keyed picture the transparent places come back as the key colour, since the bitmap itself
// holds it. An empty vector can also mean that GDI could not read the image.
std::vector<std::uint32_t> Picture::pixels() const {
    if (kind_ == PictureKind::Bitmap) {
        auto px = read_bitmap(bitmap(), nullptr, nullptr);
        for (auto& p : px) p &= 0x00FFFFFFu;
        return px;
    }
    if (kind_ == PictureKind::None) return {};
    win::ICONINFO ii;
    if (!win::GetIconInfo(icon(), &ii)) return {};
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (ii.hbmColor) {
        px = read_bitmap(ii.hbmColor, &w, &h);
    } else if (ii.hbmMask) {
        auto both = read_bitmap(ii.hbmMask, &w, &h);
        // The colours of a monochrome icon are in the lower, XOR half: for a 32 x 64 mask the
        // first 32 * 32 = 1024 pixels are skipped.
        if (h >= 2) px.assign(both.begin() + static_cast<std::ptrdiff_t>(w) * (h / 2), both.end());
    }
    if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
    for (auto& p : px) p &= 0x00FFFFFFu;
    return px;
}

std::vector<std::uint8_t> Picture::mask() const {
    if (kind_ != PictureKind::Icon && kind_ != PictureKind::Cursor) return {};
    win::ICONINFO ii;
    if (!win::GetIconInfo(icon(), &ii)) return {};
    int w = 0, h = 0;
    auto px = read_bitmap(ii.hbmMask, &w, &h);
    if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
    std::size_t n = static_cast<std::size_t>(width_) * height_;
    std::vector<std::uint8_t> m(n, 0);
    // A set mask bit reads back as white, hence non-zero. A monochrome icon's bitmap is twice as
    // tall, and stopping at n keeps only its AND half.
    for (std::size_t i = 0; i < n && i < px.size(); ++i) m[i] = (px[i] & 0x00FFFFFFu) ? 1 : 0;
    return m;
}

vb::ByteArray Picture::to_bytes() const {
    if (empty()) return {};
    // The original bytes keep what the record has no place for, such as alpha and transparent
    // pixels of a bitmap.
    if (!file_bytes_.empty()) return file_bytes_;
    auto px = pixels();
    // When the pixels cannot be read in full, an empty array is returned instead of a record whose
    // length from_bytes() would refuse.
    if (px.size() != static_cast<std::size_t>(width_) * height_) return {};
    vb::ByteArray out(record_magic, record_magic + 4);
    out.push_back(1);  // record version
    // The enumerator's number is stored, so changing the values of PictureKind would change the
    // meaning of saved records.
    out.push_back(static_cast<std::uint8_t>(kind_));
    std::uint32_t hot_x = 0, hot_y = 0;
    if (kind_ != PictureKind::Bitmap) {
        win::ICONINFO ii;
        if (win::GetIconInfo(icon(), &ii)) {
            hot_x = ii.xHotspot;
            hot_y = ii.yHotspot;
            if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
            if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
        }
    }
    put_u32(out, static_cast<std::uint32_t>(width_));
    put_u32(out, static_cast<std::uint32_t>(height_));
    put_u32(out, hot_x);
    put_u32(out, hot_y);
    // Four colour bytes and one mask byte a pixel; a bitmap uses only the four.
    out.reserve(out.size() + px.size() * 5);
    for (std::uint32_t p : px) put_u32(out, p);
    if (kind_ != PictureKind::Bitmap) {
        auto m = mask();
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

namespace {
// A colour the picture does not use, for its transparent pixels.
std::uint32_t unused_colour(const std::vector<std::uint32_t>& px) {
    // Colours fall into 4096 cells by the top four bits of each channel, and a colour from an
    // empty cell cannot occur in the picture. If only black is used, cell 0 is taken and cell 1
    // gives 0x10 | 0x080808 = 0x080818.
    std::vector<bool> used(1 << 12, false);
    for (std::uint32_t p : px) used[((p >> 12) & 0xF00) | ((p >> 8) & 0xF0) | ((p >> 4) & 0xF)] = true;
    for (std::uint32_t i = 0; i < used.size(); ++i)
        if (!used[i]) return ((i & 0xF00) << 12) | ((i & 0xF0) << 8) | ((i & 0xF) << 4) | 0x080808;
    return 0xFF00FF;
}
}  // namespace

// A file that starts with "BM" but is shorter than 34 bytes has no full compression field to test,
// so it goes to read_bmp_file(), which refuses it. Plain bitmaps do not keep their file bytes;
// to_bytes() writes a record for them.
Ref<Picture> Picture::from_bytes(const vb::ByteArray& b) {
    if (b.empty()) return make_ref<Picture>();
    // Plain 24- and 32-bit bitmaps are read here; other depths and compressions go to the
    // readers the library registers, as other formats do.
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M' &&
        (b.size() < 34 || ((get_u16(b, 28) == 24 || get_u16(b, 28) == 32) && get_u32(b, 30) == win::BI_RGB)))
        return read_bmp_file(b);
    if (b.size() < record_header || std::memcmp(b.data(), record_magic, 4) != 0) {
        DecodedPicture d;
        // The pixel count has to match the size, because make_icon() and make_dib() read width *
        // height entries.
        if (!decode_picture(b, d) || !sane_size(d.width, d.height) ||
            d.pixels.size() != static_cast<std::size_t>(d.width) * d.height)
            invalid_picture();
        if (d.kind != DecodedPicture::Kind::Bitmap) {
            const std::size_t n = d.pixels.size();
            std::vector<std::uint8_t> m(n, 0);
            // Mask and alpha are optional: an array of another length is ignored, which leaves the
            // pixels opaque in the mask and their top byte 0.
            if (d.transparent.size() == n) m = d.transparent;
            const bool alpha = d.alpha.size() == n;
            for (std::size_t i = 0; i < n; ++i) {
                d.pixels[i] &= 0x00FFFFFFu;
                if (alpha) d.pixels[i] |= static_cast<std::uint32_t>(d.alpha[i]) << 24;
            }
            const bool is_icon = d.kind == DecodedPicture::Kind::Icon;
            // The hot spot is pulled inside the image: 40 in a cursor 32 pixels wide becomes 31.
            const auto hx = static_cast<std::uint32_t>(std::clamp(d.hot_x, 0, d.width - 1));
            const auto hy = static_cast<std::uint32_t>(std::clamp(d.hot_y, 0, d.height - 1));
            win::HICON icon = make_icon(is_icon, d.width, d.height, d.pixels.data(), m.data(), is_icon ? 0 : hx,
                                        is_icon ? 0 : hy);
            if (!icon) invalid_picture();
            Ref<Picture> p = is_icon ? from_icon(icon) : from_cursor(icon);
            p->file_bytes_ = b;
            return p;
        }
        bool keyed = false;
        std::uint32_t key = 0;
        if (d.transparent.size() == d.pixels.size()) {
            // One transparent pixel is enough to make the picture keyed; with none, it is drawn by
            // plain copying.
            for (std::uint8_t t : d.transparent) keyed |= t != 0;
            if (keyed) {
                key = unused_colour(d.pixels);
                for (std::size_t i = 0; i < d.pixels.size(); ++i)
                    if (d.transparent[i]) d.pixels[i] = key;
            }
        }
        Ref<Picture> p = from_pixels(d.width, d.height, d.pixels.data());
        p->file_bytes_ = b;
        p->keyed_ = keyed;
        // COLORREF keeps red in the low byte while the pixels keep it in bits 16 to 23, so key
        // 0x080818 becomes 0x00180808.
        p->key_ = win::RGB(static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                           static_cast<std::uint8_t>(key));
        return p;
    }
    if (b[4] != 1) invalid_picture();
    auto kind = static_cast<PictureKind>(b[5]);
    if (kind != PictureKind::Bitmap && kind != PictureKind::Icon && kind != PictureKind::Cursor) invalid_picture();
    std::uint32_t w = get_u32(b, 6), h = get_u32(b, 10), hot_x = get_u32(b, 14), hot_y = get_u32(b, 18);
    if (!sane_size(w, h)) invalid_picture();
    std::size_t n = static_cast<std::size_t>(w) * h;
    // The length must match exactly: a 2 x 2 bitmap record is 22 + 16 = 38 bytes, and an icon of
    // that size 42 with its mask.
    std::size_t need = record_header + n * 4 + (kind == PictureKind::Bitmap ? 0 : n);
    if (b.size() != need) invalid_picture();
    std::vector<std::uint32_t> px(n);
    for (std::size_t i = 0; i < n; ++i) px[i] = get_u32(b, record_header + i * 4) & 0x00FFFFFFu;
    if (kind == PictureKind::Bitmap) return from_pixels(static_cast<int>(w), static_cast<int>(h), px.data());
    const std::uint8_t* m = b.data() + record_header + n * 4;
    // Checked only for icons and cursors; a bitmap record has already returned and its hot spot is
    // ignored.
    if (hot_x >= w || hot_y >= h) invalid_picture();
    win::HICON icon = make_icon(kind == PictureKind::Icon, static_cast<int>(w), static_cast<int>(h), px.data(), m, hot_x, hot_y);
    return kind == PictureKind::Icon ? from_icon(icon) : from_cursor(icon);
}

Ref<Picture> Picture::load_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) vb::raise(vb::ErrorNumber::FileNotFound, "LoadPicture");
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty picture, not error 481.
    vb::ByteArray bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_bytes(bytes);
}

void Picture::draw(win::HDC dc, int x, int y, int width, int height) const {
    if (empty() || !dc) return;
    // Both sizes count or neither does: width = 50 with height = 0 draws at the picture's own
    // size.
    int w = width > 0 && height > 0 ? width : width_;
    int h = width > 0 && height > 0 ? height : height_;
    if (kind_ == PictureKind::Bitmap) {
        win::HDC mem = win::CreateCompatibleDC(dc);
        win::HGDIOBJ old = win::SelectObject(mem, bitmap());
        if (keyed_) {
            // Leaves the target untouched wherever the source has key_, and also does the
            // stretching.
            win::TransparentBlt(dc, x, y, w, h, mem, 0, 0, width_, height_, key_);
        } else if (w == width_ && h == height_) {
            win::BitBlt(dc, x, y, w, h, mem, 0, 0, win::SRCCOPY);
        } else {
            // COLORONCOLOR drops surplus rows and columns without blending them. The earlier mode
            // is put back because the DC belongs to the caller.
            int mode = win::SetStretchBltMode(dc, win::COLORONCOLOR);
            win::StretchBlt(dc, x, y, w, h, mem, 0, 0, width_, height_, win::SRCCOPY);
            win::SetStretchBltMode(dc, mode);
        }
        // The bitmap is selected out before the memory DC is deleted, since GDI will not delete a
        // bitmap that is still selected into a DC.
        win::SelectObject(mem, old);
        win::DeleteDC(mem);
        return;
    }
    win::DrawIconEx(dc, x, y, icon(), w, h, 0, win::HBRUSH{}, win::DI_NORMAL);
}

}  // namespace com
