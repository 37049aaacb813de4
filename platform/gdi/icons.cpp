// Icons and cursors: an AND mask and an optional colour image, each an owned copy.
#include <algorithm>
#include <cstring>

#include "platform/gdi/blit_internal.h"

namespace win::detail {

namespace {

// Copies through load_row and store_row, so the two bitmaps need not share a memory layout. The
// colour table is set before the view is taken, so that rows are stored against the source's
// colours. Returns null if the new bitmap can't be made.
std::unique_ptr<BitmapObject> copy_bitmap(const BitmapObject& src, bool as_dib) {
    auto out = make_bitmap(src.width, src.height, src.bpp, as_dib, true);
    if (!out) return nullptr;
    out->colors = src.colors;
    const PixelView from = src.view(), to = out->view();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(src.width));
    for (int y = 0; y < src.height; ++y) {
        load_row(from, 0, y, src.width, row.data());
        store_row(to, 0, y, src.width, row.data());
    }
    return out;
}

// A registered icon has a mask; the colour image is optional. Without one, the mask is double
// height, with the AND rows in the top half and the XOR rows below. Both bitmaps belong to the
// icon alone and have no handles, so destroying the icon frees them.
class IconObject : public GdiObject {
public:
    IconObject() : GdiObject(OBJ_ICON_KIND) {}
    BOOL is_icon = TRUE;
    DWORD hot_x = 0, hot_y = 0;
    std::unique_ptr<BitmapObject> mask;
    std::unique_ptr<BitmapObject> color;
    int width() const { return color ? color->width : mask->width; }
    // A 2 x 4 mask without a colour image is a 2 x 2 icon.
    int height() const { return color ? color->height : mask->height / 2; }
};

// Null for a stale handle or one of another kind. The table keeps ownership of the object.
IconObject* find_icon(HICON h) { return lookup<IconObject>(h.id, OBJ_ICON_KIND); }

// True once a single pixel has a nonzero top byte. A 32-bit image whose top bytes are all 0 counts
// as having no alpha, so draw_icon uses its mask; blended, it would be invisible.
bool has_alpha(const BitmapObject& bmp) {
    if (bmp.bpp != 32) return false;
    const PixelView v = bmp.view();
    for (int y = 0; y < bmp.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(v.row(y));
        for (int x = 0; x < bmp.width; ++x)
            if (row[x] >> 24) return true;
    }
    return false;
}

// Straight-alpha image over the destination (how icons with an alpha channel draw).
void blend_straight(DcObject& dc, int dx, int dy, int dw, int dh, const BitmapObject& img) {
    const PixelView sv = img.view();
    const POINT so = dc.surface_origin;
    std::vector<std::uint32_t> srow(static_cast<std::size_t>(img.width)), buf;
    // The region hands out only the visible bands. Their coordinates are the DC's, so
    // surface_origin is added just where destination pixels are loaded and stored.
    dc.clip_region.for_each_in(RECT{dx, dy, dx + dw, dy + dh}, [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        buf.resize(std::size_t(n));
        for (int y = y0; y < y1; ++y) {
            // Samples at the pixel's centre. Two rows stretched to four give 0, 0, 1, 1, and the
            // result stays below img.height because y - dy is below dh.
            const int sy = int((static_cast<long long>(2 * (y - dy) + 1) * img.height) / (2LL * dh));
            load_row(sv, 0, sy, img.width, srow.data());
            load_row(dc.view, x0 + so.x, y + so.y, n, buf.data());
            for (int i = 0; i < n; ++i) {
                const int sx = int((static_cast<long long>(2 * (x0 + i - dx) + 1) * img.width) / (2LL * dw));
                const std::uint32_t s = srow[std::size_t(sx)];
                const std::uint32_t a = s >> 24;
                std::uint32_t& d = buf[std::size_t(i)];
                // The destination keeps its own top byte; only the three colour channels are
                // blended.
                std::uint32_t out = d & 0xFF000000u;
                for (int sh = 0; sh < 24; sh += 8) {
                    // Adding 127 rounds to nearest. Source 255 at alpha 128 over 0 gives 32767 /
                    // 255 = 128; source 0 over 255 gives 127.
                    const std::uint32_t v = (((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255;
                    out |= v << sh;
                }
                d = out;
            }
            store_row(dc.view, x0 + so.x, y + so.y, n, buf.data());
        }
    });
}

// Takes the full width of bmp but only sh rows from sy, which is how one half of a double-height
// mask is picked. The destination is in device coordinates.
void blit_part(DcObject& dc, int dx, int dy, int dw, int dh, const BitmapObject& bmp, int sy,
               int sh, DWORD rop) {
    BlitSource bs;
    bs.view = bmp.view();
    raster_blit(dc, dx, dy, dw, dh, &bs, 0, sy, bmp.width, sh, rop, COLORONCOLOR);
}

void draw_icon(DcObject& dc, int dx, int dy, int dw, int dh, const IconObject& icon, UINT flags) {
    // Monochrome masks draw as black and white whatever the DC's colours are.
    const COLORREF text = dc.text_color, bk = dc.bk_color;
    dc.text_color = RGB(0, 0, 0);
    dc.bk_color = RGB(255, 255, 255);
    const int h = icon.height();
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so the test needs both bits; a plain & would
    // also accept either one alone.
    if ((flags & DI_NORMAL) == DI_NORMAL) {
        if (icon.color && has_alpha(*icon.color)) {
            // With an alpha channel the mask is not consulted.
            blend_straight(dc, dx, dy, dw, dh, *icon.color);
        } else if (icon.color) {
            // The order matters: AND blackens the pixels where the mask is 0 and keeps the rest,
            // then XOR lays the image into the black. Where the mask is 1 and the image 0, the
            // background survives.
            blit_part(dc, dx, dy, dw, dh, *icon.mask, 0, h, SRCAND);
            blit_part(dc, dx, dy, dw, dh, *icon.color, 0, h, SRCINVERT);
        } else {
            blit_part(dc, dx, dy, dw, dh, *icon.mask, 0, h, SRCAND);
            // The XOR rows start at row h. Where both halves hold 1 the background is inverted:
            // 0x336699 becomes 0xCC9966.
            blit_part(dc, dx, dy, dw, dh, *icon.mask, h, h, SRCINVERT);
        }
    } else if (flags & DI_MASK) {
        blit_part(dc, dx, dy, dw, dh, *icon.mask, 0, h, SRCCOPY);
    } else if (flags & DI_IMAGE) {
        if (icon.color) blit_part(dc, dx, dy, dw, dh, *icon.color, 0, h, SRCCOPY);
        else blit_part(dc, dx, dy, dw, dh, *icon.mask, h, h, SRCCOPY);
    }
    // These are the caller's DC settings, so they must be put back after drawing.
    dc.text_color = text;
    dc.bk_color = bk;
}

}  // namespace

}  // namespace win::detail

namespace win {

using namespace detail;

// Builds the icon from copies, so the caller still owns both bitmaps and may delete them
// afterwards. The icon is registered last; an earlier return frees whatever was built.
HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return HICON();
    BitmapObject* mask = find_bitmap(info->hbmMask);
    if (!mask) return HICON();
    BitmapObject* color = info->hbmColor ? find_bitmap(info->hbmColor) : nullptr;
    // A colour handle that is given but not found is an error, not a request for a monochrome
    // icon.
    if (info->hbmColor && !color) return HICON();
    // The mask is split into two halves, so one row would give an icon of height 0.
    if (!color && mask->height < 2) return HICON();
    auto icon = std::make_unique<IconObject>();
    icon->is_icon = info->fIcon;
    icon->hot_x = info->fIcon ? DWORD(mask->width / 2) : info->xHotspot;
    // Icons get their centre as hotspot whatever the caller passed: a mask 64 rows high without a
    // colour image gives 64 / 2 / 2 = 16.
    icon->hot_y = info->fIcon ? DWORD((color ? mask->height : mask->height / 2) / 2) : info->yHotspot;
    // The mask becomes a monochrome bitmap of its own; the colour image keeps its depth.
    auto mono = make_bitmap(mask->width, mask->height, 1, false, true);
    if (!mono) return HICON();
    {
        const PixelView from = mask->view(), to = mono->view();
        std::vector<std::uint32_t> row(static_cast<std::size_t>(mask->width));
        for (int y = 0; y < mask->height; ++y) {
            load_row(from, 0, y, mask->width, row.data());
            // A mask of any depth is reduced to two values: black stays 0 and every other colour
            // becomes white. The top byte is ignored.
            for (auto& px : row) px = (px & 0xFFFFFF) ? 0xFFFFFFu : 0u;
            store_row(to, 0, y, mask->width, row.data());
        }
    }
    icon->mask = std::move(mono);
    if (color) {
        icon->color = copy_bitmap(*color, false);
        if (!icon->color) return HICON();
    }
    return HICON(register_object(std::move(icon)));
}

// The caller gets fresh bitmaps and must delete them. Both copies are made before info is written,
// so a failed copy leaves it untouched.
BOOL GetIconInfo(HICON h, ICONINFO* info) {
    IconObject* icon = find_icon(h);
    if (!icon || !info) return FALSE;
    auto mask = copy_bitmap(*icon->mask, false);
    if (!mask) return FALSE;
    std::unique_ptr<BitmapObject> color;
    if (icon->color) {
        color = copy_bitmap(*icon->color, false);
        if (!color) return FALSE;
    }
    info->fIcon = icon->is_icon;
    info->xHotspot = icon->hot_x;
    info->yHotspot = icon->hot_y;
    info->hbmMask = register_bitmap(std::move(mask));
    info->hbmColor = color ? register_bitmap(std::move(color)) : HBITMAP();
    return TRUE;
}

// destroy_object takes any kind of id, so the kind is checked here first. A second call returns
// FALSE, since ids are never reused.
BOOL DestroyIcon(HICON h) {
    if (!find_icon(h)) return FALSE;
    destroy_object(h.id);
    return TRUE;
}

// Icons and cursors are the same kind of object, told apart only by is_icon.
BOOL DestroyCursor(HCURSOR h) { return DestroyIcon(h); }

// A deep copy that shares no bitmap with the original, so either can be destroyed first.
HICON CopyIcon(HICON h) {
    IconObject* icon = find_icon(h);
    if (!icon) return HICON();
    auto copy = std::make_unique<IconObject>();
    copy->is_icon = icon->is_icon;
    copy->hot_x = icon->hot_x;
    copy->hot_y = icon->hot_y;
    copy->mask = copy_bitmap(*icon->mask, false);
    if (!copy->mask) return HICON();
    if (icon->color) {
        copy->color = copy_bitmap(*icon->color, false);
        if (!copy->color) return HICON();
    }
    return HICON(register_object(std::move(copy)));
}

BOOL DrawIconEx(HDC h, int x, int y, HICON hicon, int width, int height, UINT step,
                HBRUSH flicker_free_brush, UINT flags) {
    DcObject* dc = find_dc(h);
    IconObject* icon = find_icon(hicon);
    if (!dc || !icon || (flags & DI_NORMAL) == 0) return FALSE;
    if (width < 0 || height < 0) return FALSE;
    // Zero means the default size with DI_DEFAULTSIZE, else the icon's own size.
    if (width == 0) width = (flags & DI_DEFAULTSIZE) ? default_icon_size : icon->width();
    if (height == 0) height = (flags & DI_DEFAULTSIZE) ? default_icon_size : icon->height();
    const POINT p = to_device(*dc, x, y);
    if (!flicker_free_brush) {
        draw_icon(*dc, p.x, p.y, width, height, *icon, flags);
        return TRUE;
    }
    // Drawn off-screen over the brush first, then copied in one piece.
    HDC mem = CreateCompatibleDC(h);
    // Made compatible with h, not mem: a new memory DC holds a monochrome bitmap, and the copy
    // would lose its colours.
    HBITMAP bmp = CreateCompatibleBitmap(h, width, height);
    if (!mem || !bmp) {
        if (mem) DeleteDC(mem);
        if (bmp) DeleteObject(bmp);
        return FALSE;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, width, height};
    FillRect(mem, &all, flicker_free_brush);
    draw_icon(*find_dc(mem), 0, 0, width, height, *icon, flags);
    // BitBlt maps logical coordinates itself, so it gets x and y; passing p would apply the
    // mapping twice.
    BitBlt(h, x, y, width, height, mem, 0, 0, SRCCOPY);
    // The bitmap must be deselected first, because a selected bitmap cannot be deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return TRUE;
}

// Expects a header, colour table, image rows and mask rows in that order, with a four-byte hotspot
// in front for cursors. Sizes are checked before pixels are read, and the result is a 32-bit image
// plus a mask of its own, so res is not needed afterwards.
HICON CreateIconFromResourceEx(const BYTE* res, DWORD size, BOOL is_icon, DWORD version, int cx,
                               int cy, UINT flags) {
    if (!res || version != 0x00030000 || cx < 0 || cy < 0) return HICON();
    DWORD hot_x = 0, hot_y = 0;
    if (!is_icon) {
        if (size < 4) return HICON();
        hot_x = DWORD(res[0] | (res[1] << 8));
        hot_y = DWORD(res[2] | (res[3] << 8));
        res += 4;
        size -= 4;
    }
    if (size < sizeof(BITMAPINFOHEADER)) return HICON();
    BITMAPINFOHEADER h;
    // Copied out because res need not be aligned for the struct.
    std::memcpy(&h, res, sizeof(h));
    const int bpp = h.biBitCount;
    // biHeight counts image and mask rows together, so it must be even: a 2 x 2 icon says 4.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biHeight <= 0 || (h.biHeight & 1) ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return HICON();
    const int w = h.biWidth, ht = h.biHeight / 2;
    if (w > 4096 || ht > 4096) return HICON();  // no icon is that large
    // Zero biClrUsed means a full table, 256 entries at 8 bpp, and larger counts are cut to that.
    // Above 8 bpp no table is expected.
    const long long colors = bpp <= 8 ? (h.biClrUsed ? std::min<long long>(h.biClrUsed, 1LL << bpp) : 1LL << bpp) : 0;
    // Rows are padded to four bytes. At 2 x 2 and 32 bpp the strides are 8 and 4, so need is 40 +
    // (8 + 4) * 2 = 64.
    const long long xor_stride = ((long long)w * bpp + 31) / 32 * 4, and_stride = ((long long)w + 31) / 32 * 4;
    const long long need = (long long)h.biSize + colors * 4 + (xor_stride + and_stride) * ht;
    if (need > (long long)size) return HICON();
    std::vector<RGBQUAD> table(static_cast<std::size_t>(colors));
    if (colors) std::memcpy(table.data(), res + h.biSize, std::size_t(colors) * 4);
    // The resource's own pictures, bottom-up, read through views.
    PixelView xv;
    xv.width = w;
    xv.height = ht;
    xv.bpp = bpp;
    // Rows are stored bottom-up, so top points at the last stored row and the negative pitch steps
    // back through memory.
    xv.pitch = -xor_stride;
    xv.top = const_cast<BYTE*>(res) + h.biSize + colors * 4 + xor_stride * (ht - 1);
    xv.colors = table.empty() ? nullptr : table.data();
    xv.color_count = int(table.size());
    const RGBQUAD bw[2] = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    // The mask view differs only in depth, pitch, start and colours; its rows follow the whole
    // image. Bit 1 loads as white through bw, and white means transparent.
    PixelView av = xv;
    av.bpp = 1;
    av.pitch = -and_stride;
    av.top = const_cast<BYTE*>(res) + h.biSize + colors * 4 + xor_stride * ht + and_stride * (ht - 1);
    av.colors = bw;
    av.color_count = 2;
    const int ow = cx ? cx : ((flags & LR_DEFAULTSIZE) ? default_icon_size : w);
    const int oh = cy ? cy : ((flags & LR_DEFAULTSIZE) ? default_icon_size : ht);
    if (ow > 4096 || oh > 4096) return HICON();
    auto icon = std::make_unique<IconObject>();
    icon->is_icon = is_icon;
    icon->hot_x = is_icon ? DWORD(ow / 2) : hot_x;
    icon->hot_y = is_icon ? DWORD(oh / 2) : hot_y;
    icon->mask = make_bitmap(ow, oh, 1, false, true);
    icon->color = make_bitmap(ow, oh, 32, false, true);
    if (!icon->mask || !icon->color) return HICON();
    // Nearest-pixel scaling to the size asked for (none when the sizes agree).
    std::vector<std::uint32_t> src_row(static_cast<std::size_t>(w)), mask_row(static_cast<std::size_t>(w));
    std::vector<std::uint32_t> out_color(static_cast<std::size_t>(ow)), out_mask(static_cast<std::size_t>(ow));
    const PixelView mv = icon->mask->view();
    for (int y = 0; y < oh; ++y) {
        const int sy = int((2LL * y + 1) * ht / (2LL * oh));
        load_row(xv, 0, sy, w, src_row.data());
        load_row(av, 0, sy, w, mask_row.data());
        for (int x = 0; x < ow; ++x) {
            const int sx = int((2LL * x + 1) * w / (2LL * ow));
            // Below 32 bpp the top byte is cleared, so has_alpha finds nothing and the mask
            // decides what shows. At 32 bpp it is kept as alpha.
            out_color[std::size_t(x)] = bpp == 32 ? src_row[std::size_t(sx)] : (src_row[std::size_t(sx)] & 0x00FFFFFFu);
            out_mask[std::size_t(x)] = mask_row[std::size_t(sx)];
        }
        store_row(mv, 0, y, ow, out_mask.data());
        store_row(icon->color->view(), 0, y, ow, out_color.data());
    }
    return HICON(register_object(std::move(icon)));
}

// Zero sizes with DI_DEFAULTSIZE draw at default_icon_size, whatever the icon's own size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, HBRUSH(), DI_NORMAL | DI_DEFAULTSIZE);
}

}  // namespace win
