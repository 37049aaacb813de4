// Bitmap creation and the device-independent transfers (GetDIBits, SetDIBits,
// SetDIBitsToDevice, StretchDIBits).
#include <algorithm>
#include <cstring>

#include "platform/gdi/blit_internal.h"

namespace win::detail {

// Creates bitmap objects and moves pixels between caller-described DIB blocks and bitmaps or
// device contexts. parse_format checks a header and fills a DibFormat, and view_of joins that with
// a pointer into a PixelView that counts rows from the top, whichever way the memory runs.
// GetDIBits and SetDIBits copy row by row between such a view and the bitmap's own, while
// SetDIBitsToDevice and StretchDIBits hand the view to raster_blit. The view borrows the
// DibFormat's colour table, so the DibFormat has to live until the copying is done. The creating
// functions finish a bitmap, colours included, before register_bitmap takes it over.
HBITMAP stock_bitmap();

namespace {

// A bitmap header as the caller gave it, checked.
struct DibFormat {
    int width = 0;
    int height = 0;  // rows, positive
    int bpp = 0;
    bool top_down = false;
    // Bytes from one row to the next, padding included. It is 64 bits wide so that a huge width
    // times the depth cannot overflow.
    long long stride = 0;
    // Stays empty above 8 bpp, and also when parse_format is told not to read colours.
    std::vector<RGBQUAD> colors;
};

// Reads three masks from the DWORDs that start biSize bytes into the block and accepts just one
// layout per depth: 8-8-8 for 32 bpp and 5-5-5 for 16 bpp. DibFormat therefore needs no mask
// fields. A 5-6-5 bitmap is refused, and so is BI_BITFIELDS at any other depth.
bool standard_masks(const BITMAPINFO* info, int bpp) {
    const auto* m = reinterpret_cast<const DWORD*>(reinterpret_cast<const char*>(info) +
                                                   info->bmiHeader.biSize);
    if (bpp == 32) return m[0] == 0x00FF0000 && m[1] == 0x0000FF00 && m[2] == 0x000000FF;
    if (bpp == 16) return m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F;
    return false;
}

// Reads a BITMAPINFO. The colour table is taken from the caller's block (DIB_RGB_COLORS) or
// through the DC's palette (DIB_PAL_COLORS). False for anything this GDI does not draw.
bool parse_format(const BITMAPINFO* info, UINT usage, const DcObject* dc, DibFormat& f,
                  bool need_colors = true) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The header sizes Windows knows run from 40 to 124 bytes; anything else is not a
    // bitmap header, and the colour table's place depends on it.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124) return false;
    // INT32_MIN has no positive counterpart in an int, so it must be turned away before the height
    // is negated below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (h.biCompression == BI_BITFIELDS) {
        if (!standard_masks(info, bpp)) return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
    f.width = h.biWidth;
    f.top_down = h.biHeight < 0;
    f.height = f.top_down ? -h.biHeight : h.biHeight;
    f.bpp = bpp;
    // Rows are padded to 32 bits. A width of 5 at 24 bpp is 120 bits; (120 + 31) / 32 is 4 DWORDs,
    // so 16 bytes.
    f.stride = ((static_cast<long long>(f.width) * bpp + 31) / 32) * 4;
    if (bpp <= 8 && need_colors) {
        const int max = 1 << bpp;
        // A biClrUsed of 0 stands for the full table. The count is capped at 256 while still
        // unsigned, so a huge value cannot turn negative as an int, and then at what the depth can
        // address: 300 colours claimed at 4 bpp become 256, then 16.
        const int n = h.biClrUsed ? std::min<int>(int(std::min<DWORD>(h.biClrUsed, 256)), max) : max;
        const char* table = reinterpret_cast<const char*>(info) + h.biSize;
        f.colors.resize(std::size_t(n));
        if (usage == DIB_RGB_COLORS) {
            std::memcpy(f.colors.data(), table, std::size_t(n) * sizeof(RGBQUAD));
        } else {
            // With DIB_PAL_COLORS the table holds WORD indexes into the DC's palette instead of
            // colours. Without a DC or a palette, each entry stays black.
            auto* pal = dc ? lookup<PaletteObject>(dc->palette.id, OBJ_PAL) : nullptr;
            const auto* idx = reinterpret_cast<const WORD*>(table);
            for (int i = 0; i < n; ++i) {
                PALETTEENTRY e{};
                // An index past the end of the palette leaves the zeroed entry, which is black,
                // instead of reading beyond the vector.
                if (pal && idx[i] < pal->entries.size()) e = pal->entries[idx[i]];
                f.colors[std::size_t(i)] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            }
        }
    }
    return true;
}

// Builds a top-first view over a caller's buffer. `rows` is the number of rows the buffer really
// holds, which can be less than f.height when just some of the scan lines are passed.
PixelView view_of(const DibFormat& f, const void* bits, int rows) {
    PixelView v;
    v.width = f.width;
    v.height = rows;
    v.bpp = f.bpp;
    // PixelView has one pointer for reading and writing, hence the const_cast. GetDIBits writes
    // through the result; the other callers here use it as a source.
    auto* base = static_cast<std::uint8_t*>(const_cast<void*>(bits));
    if (f.top_down) {
        v.top = base;
        v.pitch = f.stride;
    } else {
        // In a bottom-up block the top row is the last in memory, so the view starts there and
        // steps backwards. With a stride of 16 and 3 rows, top is base + 32 and row 2 is base
        // itself.
        v.top = base + f.stride * (rows - 1);
        v.pitch = -f.stride;
    }
    // This points into f.colors. Changing or destroying f leaves the view dangling.
    v.colors = f.colors.empty() ? nullptr : f.colors.data();
    v.color_count = int(f.colors.size());
    return v;
}

// Supplies a colour table for GetDIBits when the bitmap has none of the requested depth. Depths
// above 8 give an empty table.
std::vector<RGBQUAD> default_table(int bpp) {
    std::vector<RGBQUAD> t;
    if (bpp == 1) {
        t = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (bpp == 4) {
        static const BYTE c[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                      {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                      {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                      {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The rows above are written red, green, blue, while RGBQUAD begins with blue, so the
        // order is turned round here.
        for (auto& e : c) t.push_back(RGBQUAD{e[2], e[1], e[0], 0});
    } else if (bpp == 8) {
        // Six levels per channel, 51 apart, give 216 colours from 0 to 255. Blue varies fastest.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
        // The 40 places left after the colour cube become greys 8, 16, 24 and so on. From i = 31
        // the formula passes 255 and is capped, so the last nine entries are white.
        for (int i = 0; t.size() < 256; ++i) {
            const BYTE v = BYTE(std::min(255, 8 + i * 8));
            t.push_back(RGBQUAD{v, v, v, 0});
        }
    }
    return t;
}

}  // namespace

}  // namespace win::detail

namespace win {

using namespace detail;

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         void* section, DWORD offset) {
    // Cleared before any check, so that each failing return leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    DcObject* d = dc ? find_dc(dc) : nullptr;
    if (dc && !d) return HBITMAP();
    // Palette indexes mean nothing without a DC to look them up in.
    if (usage == DIB_PAL_COLORS && !d) return HBITMAP();
    if (section) return HBITMAP();  // file mappings are not used by this program
    DibFormat f;
    if (!parse_format(info, usage, d, f)) return HBITMAP();
    auto bmp = make_bitmap(f.width, f.height, f.bpp, true, f.top_down);
    if (!bmp) return HBITMAP();
    bmp->colors = f.colors;
    // The address is taken before the move, because bmp cannot be used to reach the object
    // afterwards. It is handed out further down, and just when registration gave a handle.
    void* p = bmp->bits;
    HBITMAP h = register_bitmap(std::move(bmp));
    if (h && bits) *bits = p;
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    DcObject* d = find_dc(dc);
    if (!d || width < 0 || height < 0) return HBITMAP();
    if (width == 0 || height == 0) return stock_bitmap();
    // The selected bitmap matters for memory DCs alone. Any other DC falls through to the 32-bpp
    // device bitmap at the end.
    BitmapObject* sel = d->dc_kind == DcKind::Memory ? find_bitmap(d->bitmap) : nullptr;
    // A memory DC holding a plain 1-bpp bitmap yields another monochrome one. To get a colour
    // bitmap, callers must pass a DC that is not in that state.
    if (sel && sel->bpp == 1 && !sel->dib_section)
        return register_bitmap(make_bitmap(width, height, 1, false, true));
    if (sel && sel->dib_section) {
        // A DC holding a DIB section makes sections of that format, colour table included.
        auto bmp = make_bitmap(width, height, sel->bpp, true, false);
        if (!bmp) return HBITMAP();
        bmp->colors = sel->colors;
        return register_bitmap(std::move(bmp));
    }
    return register_bitmap(make_bitmap(width, height, 32, false, true));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    if (planes != 1 || width <= 0 || height <= 0) return HBITMAP();
    if (bpp != 1 && bpp != 24 && bpp != 32) return HBITMAP();
    auto bmp = make_bitmap(width, height, int(bpp), false, true);
    if (!bmp) return HBITMAP();
    if (bits) {
        // Device bitmap rows are word aligned.
        const std::size_t src_stride = std::size_t((width * int(bpp) + 15) / 16) * 2;
        // A 24-bpp row of 3 pixels is 72 bits, so 10 bytes in the caller's word-aligned data,
        // while the bitmap's own stride may be larger. Copying the smaller of the two stays inside
        // both rows.
        const std::size_t n = std::min<std::size_t>(src_stride, std::size_t(bmp->stride));
        for (int y = 0; y < height; ++y)
            std::memcpy(bmp->bits + std::size_t(y) * bmp->stride,
                        static_cast<const std::uint8_t*>(bits) + y * src_stride, n);
    }
    return register_bitmap(std::move(bmp));
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == INT32_MIN)
        return HBITMAP();
    DcObject* d = dc ? find_dc(dc) : nullptr;
    if (dc && !d) return HBITMAP();
    // The sign of the height tells row order, which does not matter for the new bitmap's size.
    // `header` gives that size; `info` describes the initial bits and may differ from it.
    const int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // Compatible with the DC: colour unless the header asks for a monochrome bitmap or
    // the DC is a memory DC still holding its monochrome default.
    const bool mono = header->biBitCount == 1 ||
                      !d || (d->dc_kind == DcKind::Memory && d->view.mono_ddb);
    // The result is either 1 or 32 bpp, whatever other depth the header names. A call without a DC
    // gives a monochrome bitmap too.
    HBITMAP result = register_bitmap(make_bitmap(header->biWidth, h, mono ? 1 : 32, false, true));
    if (!result) return HBITMAP();
    if ((init & CBM_INIT) && bits && info) {
        // If the initial bits cannot be read, the bitmap is deleted again, so a failed call does
        // not leave a registered object behind.
        if (SetDIBits(dc, result, 0, UINT(h), bits, info, usage) == 0) {
            DeleteObject(result);
            return HBITMAP();
        }
    }
    return result;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
    DcObject* d = find_dc(dc);
    BitmapObject* bmp = find_bitmap(bitmap);
    if (!d || !bmp || !info) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    // A zero depth turns the call into a query: the header is filled from the bitmap and no pixels
    // move.
    if (h.biBitCount == 0) {
        // Only the format is asked for.
        if (bits) return 0;
        h.biWidth = bmp->width;
        h.biHeight = bmp->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(bmp->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(((bmp->width * bmp->bpp + 31) / 32) * 4) * DWORD(bmp->height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    DibFormat f;
    // The colour table is output here, so need_colors is false and whatever the caller's table
    // holds is not read.
    if (!parse_format(info, DIB_RGB_COLORS, d, f, false)) return 0;
    if (usage != DIB_RGB_COLORS) return 0;
    // This is the size of the whole image the header describes, not of the `lines` asked for.
    h.biSizeImage = DWORD(f.stride * f.height);
    if (f.bpp <= 8) {
        // The bitmap's own table when the formats agree, the default one otherwise.
        f.colors = (bmp->bpp == f.bpp && !bmp->colors.empty()) ? bmp->colors : default_table(f.bpp);
        // The caller's block must have room for the whole table, up to 256 entries at 8 bpp, even
        // when `bits` is null.
        RGBQUAD* out = info->bmiColors;
        std::copy(f.colors.begin(), f.colors.end(), out);
        h.biClrUsed = 0;
    }
    if (!bits) return 1;
    if (start >= UINT(bmp->height)) return 0;
    // Limited by the request, the described height and the bitmap's height. For a described height
    // of 100, a bitmap of 80, start 70 and 20 lines, 10 are copied. The result can be negative
    // when start lies beyond the described height, hence the test below.
    const int count = int(std::min<long long>(lines, std::min<long long>(f.height, bmp->height) - start));
    if (count <= 0) return 0;
    const PixelView src = bmp->view();
    // The buffer holds just the lines asked for, the first of them first in memory.
    const PixelView dst = view_of(f, bits, count);
    const int w = std::min(f.width, bmp->width);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    for (int i = 0; i < count; ++i) {
        // Scan lines count from the bottom of a bottom-up request and from the top of a
        // top-down one.
        const int line = int(start) + i;
        // For a bottom-up request on a bitmap 10 high, with start 2 and count 3, the first line is
        // src_y 7 and dst_y 2. That is the view's last row, which lies first in the buffer.
        const int src_y = f.top_down ? line : bmp->height - 1 - line;
        const int dst_y = f.top_down ? i : count - 1 - i;
        // Equal indexed formats are copied as indexes, which skips colour matching and keeps the
        // exact index where a table holds the same colour twice.
        if (same_indexed_format(src, dst)) {
            copy_indexes(src, 0, src_y, dst, 0, dst_y, w);
            continue;
        }
        load_row(src, 0, src_y, w, row.data());
        // Just a 32-bpp bitmap has a meaningful top byte to pass on; for other depths it is
        // written as zero.
        if (f.bpp == 32 && bmp->bpp != 32)
            for (auto& px : row) px &= 0x00FFFFFFu;
        store_row(dst, 0, dst_y, w, row.data());
    }
    return count;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
    DcObject* d = dc ? find_dc(dc) : nullptr;
    BitmapObject* bmp = find_bitmap(bitmap);
    if ((dc && !d) || !bmp || !bits) return 0;
    DibFormat f;
    if (!parse_format(info, usage, d, f)) return 0;
    if (start >= UINT(f.height)) return 0;
    // Computed in 64 bits, so that a very large `lines` is cut to the rows left after `start`.
    const int count = int(std::min<long long>(lines, f.height - (long long)start));
    const PixelView src = view_of(f, bits, count);
    const PixelView dst = bmp->view();
    const int w = std::min(f.width, bmp->width);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    for (int i = 0; i < count; ++i) {
        const int line = int(start) + i;
        const int dst_y = f.top_down ? line : bmp->height - 1 - line;
        const int src_y = f.top_down ? i : count - 1 - i;
        if (dst_y < 0 || dst_y >= bmp->height) continue;
        if (same_indexed_format(src, dst)) {
            copy_indexes(src, 0, src_y, dst, 0, dst_y, w);
            continue;
        }
        load_row(src, 0, src_y, w, row.data());
        store_row(dst, 0, dst_y, w, row.data());
    }
    return count;
}

int SetDIBitsToDevice(HDC dc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src,
                      int y_src, UINT start_scan, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
    DcObject* d = find_dc(dc);
    if (!d || !bits || lines == 0) return 0;
    DibFormat f;
    if (!parse_format(info, usage, d, f)) return 0;
    // The sizes are unsigned here but become ints for raster_blit, so anything above the int range
    // is refused first.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || start_scan >= UINT(f.height)) return 0;
    const int count = int(std::min<long long>(lines, f.height - (long long)start_scan));
    // The block holds `count` rows starting at scan line start_scan. As a view of the whole
    // DIB, row y (from the top) of the DIB is what we read.
    const PixelView band = view_of(f, bits, count);
    // Source rows from the top of the whole DIB: a bottom-up DIB's y_src counts from its
    // bottom.
    const int w = int(width), h = int(height);
    // For a bottom-up DIB 100 high with y_src 10 and height 20, the wanted rows from the top are
    // 70 to 89.
    const long long src_top = f.top_down ? (long long)y_src : (long long)f.height - ((long long)y_src + h);
    // The band covers DIB rows [band_top, band_top + count) from the top.
    const int band_top = f.top_down ? int(start_scan) : f.height - int(start_scan) - count;
    // Shifts the wanted row from DIB to band numbering. In the example above, with start_scan 0
    // and 40 lines, band_top is 60 and band_y is 10. It may be negative or past the band;
    // raster_blit then draws just the rows that exist.
    const long long band_y = src_top - band_top;
    if (band_y < INT32_MIN || band_y > INT32_MAX) return count;  // nothing of it shows
    BlitSource bs;
    bs.view = band;
    bs.view.height = count;
    bs.bk_color = d->bk_color;
    const POINT dp = to_device(*d, x_dest, y_dest);
    // Source and destination sizes are equal, so this takes raster_blit's plain copy path and does
    // not stretch.
    raster_blit(*d, dp.x, dp.y, w, h, &bs, x_src, int(band_y), w, h, SRCCOPY, COLORONCOLOR);
    return count;
}

int StretchDIBits(HDC dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    DcObject* d = find_dc(dc);
    if (!d) return 0;
    const POINT dp = to_device(*d, x_dest, y_dest);
    // Operations without a source ignore `bits` and `info`, so both may be null for them.
    if (!rop_uses_source(rop)) {
        raster_blit(*d, dp.x, dp.y, dest_width, dest_height, nullptr, 0, 0, 0, 0, rop, d->stretch_mode);
        return dest_height < 0 ? -dest_height : dest_height;
    }
    if (!bits) return 0;
    DibFormat f;
    if (!parse_format(info, usage, d, f)) return 0;
    BlitSource bs;
    bs.view = view_of(f, bits, f.height);
    bs.bk_color = d->bk_color;
    const long long sh = src_height < 0 ? -(long long)src_height : src_height;
    const long long src_top = f.top_down ? (long long)y_src : (long long)f.height - ((long long)y_src + sh);
    // raster_blit takes a negative height as running upwards from its start, so the start must be
    // the lower edge. Top-down with y_src 10 and src_height -20, sy becomes 30, which raster_blit
    // turns back into rows 10 to 29, mirrored.
    const long long sy = src_height < 0 ? src_top + sh : src_top;
    if (sy < INT32_MIN || sy > INT32_MAX) return f.height;  // nothing of it shows
    if (!raster_blit(*d, dp.x, dp.y, dest_width, dest_height, &bs, x_src, int(sy), src_width,
                     src_height, rop, d->stretch_mode))
        return 0;
    return f.height;
}

}  // namespace win
