#pragma once
// The inside of a device context, for the code that draws on one without going through the
// public calls: the text drawing and the window manager.
//
// Coordinates: callers pass logical coordinates; `to_device` adds the viewport origin.
// Device coordinates are relative to the DC's own area (the bitmap of a memory DC, the
// window of a surface DC); the pixel of device (x, y) sits at (x + surface_origin.x,
// y + surface_origin.y) of the DC's pixel view. The effective clip (`clip_region`, device
// coordinates) already holds the bitmap or surface bounds, the window's visible area and
// the selected clip region.
//
// Pixel values in row buffers are 32-bit 0xAARRGGBB (the byte order B, G, R, A of a 32-bpp
// DIB); `to_pixel` turns a COLORREF into one with alpha 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/handles.h"
#include "platform/gdi/region.h"

namespace win::detail {

constexpr std::uint32_t to_pixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF to_colorref(std::uint32_t px) {
    return ((px >> 16) & 0xFFu) | (px & 0xFF00u) | ((px & 0xFFu) << 16);
}

// A view of pixel memory: `top` is the first byte of the top row, `pitch` the byte step to
// the row below (negative for bottom-up storage).
struct PixelView {
    std::uint8_t* top = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    int bpp = 32;                         // 1, 4, 8, 16, 24 or 32
    const RGBQUAD* colors = nullptr;      // colour table of 1/4/8-bpp pixels
    int color_count = 0;
    bool mono_ddb = false;  // a monochrome device bitmap: blits map colours through the
                            // DCs' text and background colours
    std::uint8_t* row(int y) const { return top + pitch * y; }
    bool valid() const { return top != nullptr && width > 0 && height > 0; }
};

// Reads n pixels of row y from x into out as 0xAARRGGBB (indexed pixels through the colour
// table, 24-bpp pixels with alpha 0). x..x+n must lie inside the view.
void load_row(const PixelView& v, int x, int y, int n, std::uint32_t* out);
// Writes n pixels; indexed formats take the nearest colour of the table.
void store_row(const PixelView& v, int x, int y, int n, const std::uint32_t* in);
// Copies n colour-table indexes between two indexed views of the same depth, unchanged
// (tables with repeated colours must not collapse onto their first entry).
void copy_indexes(const PixelView& from, int fx, int fy, const PixelView& to, int tx, int ty,
                  int n);
// True when both views are indexed with the same depth and identical colour tables.
bool same_indexed_format(const PixelView& a, const PixelView& b);
// The index of the nearest colour (exact match first) in a colour table.
int nearest_index(const RGBQUAD* colors, int count, std::uint32_t px);

// ---- objects --------------------------------------------------------------------------

class BitmapObject : public GdiObject {
public:
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    ~BitmapObject() override;
    int get_object(int size, void* out) const override;

    PixelView view() const;

    int width = 0;
    int height = 0;
    int bpp = 32;
    int stride = 0;            // bytes per row, a multiple of 4 (2 for device bitmaps)
    bool top_down = false;     // DIB rows in memory from the top
    bool dib_section = false;  // created by CreateDIBSection: its bits are public
    std::uint8_t* bits = nullptr;
    std::vector<RGBQUAD> colors;  // 1/4/8-bpp colour table; mono DDBs hold black, white
    std::uint32_t selected_dc = 0;  // a bitmap can be in one DC only
};

BitmapObject* find_bitmap(HBITMAP bmp);

// Makes a bitmap of the given format with zeroed pixels; null on absurd sizes or when the
// memory cannot be had (the caller answers 0). bpp 1 without a DIB is a mono DDB.
std::unique_ptr<BitmapObject> make_bitmap(int width, int height, int bpp, bool dib,
                                          bool top_down);
HBITMAP register_bitmap(std::unique_ptr<BitmapObject> bmp);

class PenObject : public GdiObject {
public:
    explicit PenObject(DWORD kind) : GdiObject(kind) {}
    int get_object(int size, void* out) const override;
    DWORD style = PS_SOLID;  // full style (type, caps, joins, dash style)
    int width = 1;
    COLORREF color = 0;
    bool dc_pen = false;  // the stock DC_PEN: colour from the DC
    int dash_style() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

class BrushObject : public GdiObject {
public:
    BrushObject() : GdiObject(OBJ_BRUSH) {}
    int get_object(int size, void* out) const override;
    UINT style = BS_SOLID;
    COLORREF color = 0;
    bool dc_brush = false;  // the stock DC_BRUSH: colour from the DC
    // BS_PATTERN: the pattern's pixels (0xAARRGGBB, or mono bits 0/1 when `mono`), copied
    // when the brush is made, as Windows does.
    int pattern_width = 0;
    int pattern_height = 0;
    bool mono = false;
    std::vector<std::uint32_t> pattern;
};

// The record every font object keeps; the text code derives its own font type from it
// (kind OBJ_FONT) and may find any HFONT as a FontObjectBase (stock fonts are plain ones).
class FontObjectBase : public GdiObject {
public:
    FontObjectBase() : GdiObject(OBJ_FONT) {}
    explicit FontObjectBase(const LOGFONT& lf) : GdiObject(OBJ_FONT), logfont(lf) {}
    int get_object(int size, void* out) const override;
    LOGFONT logfont;
};

class PaletteObject : public GdiObject {
public:
    PaletteObject() : GdiObject(OBJ_PAL) {}
    int get_object(int size, void* out) const override;
    std::vector<PALETTEENTRY> entries;
};

// ---- device contexts ------------------------------------------------------------------

enum class DcKind { Memory, Surface };

// What SaveDC keeps.
struct SavedDcState {
    HBITMAP bitmap;
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    HPALETTE palette;
    COLORREF text_color = 0, bk_color = 0, dc_brush_color = 0, dc_pen_color = 0;
    int bk_mode = OPAQUE;
    UINT text_align = 0;
    int rop2 = R2_COPYPEN, stretch_mode = BLACKONWHITE, poly_fill_mode = ALTERNATE;
    POINT viewport_origin, brush_origin, current_position;
    std::optional<Region> clip;
};

class DcObject : public GdiObject {
public:
    DcObject(DcKind k) : GdiObject(k == DcKind::Memory ? OBJ_MEMDC : OBJ_DC), dc_kind(k) {}
    ~DcObject() override;

