/*
 * Keeps the image lists in one map from handle number to list, with each image held as 32-bit
 * pixels of the list's size. Bitmaps and icons come in through read_pixels and are cut up by
 * add_images, which asks a caller's predicate which pixels to leave out. Images go out through
 * image_bitmap, as a temporary DIB section that is either blended onto a device context or made
 * into an icon. A left-out pixel is stored as 0, so its alpha carries the shape through all later
 * steps.
 */
#include "platform/user/imagelist.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace win {

namespace {

// Pixels 0xAARRGGBB, rows top-down, alpha straight (not premultiplied).
struct Image {
    // Holds cx * cy entries of the owning list; pixel (x, y) is at y * cx + x.
    std::vector<std::uint32_t> px;
};

struct List {
    int cx = 0, cy = 0;
    UINT flags = 0;
    std::vector<Image> images;
};

std::unordered_map<std::uint32_t, List>& lists() {
    static std::unordered_map<std::uint32_t, List> m;
    return m;
}
// Counts up from 1, so the handle of a destroyed list stays unknown until the 32-bit counter
// wraps.
std::uint32_t next_id = 1;

// The pointer holds until this list is destroyed; adding other lists does not move the elements of
// an unordered_map.
List* find(HIMAGELIST h) {
    auto it = lists().find(h.id);
    return it == lists().end() ? nullptr : &it->second;
}

// The pixels of a bitmap as 32 bits, top-down; false for no bitmap.
bool read_pixels(HBITMAP bm, int& w, int& h, std::vector<std::uint32_t>& out) {
    BITMAP info{};
    if (!bm || !GetObject(bm, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    w = info.bmWidth;
    h = std::abs(info.bmHeight);
    out.assign(static_cast<std::size_t>(w) * h, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows, which makes out[y * w + x] the pixel (x, y).
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(HDC{});
    int lines = GetDIBits(dc, bm, 0, static_cast<UINT>(h), out.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    return lines > 0;
}

// Cuts the pixels into images; `transparent` says which pixels drop out.
template <class Transparent>
int add_images(List& l, int w, int h, const std::vector<std::uint32_t>& src, bool has_alpha, Transparent transparent) {
    // Columns that do not fill a whole image are dropped: a width of 30 with cx 8 gives 3 images
    // and leaves 6 columns unused.
    int count = w / l.cx;
    if (count < 1) return -1;
    int first = static_cast<int>(l.images.size());
    for (int k = 0; k < count; ++k) {
        Image im;
        // Starts out fully transparent, so the rows below a bitmap shorter than the list's images
        // stay empty.
        im.px.assign(static_cast<std::size_t>(l.cx) * l.cy, 0);
        for (int y = 0; y < std::min(h, l.cy); ++y)
            for (int x = 0; x < l.cx; ++x) {
                // Image k begins k * cx pixels into the row: with w 24, cx 8, k 1, y 2 and x 3 the
                // source index is 48 + 8 + 3 = 59.
                std::size_t s = static_cast<std::size_t>(y) * w + k * l.cx + x;
                std::uint32_t p = src[s];
                std::uint32_t out;
                // The mask is asked first and wins over a pixel's own alpha. Without usable alpha
                // the pixel becomes opaque, since its top byte may well be 0.
                if (transparent(s)) out = 0;
                else if (has_alpha) out = p;
                else out = (p & 0xFFFFFFu) | 0xFF000000u;
                im.px[static_cast<std::size_t>(y) * l.cx + x] = out;
            }
        l.images.push_back(std::move(im));
    }
    return first;
}

// A bitmap whose alpha bytes are all 0 counts as having no alpha; taken at its word it would be
// wholly invisible.
bool any_alpha(const std::vector<std::uint32_t>& px) {
    return std::any_of(px.begin(), px.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
}

// A 32-bit DIB section of the image, premultiplied when `premultiply`.
HBITMAP image_bitmap(const List& l, const Image& im, std::uint32_t* blend, int blend_share, bool premultiply) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = l.cx;
    bi.bmiHeader.biHeight = -l.cy;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(HDC{}, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm || !bits) return bm;
    auto* dst = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < im.px.size(); ++i) {
        std::uint32_t p = im.px[i];
        std::uint32_t a = p >> 24;
        std::uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        // Mixes by percent: at a share of 50 a channel of 0 and a blend channel of 200 give 100,
        // at 25 they give 50. Alpha is left as it is.
        if (blend) {
            std::uint32_t c = *blend;  // COLORREF 0x00BBGGRR
            std::uint32_t cr = c & 255, cg = (c >> 8) & 255, cb = (c >> 16) & 255;
            r = (r * (100 - blend_share) + cr * blend_share) / 100;
            g = (g * (100 - blend_share) + cg * blend_share) / 100;
            b = (b * (100 - blend_share) + cb * blend_share) / 100;
        }
        // AlphaBlend expects colours already multiplied by alpha: 200 at alpha 128 becomes 100.
        // Doing this after the mix also takes the blend colour out of left-out pixels, whose alpha
        // is 0.
        if (premultiply) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
        }
        dst[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return bm;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    (void)grow;
    // The upper bound keeps one image to at most 4096 * 4096 = 16777216 pixels.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return HIMAGELIST{};
    List l;
    l.cx = cx;
    l.cy = cy;
    l.flags = flags;
    // Clamped because a negative count would turn into a huge size_t; the list still grows past
    // the reserve.
    l.images.reserve(static_cast<std::size_t>(std::clamp(initial, 0, 256)));
    std::uint32_t id = next_id++;
    lists().emplace(id, std::move(l));
    return HIMAGELIST{id};
}

BOOL ImageList_Destroy(HIMAGELIST list) { return lists().erase(list.id) ? TRUE : FALSE; }

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    List* l = find(list);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!l || !read_pixels(image, w, h, px)) return -1;
    std::vector<std::uint32_t> mpx;
    int mw = 0, mh = 0;
    bool masked = mask && read_pixels(mask, mw, mh, mpx);
    // 0xFE strips the ILC_MASK bit before the compare: 0x21 becomes 0x20, which is ILC_COLOR32.
    // Lists of other depths ignore alpha in the bitmap.
    bool alpha = (l->flags & 0xFE) == ILC_COLOR32 && any_alpha(px);
    return add_images(*l, w, h, px, alpha, [&](std::size_t s) {
        if (!masked) return false;
        // The index is turned back into x and y because the mask may differ in width from the
        // image. Pixels beyond the mask are kept.
        int y = static_cast<int>(s / w), x = static_cast<int>(s % w);
        if (x >= mw || y >= mh) return false;
        return (mpx[static_cast<std::size_t>(y) * mw + x] & 0xFFFFFFu) == 0xFFFFFFu;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour) {
    List* l = find(list);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!l || !read_pixels(image, w, h, px)) return -1;
    // The DIB pixels are 0x00RRGGBB; the colour is 0x00BBGGRR.
    std::uint32_t key = ((mask_colour & 255) << 16) | (mask_colour & 0xFF00) | ((mask_colour >> 16) & 255);
    bool alpha = (l->flags & 0xFE) == ILC_COLOR32 && any_alpha(px);
    // The compare leaves out the top byte, so a pixel matches the mask colour whatever its alpha.
    return add_images(*l, w, h, px, alpha, [&](std::size_t s) { return (px[s] & 0xFFFFFFu) == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    List* l = find(list);
    ICONINFO ii{};
    if (!l || !GetIconInfo(icon, &ii)) return -1;
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<std::uint32_t> px, mpx;
    bool ok = read_pixels(ii.hbmColor, w, h, px);
    bool masked = read_pixels(ii.hbmMask, mw, mh, mpx);
    // GetIconInfo hands over bitmaps that the caller must delete. Both go here, once their pixels
    // are copied and before the failure return below.
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    if (!ok) return -1;
    // Judged by the icon alone; the colour depth of the list plays no part here, unlike in the two
    // Add calls.
    bool alpha = any_alpha(px);
    // A scratch list of the same size receives the image, so the real list is untouched until the
    // conversion has succeeded.
    List one;
    one.cx = l->cx;
    one.cy = l->cy;
    // The icon is scaled to the list's size by taking the nearest pixel.
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(l->cx) * l->cy);
    std::vector<std::uint8_t> gone(scaled.size());
    for (int y = 0; y < l->cy; ++y)
        for (int x = 0; x < l->cx; ++x) {
            // Integer scaling stays below w and h: a 32-wide icon in a 16-wide list takes column
            // 10 for x 5. The mask is used just for icons without alpha.
            int sx = x * w / l->cx, sy = y * h / l->cy;
            std::size_t s = static_cast<std::size_t>(sy) * w + sx;
            scaled[static_cast<std::size_t>(y) * l->cx + x] = px[s];
            gone[static_cast<std::size_t>(y) * l->cx + x] =
                !alpha && masked && sx < mw && sy < mh && (mpx[static_cast<std::size_t>(sy) * mw + sx] & 0xFFFFFFu) == 0xFFFFFFu;
        }
    if (add_images(one, l->cx, l->cy, scaled, alpha, [&](std::size_t s) { return gone[s] != 0; }) < 0) return -1;
    // An index inside the list replaces that image; an index outside it appends.
    if (index >= 0 && index < static_cast<int>(l->images.size())) {
        l->images[static_cast<std::size_t>(index)] = std::move(one.images[0]);
        return index;
    }
    l->images.push_back(std::move(one.images[0]));
    return static_cast<int>(l->images.size()) - 1;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
    List* l = find(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size()) || !dc) return FALSE;
    std::uint32_t hl = GetSysColor(COLOR_HIGHLIGHT);
    std::uint32_t* blend = nullptr;
    int share = 0;
    // ILD_SELECTED is tested first and so wins when both bits are set.
    if (style & ILD_SELECTED) blend = &hl, share = 50;
    else if (style & ILD_FOCUS) blend = &hl, share = 25;
    HBITMAP bm = image_bitmap(*l, l->images[static_cast<std::size_t>(index)], blend, share, true);
    if (!bm) return FALSE;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    BLENDFUNCTION bf{};
    bf.BlendOp = AC_SRC_OVER;
    bf.SourceConstantAlpha = 255;
    bf.AlphaFormat = AC_SRC_ALPHA;
    BOOL ok = AlphaBlend(dc, x, y, l->cx, l->cy, mem, 0, 0, l->cx, l->cy, bf);
    // The bitmap has to leave the memory context before either of them is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    return ok;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags) {
    (void)flags;
    List* l = find(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return HICON{};
    const Image& im = l->images[static_cast<std::size_t>(index)];
    // Asks for partly transparent pixels. An image of nothing but 0 and 255 can be described fully
    // by a one-bit mask.
    bool alpha = std::any_of(im.px.begin(), im.px.end(), [](std::uint32_t p) { return (p >> 24) != 0 && (p >> 24) != 255; });
    HBITMAP colour = image_bitmap(*l, im, nullptr, 0, false);
    if (!alpha) {
        // Opaque images: the mask alone says what is left out; the colour stays alpha 0.
        BITMAP info{};
        GetObject(colour, sizeof(info), &info);
        auto* p = static_cast<std::uint32_t*>(info.bmBits);
        for (std::size_t i = 0; p && i < im.px.size(); ++i)
            p[i] = (im.px[i] >> 24) ? (im.px[i] & 0xFFFFFFu) : 0;
    }
    // Rows of a one-bit bitmap are padded to 16 bits: 6 pixels take 2 bytes, 17 take 4. The
    // leftmost pixel is the highest bit, so x 10 is bit 0x20 of byte 1; a set bit leaves the pixel
    // out.
    std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>((l->cx + 15) / 16 * 2) * l->cy, 0);
    int stride = (l->cx + 15) / 16 * 2;
    for (int y = 0; y < l->cy; ++y)
        for (int x = 0; x < l->cx; ++x)
            if ((im.px[static_cast<std::size_t>(y) * l->cx + x] >> 24) == 0)
                mask_bits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(l->cx, l->cy, 1, 1, mask_bits.data());
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = colour;
    ii.hbmMask = mask;
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect makes its own copies, so both source bitmaps are freed here.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// Gives 0 for an unknown handle as well as for an empty list.
int ImageList_GetImageCount(HIMAGELIST list) {
    List* l = find(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    List* l = find(list);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    List* l = find(list);
    if (!l) return FALSE;
    // Has to come before the range check, which would turn -1 down.
    if (index == -1) {
        l->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    // Later images move down by one: after removing index 1, the old index 2 is index 1.
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

}  // namespace win
