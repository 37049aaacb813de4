// Bitmaps, pens, brushes, palettes, stock objects and the object calls that dispatch by
// kind (SelectObject, DeleteObject, GetObject).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/dc_internal.h"

namespace win::detail {

namespace {

// Larger bitmaps are refused outright: no drawing surface of this program comes near it,
// and a size computed from bad data must not turn into a giant allocation.
constexpr long long max_bitmap_bytes = 512LL * 1024 * 1024;

// Backs the size protocol of GetObject: a null out asks for the record size, a buffer that is too
// small gets nothing written and 0 back, and a larger buffer gets just the record and its size.
// The bytes go over with memcpy, so T has to be a plain record without owned members.
template <class T>
int copy_record(const T& rec, int size, void* out) {
    if (!out) return int(sizeof(T));
    if (size < int(sizeof(T))) return 0;
    std::memcpy(out, &rec, sizeof(T));
    return int(sizeof(T));
}

}  // namespace

// The pixels come from calloc in make_bitmap, so they have to go back through free, not delete.
BitmapObject::~BitmapObject() { std::free(bits); }

// Describes the pixels so that row 0 is the top row however the rows are stored. The view borrows
// bits and the colour table, so it must not outlive the bitmap or a change to its colors vector.
// Without pixels a default view comes back.
PixelView BitmapObject::view() const {
    PixelView v;
    if (!bits) return v;
    v.width = width;
    v.height = height;
    v.bpp = bpp;
    if (top_down || !dib_section) {
        v.top = bits;
        v.pitch = stride;
    } else {
        // Bottom-up sections keep the last row first, so the view starts at the last stored row
        // and steps backwards. With 3 rows of 28 bytes, top is bits + 56 and pitch is -28, which
        // brings row 2 to bits + 0. The ptrdiff_t casts keep the product and the negation out of
        // int.
        v.top = bits + std::ptrdiff_t(stride) * (height - 1);
        v.pitch = -std::ptrdiff_t(stride);
    }
    v.colors = colors.empty() ? nullptr : colors.data();
    v.color_count = int(colors.size());
    v.mono_ddb = bpp == 1 && !dib_section;
    return v;
}

int BitmapObject::get_object(int size, void* out) const {
    BITMAP bm;
    bm.bmType = 0;
    bm.bmWidth = width;
    bm.bmHeight = height;
    // The two kinds report different row sizes: a section gives its real 32-bit aligned stride, a
    // device bitmap a width rounded to 16 bits. A device bitmap 9 pixels wide at 1 bpp reports 2
    // bytes although its stored rows take 4, so this field must not be used to step through stored
    // rows.
    bm.bmWidthBytes = dib_section ? stride : ((width * bpp + 15) / 16) * 2;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(bpp);
    bm.bmBits = dib_section ? bits : nullptr;
    // A section answers a size query with the DIBSECTION size. A buffer that holds a BITMAP but
    // not a DIBSECTION drops through to the shorter record below, so callers that know only BITMAP
    // still get an answer.
    if (dib_section && (!out || size >= int(sizeof(DIBSECTION)))) {
        DIBSECTION ds;
        ds.dsBm = bm;
        ds.dsBmih.biWidth = width;
        // The sign carries the row order, negative for top-down, while bmHeight above stays
        // positive in both cases.
        ds.dsBmih.biHeight = top_down ? -height : height;
        ds.dsBmih.biBitCount = WORD(bpp);
        ds.dsBmih.biCompression = BI_RGB;
        ds.dsBmih.biSizeImage = DWORD(stride) * DWORD(height);
        ds.dsBmih.biClrUsed = DWORD(colors.size());
        return copy_record(ds, size, out);
    }
    return copy_record(bm, size, out);
}

// Builds a zero-filled bitmap that no handle refers to yet; register_bitmap gives it one. Height
// must be positive here because the row order travels in top_down, not in the sign. Bad sizes,
// unsupported depths and failed allocations all give null.
std::unique_ptr<BitmapObject> make_bitmap(int width, int height, int bpp, bool dib,
                                          bool top_down) {
    if (width <= 0 || height <= 0) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    // Rows are rounded up to whole 32-bit words. Five pixels at 24 bpp are 120 bits; adding 31 and
    // dividing by 32 gives 4 words, so 16 bytes. The width is widened first because width times
    // bpp can exceed an int.
    const long long stride = ((static_cast<long long>(width) * bpp + 31) / 32) * 4;
    const long long bytes = stride * height;
    if (stride > max_bitmap_bytes || bytes > max_bitmap_bytes) return nullptr;
    auto bmp = std::make_unique<BitmapObject>();
    bmp->bits = static_cast<std::uint8_t*>(std::calloc(std::size_t(bytes), 1));
    if (!bmp->bits) return nullptr;
    bmp->width = width;
    bmp->height = height;
    bmp->bpp = bpp;
    // The narrowing loses nothing, since a stride above the 512 MB limit was refused earlier.
    bmp->stride = int(stride);
    bmp->dib_section = dib;
    bmp->top_down = top_down;
    // A monochrome device bitmap has a fixed table, 0 for black and 1 for white. A section leaves
    // here with an empty table, whatever its depth.
    if (bpp == 1 && !dib) bmp->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return bmp;
}

// Ownership moves to the object table; from here on the bitmap is reached through its handle and
// freed through DeleteObject.
HBITMAP register_bitmap(std::unique_ptr<BitmapObject> bmp) {
    return HBITMAP(register_object(std::move(bmp)));
}

BitmapObject* find_bitmap(HBITMAP bmp) { return lookup<BitmapObject>(bmp.id, OBJ_BITMAP); }

// The record layout follows the kind given at creation: pens from ExtCreatePen answer with
// EXTLOGPEN, those from CreatePen with LOGPEN, so the size a caller must provide differs too.
int PenObject::get_object(int size, void* out) const {
    if (kind() == OBJ_EXTPEN) {
        EXTLOGPEN e;
        e.elpPenStyle = style;
        e.elpWidth = DWORD(width);
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = color;
        return copy_record(e, size, out);
    }
    LOGPEN lp;
    lp.lopnStyle = style;
    // LOGPEN holds the width as a POINT of which x alone counts; CreatePenIndirect reads back the
    // same member.
    lp.lopnWidth = POINT{width, 0};
    lp.lopnColor = color;
    return copy_record(lp, size, out);
}

int BrushObject::get_object(int size, void* out) const {
    LOGBRUSH lb;
    lb.lbStyle = style;
    lb.lbColor = color;
    return copy_record(lb, size, out);
}

int FontObjectBase::get_object(int size, void* out) const {
    return copy_record(logfont, size, out);
}

// The record of a palette is just its entry count as a WORD. The colours themselves come from
// GetPaletteEntries.
int PaletteObject::get_object(int size, void* out) const {
    const WORD n = WORD(entries.size());
    return copy_record(n, size, out);
}

namespace {

// Handle ids of the stock objects by index, filled on first request; 0 means not made yet.
std::uint32_t stock_ids[20] = {};
std::uint32_t stock_bitmap_id = 0;

// Creates and registers one stock object, or returns 0 for an index it does not know. It does not
// look in stock_ids, so calling it directly would make a second object for the same index; go
// through stock_object_id.
std::uint32_t make_stock(int index) {
    std::unique_ptr<GdiObject> obj;
    auto brush = [](COLORREF c, UINT style = BS_SOLID) {
        auto b = std::make_unique<BrushObject>();
        b->color = c;
        b->style = style;
        return b;
    };
    auto pen = [](COLORREF c, DWORD style = PS_SOLID) {
        auto p = std::make_unique<PenObject>(OBJ_PEN);
        p->color = c;
        p->style = style;
        return p;
    };
    auto font = [](const char* face, LONG height, LONG weight, BYTE pitch) {
        LOGFONT lf;
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfPitchAndFamily = pitch;
        // The face names used below are all shorter than the limit, so strncpy pads them with
        // zeros and the name is terminated.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return std::make_unique<FontObjectBase>(lf);
    };
    switch (index) {
    case WHITE_BRUSH: obj = brush(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: obj = brush(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: obj = brush(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: obj = brush(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: obj = brush(RGB(0, 0, 0)); break;
    case NULL_BRUSH: obj = brush(0, BS_NULL); break;
    case WHITE_PEN: obj = pen(RGB(255, 255, 255)); break;
    case BLACK_PEN: obj = pen(RGB(0, 0, 0)); break;
    case NULL_PEN: obj = pen(0, PS_NULL); break;
    case OEM_FIXED_FONT: obj = font("Terminal", 12, 400, 1); break;
    case ANSI_FIXED_FONT: obj = font("Courier", 12, 400, 1); break;
    case ANSI_VAR_FONT: obj = font("MS Sans Serif", 12, 400, 2); break;
    case SYSTEM_FONT: obj = font("System", 16, 700, 2); break;
    case DEVICE_DEFAULT_FONT: obj = font("System", 16, 700, 2); break;
    case SYSTEM_FIXED_FONT: obj = font("Fixedsys", 15, 400, 1); break;
    // A negative height asks for a character height of 11, whereas the positive heights above are
    // cell heights.
    case DEFAULT_GUI_FONT: obj = font("MS Sans Serif", -11, 400, 0); break;
    case DEFAULT_PALETTE: {
        auto pal = std::make_unique<PaletteObject>();
        // The order is visible to callers, because palette entries are addressed by index.
        static const BYTE base[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
            {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
            {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
            {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
            {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (auto& c : base) pal->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        obj = std::move(pal);
        break;
    }
    case DC_BRUSH: {
        auto b = brush(RGB(255, 255, 255));
        // The colour equals that of WHITE_BRUSH, so this flag is what tells the two apart. It has
        // to be set while the pointer still has its concrete type, before the move into obj.
        b->dc_brush = true;
        obj = std::move(b);
        break;
    }
    case DC_PEN: {
        auto p = pen(RGB(0, 0, 0));
        p->dc_pen = true;
        obj = std::move(p);
        break;
    }
    default: return 0;
    }
    // Set before registration hands the object over. The flag is what makes DeleteObject leave it
    // alone.
    obj->stock = true;
    return register_object(std::move(obj));
}

}  // namespace

// Repeated calls give the same id, so handles to a stock object compare equal. An index in range
// that make_stock does not know keeps its 0 entry and yields a null handle.
std::uint32_t stock_object_id(int index) {
    if (index < 0 || index >= 20) return 0;
    if (!stock_ids[index]) stock_ids[index] = make_stock(index);
    return stock_ids[index];
}

// The 1 x 1 monochrome bitmap every new memory DC holds.
HBITMAP stock_bitmap() {
    // Kept apart from stock_ids because no GetStockObject index leads to this bitmap.
    if (!stock_bitmap_id) {
        auto bmp = make_bitmap(1, 1, 1, false, true);
        bmp->stock = true;
        stock_bitmap_id = register_object(std::move(bmp));
    }
    return HBITMAP(stock_bitmap_id);
}

}  // namespace win::detail

namespace win {

using namespace detail;

HGDIOBJ GetStockObject(int index) { return HGDIOBJ(stock_object_id(index)); }

// Ends the life of an object, at once or later depending on who still uses it. Null and stale
// handles find no object and give FALSE.
BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = find_object(obj.id);
    if (!o) return FALSE;
    switch (o->kind()) {
    case OBJ_DC:
    case OBJ_MEMDC:
    case OBJ_ICON_KIND:
        return FALSE;  // DCs go with DeleteDC, icons with DestroyIcon
    default:
        break;
    }
    // Deleting a stock object reports success and does nothing. The test comes before the
    // selection checks, so a stock object held by a DC is never marked for deletion.
    if (o->stock) return TRUE;
    // Bitmaps differ from the other kinds: while one is in a DC the call fails, and nothing is
    // left pending.
    if (o->kind() == OBJ_BITMAP && static_cast<BitmapObject*>(o)->selected_dc) return FALSE;
    if (o->selected_in > 0) {
        // Still selected: goes when the DC lets it go.
        o->delete_pending = true;
        return TRUE;
    }
    // Reached when no DC holds the object; the handle is stale afterwards.
    destroy_object(obj.id);
    return TRUE;
}

// Passes the request to the object's own get_object. A null out asks for the needed size, but a
// negative size is refused even then. DCs and icons share the handle table yet have no record to
// give.
int GetObject(HGDIOBJ obj, int size, void* out) {
    GdiObject* o = find_object(obj.id);
    if (!o || size < 0) return 0;
    if (o->kind() == OBJ_DC || o->kind() == OBJ_MEMDC || o->kind() == OBJ_ICON_KIND) return 0;
    return o->get_object(size, out);
}

// Icons are kept in the same table but are no GDI object to callers, so they report 0 just like a
// stale handle.
DWORD GetObjectType(HGDIOBJ obj) {
    GdiObject* o = find_object(obj.id);
    if (!o || o->kind() == OBJ_ICON_KIND) return 0;
    return o->kind();
}

// ---- pens and brushes -----------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < 0 || style > int(PS_ALTERNATE) || style == int(PS_USERSTYLE))
        style = PS_SOLID;  // what Windows draws for styles CreatePen does not know
    if (width < 0) width = 0;
    auto p = std::make_unique<PenObject>(OBJ_PEN);
    // Styled pens wider than one pixel draw solid, as on Windows.
    if (width > 1 && style != int(PS_NULL) && style != int(PS_INSIDEFRAME)) style = PS_SOLID;
    // By now CreatePen(PS_DOT, 3, c) has become solid while CreatePen(PS_DOT, 1, c) is still
    // dotted. PS_NULL and PS_INSIDEFRAME keep their style at any width.
    p->style = DWORD(style);
    p->width = width;
    // The top byte of a COLORREF can carry palette flags; dropping it leaves plain red, green and
    // blue.
    p->color = color & 0x00FFFFFFu;
    return HPEN(register_object(std::move(p)));
}

// A style too large for int turns negative in the cast and so ends up as PS_SOLID in CreatePen.
HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return HPEN();
    return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                  const DWORD* style_entries) {
    if (!brush) return HPEN();
    // The style word packs several fields. The type and the dash are checked separately, while the
    // end cap and join bits pass through unchecked.
    const DWORD type = style & PS_TYPE_MASK;
    const DWORD dash = style & PS_STYLE_MASK;
    if (dash == PS_USERSTYLE) return HPEN();  // not used by this program
    if (type == PS_COSMETIC && width != 1) return HPEN();
    if (dash == PS_ALTERNATE && type != PS_COSMETIC) return HPEN();
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) return HPEN();
    if (width > 0x7FFF) return HPEN();
    auto p = std::make_unique<PenObject>(OBJ_EXTPEN);
    // A null brush means the pen draws nothing, so its dash becomes PS_NULL and only the type bits
    // survive. With a solid brush the whole style word is kept, caps and joins included.
    p->style = brush->lbStyle == BS_NULL ? PS_NULL | type : style;
    p->width = int(width);
    p->color = brush->lbColor & 0x00FFFFFFu;
    return HPEN(register_object(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_unique<BrushObject>();
    b->color = color & 0x00FFFFFFu;
    return HBRUSH(register_object(std::move(b)));
}

// Maps each supported style to another creator; hatched and other styles give a null handle. For
// BS_NULL the caller gets the shared stock brush, which DeleteObject accepts without destroying.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return HBRUSH();
    if (brush->lbStyle == BS_SOLID) return CreateSolidBrush(brush->lbColor);
    if (brush->lbStyle == BS_NULL) return HBRUSH(GetStockObject(NULL_BRUSH));
    if (brush->lbStyle == BS_PATTERN) {
        // For pattern brushes lbHatch holds the bitmap handle, not a hatch style.
        HBITMAP bm(static_cast<std::uint32_t>(brush->lbHatch));
        return CreatePatternBrush(bm);
    }
    return HBRUSH();
}

// Copies the pixels into the brush, top row first, so the bitmap can be changed or deleted
// afterwards without affecting it.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    BitmapObject* bmp = find_bitmap(bitmap);
    if (!bmp) return HBRUSH();
    auto b = std::make_unique<BrushObject>();
    b->style = BS_PATTERN;
    b->pattern_width = bmp->width;
    b->pattern_height = bmp->height;
    const PixelView v = bmp->view();
    // True for monochrome device bitmaps only. A 1-bpp DIB section has its own colour table and is
    // stored as colours like the deeper formats.
    b->mono = v.mono_ddb;
    b->pattern.resize(std::size_t(bmp->width) * bmp->height);
    for (int y = 0; y < bmp->height; ++y) {
        std::uint32_t* row = b->pattern.data() + std::size_t(y) * bmp->width;
        load_row(v, 0, y, bmp->width, row);
        // A monochrome pattern keeps just which bits are set: white, 0xFFFFFF, becomes 1 and black
        // becomes 0. Colour patterns keep their colour and lose the top byte.
        if (b->mono)
            for (int x = 0; x < bmp->width; ++x) row[x] = (row[x] & 0xFFFFFF) ? 1u : 0u;
        else
            for (int x = 0; x < bmp->width; ++x) row[x] &= 0x00FFFFFFu;
    }
    return HBRUSH(register_object(std::move(b)));
}

// ---- palettes -------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // 0x300 is the version number a LOGPALETTE has to carry. The entries follow the header in
    // memory, so the caller's block must really hold palNumEntries of them.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return HPALETTE();
    auto p = std::make_unique<PaletteObject>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return HPALETTE(register_object(std::move(p)));
}

HPALETTE CreateHalftonePalette(HDC dc) {
    // The 6 x 6 x 6 colour cube plus the greys: a fair stand-in for the halftone palette,
    // which a 32-bpp display never needs for drawing.
    std::vector<PALETTEENTRY> e;
    // Steps of 51 run from 0 to 255, giving 216 entries with blue changing fastest: colour (r, g,
    // b) sits at index r * 36 + g * 6 + b.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                e.push_back(PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
    // Fills the remaining 40 places with greys 8, 16 and so on up to 248 at i = 31; from i = 32
    // the value is held at 255, as 256 would wrap to 0 in a BYTE.
    for (int i = 1; e.size() < 256; ++i) {
        const BYTE v = BYTE(std::min(255, i * 8));
        e.push_back(PALETTEENTRY{v, v, v, 0});
    }
    auto p = std::make_unique<PaletteObject>();
    p->entries = std::move(e);
    return HPALETTE(register_object(std::move(p)));
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto* p = lookup<PaletteObject>(palette.id, OBJ_PAL);
    if (!p || p->entries.empty()) return CLR_INVALID;
    // nearest_index works on RGBQUAD tables, so the entries are copied with red and blue in that
    // layout's order.
    std::vector<RGBQUAD> q(p->entries.size());
    for (std::size_t i = 0; i < q.size(); ++i)
        q[i] = RGBQUAD{p->entries[i].peBlue, p->entries[i].peGreen, p->entries[i].peRed, 0};
    return UINT(nearest_index(q.data(), int(q.size()), to_pixel(color)));
}

// With a null buffer the total entry count comes back and start and count are ignored. Otherwise
// the result is the number of entries copied.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto* p = lookup<PaletteObject>(palette.id, OBJ_PAL);
    if (!p) return 0;
    const UINT n = UINT(p->entries.size());
    if (!entries) return n;
    if (start >= n) return 0;
    // start is below n here, so the subtraction cannot wrap. With 20 entries, start 18 and count
    // 5, two are copied.
    const UINT k = std::min(count, n - start);
    std::copy_n(p->entries.begin() + start, k, entries);
    return k;
}

// ---- rectangles -----------------------------------------------------------------------

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom) {
    if (!rc) return FALSE;
    *rc = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(RECT* rc) {
    if (!rc) return FALSE;
    *rc = RECT{};
    return TRUE;
}
BOOL CopyRect(RECT* dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
// A null pointer counts as empty, and so does a rectangle whose edges are reversed.
BOOL IsRectEmpty(const RECT* rc) {
    return !rc || rc->left >= rc->right || rc->top >= rc->bottom ? TRUE : FALSE;
}
// Compares coordinates, so two empty rectangles at different places are not equal, and null equals
// nothing, not even null.
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b ? TRUE : FALSE; }
// The right and bottom edges lie outside: {0, 0, 2, 2} contains (1, 1) but not (2, 1).
BOOL PtInRect(const RECT* rc, POINT pt) {
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom
               ? TRUE
               : FALSE;
}
BOOL OffsetRect(RECT* rc, int dx, int dy) {
    if (!rc) return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}
// Negative amounts shrink the rectangle and may push its edges past each other: {0, 0, 4, 4} with
// dx = -3 gets left 3 and right 1, which IsRectEmpty treats as empty.
BOOL InflateRect(RECT* rc, int dx, int dy) {
    if (!rc) return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // Computed in a local before dst is written, so dst may be the same rectangle as a or b.
    // Rectangles that merely touch, such as {0, 0, 2, 2} and {2, 0, 4, 2}, give left = right = 2
    // and count as not intersecting.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(a) || IsRectEmpty(b) || r.left >= r.right || r.top >= r.bottom) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle must not stretch the result: {0, 0, 0, 0} joined with {5, 5, 8, 8} is {5,
    // 5, 8, 8}, not {0, 0, 8, 8}.
    const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dst = RECT{};
        return FALSE;
    }
    if (ea) *dst = *b;
    else if (eb) *dst = *a;
    else
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}
// Removes b from a only where the rest is still one rectangle, which needs an overlap spanning the
// full height or width of a and touching one of its edges. A corner or a hole in the middle leaves
// a unchanged.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        // For {0, 0, 10, 10} minus {6, 0, 12, 10} the overlap is {6, 0, 10, 10}, so right moves to
        // 6. If b covers a entirely, left moves to the right edge and the emptiness test below
        // returns FALSE.
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left) r.left = i.right;
            else if (i.right == r.right) r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top) r.top = i.bottom;
            else if (i.bottom == r.bottom) r.bottom = i.top;
        }
    }
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

}  // namespace win