    DcKind dc_kind;

    // What is drawn on: the selected bitmap's pixels (memory DC) or the caller's surface.
    PixelView view;
    POINT surface_origin;          // device (0,0) in the view
    RECT area;                     // device bounds: (0,0,w,h) of bitmap or window
    std::optional<Region> system_clip;  // surface DCs: the visible part, device coords

    HBITMAP bitmap;       // memory DC: the selected bitmap (the 1x1 default at first)
    HBITMAP default_bitmap;
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    HPALETTE palette;

    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    COLORREF dc_brush_color = RGB(255, 255, 255);
    COLORREF dc_pen_color = RGB(0, 0, 0);
    int bk_mode = OPAQUE;
    UINT text_align = 0;  // TA_* (the text code owns its meaning)
    int rop2 = R2_COPYPEN;
    int stretch_mode = BLACKONWHITE;
    int poly_fill_mode = ALTERNATE;
    POINT viewport_origin;
    POINT brush_origin;
    POINT current_position;
    std::optional<Region> clip;  // SelectClipRgn's region, device coordinates
    // A surface DC handed to a call since the window manager last asked (every drawing call
    // finds its DC first): only then may a window DC held between frames have drawn.
    bool surface_used = false;

    // The effective clip: area ∩ system clip ∩ clip. Recomputed by `update_clip`.
    Region clip_region;
    void update_clip();

    std::vector<std::unique_ptr<SavedDcState>> saved;
};

DcObject* find_dc(HDC dc);

// Logical to device coordinates (saturating at the ends of the 32-bit range).
inline LONG add_saturated(LONG a, LONG b) {
    const long long v = static_cast<long long>(a) + b;
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v));
}
inline POINT to_device(const DcObject& dc, int x, int y) {
    return POINT{add_saturated(x, dc.viewport_origin.x), add_saturated(y, dc.viewport_origin.y)};
}
inline RECT to_device(const DcObject& dc, const RECT& r) {
    return RECT{add_saturated(r.left, dc.viewport_origin.x), add_saturated(r.top, dc.viewport_origin.y),
                add_saturated(r.right, dc.viewport_origin.x), add_saturated(r.bottom, dc.viewport_origin.y)};
}

// Solid fill of a device rectangle (clipped) with a COLORREF, alpha left 0, through the
// DC's ROP2 when `use_rop2` (pens), plain copy otherwise.
void fill_device_rect(DcObject& dc, const RECT& device_rect, COLORREF color, bool use_rop2);

// Draws an 8-bit coverage mask (0 nothing, 255 full) at device (x, y) in `color`, clipped:
// each covered pixel becomes mix(pixel, colour, coverage) and its alpha 0. This is how
// anti-aliased text lands on any DC format.
void blend_coverage(DcObject& dc, int x, int y, const std::uint8_t* coverage, int width,
                    int height, std::ptrdiff_t coverage_stride, COLORREF color);

// A DC over memory the caller owns (the window manager's window surfaces): 32 bpp, pixel
// (0,0) of the DC at `origin` of the view, device area width x height, drawing limited to
// `visible` (device coordinates; nullopt = the whole area). The memory must outlive the DC
// or be replaced with `set_surface_dc` first. SelectObject of a bitmap into it fails, as for
// a window DC. Delete it with DeleteDC.
HDC create_surface_dc(const PixelView& view, POINT origin, int width, int height,
                      std::optional<Region> visible = std::nullopt);
// Points an existing surface DC at new memory, origin, size and visible area; its other
// state (pen, colours, clip region) stays. False when dc is not a surface DC.
bool set_surface_dc(HDC dc, const PixelView& view, POINT origin, int width, int height,
                    std::optional<Region> visible = std::nullopt);

// Whether a call was given the surface DC since the last time this asked, and forgets it.
// False for any other DC.
bool take_surface_use(HDC dc);

// The virtual screen (1920 x 1080, 32 bpp) that "DISPLAY" DCs draw on; the window manager
// may compose into it.
inline constexpr int screen_width = 1920;
inline constexpr int screen_height = 1080;
PixelView screen_view();

}  // namespace win::detail
