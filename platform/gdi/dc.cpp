// Device contexts: memory DCs, surface DCs (window surfaces and the virtual screen),
// selection, attributes, origins and clipping.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/dc_internal.h"

namespace win::detail {

// Creates, changes and queries device contexts, each kept as a DcObject behind a handle that
// find_dc resolves at the start of a call. A memory DC draws into its selected bitmap, a surface
// DC into memory owned by the caller, and both reach pixels through a PixelView copied into the
// DC. Selecting pens, brushes and fonts counts references, so selection, saving, restoring and
// destruction must keep retains and releases in balance. Code that changes the area, the system
// clip or the selected clip must call update_clip afterwards, since drawing and visibility tests
// read the cached clip_region.
std::uint32_t stock_object_id(int index);
HBITMAP stock_bitmap();


namespace {

// Swaps one selection slot and its references. Selecting the same id again changes nothing, and
// the new object is retained before the old one is released. A slot holding 0 has nothing to
// release.
void select_into(std::uint32_t& slot, std::uint32_t id) {
    if (slot == id) return;
    const std::uint32_t old = slot;
    slot = id;
    retain_selected(id);
    if (old) release_selected(old);
}

// Points the DC at the bitmap's pixels but leaves two things to the caller: the bitmap's
// selected_dc mark and update_clip, which is needed because the area changes here. bmp must not be
// null.
void attach_bitmap(DcObject& dc, BitmapObject* bmp, HBITMAP h) {
    dc.bitmap = h;
    dc.view = bmp->view();
    dc.surface_origin = POINT{};
    dc.area = RECT{0, 0, bmp->width, bmp->height};
}

// The device area of a surface DC: the size asked for, never reaching past the memory.
RECT surface_area(const PixelView& view, POINT origin, int width, int height) {
    // With a 1920-wide view, origin x -10 and width 100 give 10..100, because the first ten
    // columns lie left of the memory. Origin x 1900 gives 0..20, cut at the right edge.
    RECT r{std::max(0, int(-origin.x)), std::max(0, int(-origin.y)),
           std::min(width, view.width - int(origin.x)),
           std::min(height, view.height - int(origin.y))};
    // A surface wholly outside the memory would come out reversed: origin x 2000 and width 100
    // give right = -80. Pulling right and bottom up to left and top makes the area empty instead.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Fills the slots of a new DC directly, as there is no old selection to release. The three retains
// match the releases in the destructor. The palette is not counted, here or on selection.
void init_dc(DcObject& dc) {
    dc.pen = HPEN(stock_object_id(BLACK_PEN));
    dc.brush = HBRUSH(stock_object_id(WHITE_BRUSH));
    dc.font = HFONT(stock_object_id(SYSTEM_FONT));
    dc.palette = HPALETTE(stock_object_id(DEFAULT_PALETTE));
    retain_selected(dc.pen.id);
    retain_selected(dc.brush.id);
    retain_selected(dc.font.id);
}

// The screen's 8 MB come from the system's zeroed pages, given a page only when touched: a
// vector cleared every byte of them at the first screen DC (a list's first layout measures
// on one), a third of opening the first window of the run.
std::uint8_t* screen_pixels() {
    // Allocated once, on first use, and shared by every later caller. The size_t cast makes the
    // whole product 1920 * 1080 * 4 = 8,294,400 be computed in size_t. If calloc fails the pointer
    // stays null, the view is not valid() and create_surface_dc answers a null handle.
    static std::uint8_t* const pixels =
        static_cast<std::uint8_t*>(std::calloc(std::size_t(screen_width) * screen_height * 4, 1));
    return pixels;
}

}  // namespace

// Each call describes the same memory, so what one screen DC draws is visible through the others.
PixelView screen_view() {
    PixelView v;
    v.top = screen_pixels();
    v.pitch = screen_width * 4;
    v.width = screen_width;
    v.height = screen_height;
    v.bpp = 32;
    return v;
}

// Gives back what the DC holds: the bitmap's mark is cleared so that another memory DC can select
// it, then the current pen, brush and font are released.
DcObject::~DcObject() {
    if (BitmapObject* bmp = find_bitmap(bitmap))
        if (bmp->selected_dc) bmp->selected_dc = 0;
    for (std::uint32_t id : {pen.id, brush.id, font.id}) release_selected(id);
    // Saved states hold their selections too.
    for (const auto& s : saved)
        if (s)
            for (std::uint32_t id : {s->pen.id, s->brush.id, s->font.id}) release_selected(id);
}

// Starts from the area and only ever narrows it, so clip_region never reaches outside the pixels.
// An absent system_clip or clip means no limit from that side, unlike an empty region, which hides
// everything.
void DcObject::update_clip() {
    Region r(area);
    if (system_clip) r = combine(r, *system_clip, RGN_AND);
    if (clip) r = combine(r, *clip, RGN_AND);
    clip_region = std::move(r);
}

// Answers null for a handle that is unknown or belongs to another kind of object. Looking up a
// surface DC also marks it as used, even when the caller only reads an attribute.
DcObject* find_dc(HDC dc) {
    GdiObject* o = find_object(dc.id);
    if (!o || (o->kind() != OBJ_DC && o->kind() != OBJ_MEMDC)) return nullptr;
    auto* d = static_cast<DcObject*>(o);
    if (d->dc_kind == DcKind::Surface) d->surface_used = true;
    return d;
}

bool take_surface_use(HDC h) {
    // Goes through find_object because find_dc would set the very flag that is being read and
    // cleared here.
    GdiObject* o = find_object(h.id);
    if (!o || o->kind() != OBJ_DC) return false;
    auto* d = static_cast<DcObject*>(o);
    if (d->dc_kind != DcKind::Surface) return false;
    const bool used = d->surface_used;
    d->surface_used = false;
    return used;
}

HDC create_surface_dc(const PixelView& view, POINT origin, int width, int height,
                      std::optional<Region> visible) {
    // Only 32-bpp memory is accepted. A width or height of 0 is allowed and gives an empty area,
    // so everything is clipped away.
    if (!view.valid() || view.bpp != 32 || width < 0 || height < 0) return HDC();
    auto dc = std::make_unique<DcObject>(DcKind::Surface);
    init_dc(*dc);
    dc->view = view;
    dc->surface_origin = origin;
    dc->area = surface_area(view, origin, width, height);
    dc->system_clip = std::move(visible);
    dc->update_clip();
    return HDC(register_object(std::move(dc)));
}

bool set_surface_dc(HDC h, const PixelView& view, POINT origin, int width, int height,
                    std::optional<Region> visible) {
    // This lookup marks the DC as used as well, so the next take_surface_use answers true even if
    // nothing is drawn in between.
    DcObject* dc = find_dc(h);
    if (!dc || dc->dc_kind != DcKind::Surface || !view.valid() || view.bpp != 32) return false;
    dc->view = view;
    dc->surface_origin = origin;
    dc->area = surface_area(view, origin, width, height);
    dc->system_clip = std::move(visible);
    // The selected clip region is kept in device coordinates and stays as it was; only its
    // intersection with the new area and visible part is computed again.
    dc->update_clip();
    return true;
}

}  // namespace win::detail

namespace win {

using namespace detail;

// src is only checked, and nothing is copied from it; a null src is accepted. The new DC starts on
// the stock bitmap, which is not marked with selected_dc and so can sit in many DCs at once.
HDC CreateCompatibleDC(HDC src) {
    if (src && !find_dc(src)) return HDC();
    auto dc = std::make_unique<DcObject>(DcKind::Memory);
    init_dc(*dc);
    HBITMAP sb = stock_bitmap();
    dc->default_bitmap = sb;
    attach_bitmap(*dc, find_bitmap(sb), sb);
    dc->update_clip();
    return HDC(register_object(std::move(dc)));
}

HDC CreateDC(const char* driver, const char* device, const char* output, const void* init) {
    // driver wins over device when both are given. The name is compared in upper case, so
    // "display" matches too; output and init are ignored.
    const char* name = driver ? driver : device;
    if (!name) return HDC();
    std::string n(name);
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (n != "DISPLAY" && n != "\\\\.\\DISPLAY1") return HDC();
    return create_surface_dc(screen_view(), POINT{}, screen_width, screen_height);
}

BOOL DeleteDC(HDC h) {
    // Keeps this call from destroying a pen, bitmap or other object whose handle is passed by
    // mistake.
    if (!find_dc(h)) return FALSE;
    destroy_object(h.id);
    return TRUE;
}

// Dispatches on the object's real kind and answers the previous selection of that kind, or a null
// handle when nothing was selected. Callers use the answer to put the old object back.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
    DcObject* dc = find_dc(h);
    GdiObject* o = find_object(obj.id);
    if (!dc || !o) return HGDIOBJ();
    switch (o->kind()) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
        // Copied first, because select_into overwrites the slot.
        const HGDIOBJ prev = dc->pen;
        select_into(dc->pen.id, obj.id);
        return prev;
    }
    case OBJ_BRUSH: {
        const HGDIOBJ prev = dc->brush;
        select_into(dc->brush.id, obj.id);
        return prev;
    }
    case OBJ_FONT: {
        const HGDIOBJ prev = dc->font;
        select_into(dc->font.id, obj.id);
        return prev;
    }
    case OBJ_REGION: {
        // A region is copied into the DC rather than held, so there is no previous handle to give
        // back. The answer carries the region complexity code instead.
        const int kind = SelectClipRgn(h, HRGN(obj));
        return HGDIOBJ(std::uint32_t(kind));
    }
    case OBJ_BITMAP: {
        if (dc->dc_kind != DcKind::Memory) return HGDIOBJ();
        auto* bmp = static_cast<BitmapObject*>(o);
        // Must come before the test for use in another DC, since a bitmap already selected here
        // carries this DC's own mark and would be refused.
        if (dc->bitmap == HBITMAP(obj)) return obj;
        if (!bmp->stock && bmp->selected_dc) return HGDIOBJ();  // in another DC
        const HGDIOBJ prev = dc->bitmap;
        // The old bitmap is freed for other DCs before the new one is marked. Stock bitmaps are
        // never marked, which is what lets them be shared.
        if (BitmapObject* old = find_bitmap(dc->bitmap)) old->selected_dc = 0;
        attach_bitmap(*dc, bmp, HBITMAP(obj));
        if (!bmp->stock) bmp->selected_dc = h.id;
        dc->update_clip();
        return prev;
    }
    default:
        return HGDIOBJ();
    }
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
    DcObject* dc = find_dc(h);
    if (!dc) return HGDIOBJ();
    switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_PAL: return dc->palette;
    // A surface DC has no bitmap to report, as its pixels belong to the caller.
    case OBJ_BITMAP: return dc->dc_kind == DcKind::Memory ? HGDIOBJ(dc->bitmap) : HGDIOBJ();
    default: return HGDIOBJ();
    }
}

int GetDeviceCaps(HDC h, int index) {
    DcObject* dc = find_dc(h);
    if (!dc) return 0;
    // Only a monochrome device bitmap reports 1 bit. A memory DC holding an 8-bpp DIB still
    // reports 32, like the display.
    const int bpp = dc->dc_kind == DcKind::Memory && dc->view.mono_ddb ? 1 : 32;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch: 254 / 960 is 25.4 / 96. The width is 1920 * 254 / 960 = 508
    // and the height 285.75, cut to 285.
    case HORZSIZE: return screen_width * 254 / 960;
    case VERTSIZE: return screen_height * 254 / 960;
    case HORZRES: case DESKTOPHORZRES: return screen_width;
    case VERTRES: case DESKTOPVERTRES: return screen_height;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case CAPS1: return 0;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_PREMULT_ALPHA | SB_GRAD_RECT | SB_GRAD_TRI;
    default: return 0;
    }
}

// Pushes a copy of the state and answers its level, counted from 1, which RestoreDC takes; 0 means
// failure. The area and system clip are left out, since they follow the surface and not the
// caller's settings.
int SaveDC(HDC h) {
    DcObject* dc = find_dc(h);
    if (!dc) return 0;
    auto s = std::make_unique<SavedDcState>();
    s->bitmap = dc->bitmap;
    s->pen = dc->pen;
    s->brush = dc->brush;
    s->font = dc->font;
    s->palette = dc->palette;
    s->text_color = dc->text_color;
    s->bk_color = dc->bk_color;
    s->dc_brush_color = dc->dc_brush_color;
    s->dc_pen_color = dc->dc_pen_color;
    s->bk_mode = dc->bk_mode;
    s->text_align = dc->text_align;
    s->rop2 = dc->rop2;
    s->stretch_mode = dc->stretch_mode;
    s->poly_fill_mode = dc->poly_fill_mode;
    s->viewport_origin = dc->viewport_origin;
    s->brush_origin = dc->brush_origin;
    s->current_position = dc->current_position;
    s->clip = dc->clip;
    // A saved selection keeps its object alive until the state is dropped.
    for (std::uint32_t id : {s->pen.id, s->brush.id, s->font.id}) retain_selected(id);
    dc->saved.push_back(std::move(s));
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int level) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    const int n = int(dc->saved.size());
    // A negative level counts back from the newest state: with three saved, -1 gives 3 and -3
    // gives 1. Level 0 and -4 both give 0 and are refused.
    const int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n) return FALSE;
    // Taking the target out leaves a null slot, which the loop below skips. Its references
    // therefore survive while the newer states are released and dropped.
    std::unique_ptr<SavedDcState> s = std::move(dc->saved[std::size_t(target - 1)]);
    for (int i = n - 1; i >= target - 1; --i) {
        if (dc->saved[std::size_t(i)])
            for (std::uint32_t id : {dc->saved[std::size_t(i)]->pen.id,
                                     dc->saved[std::size_t(i)]->brush.id,
                                     dc->saved[std::size_t(i)]->font.id})
                release_selected(id);
        dc->saved.pop_back();
    }
    // Saved states do not retain bitmaps, so this one may be gone by now. If it has meanwhile been
    // selected into another DC, SelectObject refuses it and the current bitmap stays.
    if (find_object(s->bitmap.id) && dc->dc_kind == DcKind::Memory) SelectObject(h, s->bitmap);
    for (HGDIOBJ o : {HGDIOBJ(s->pen), HGDIOBJ(s->brush), HGDIOBJ(s->font)})
        if (find_object(o.id)) SelectObject(h, o);
    // Released only after SelectObject has taken the DC's own references; done earlier, this could
    // drop the last reference to an object about to be selected.
    for (std::uint32_t id : {s->pen.id, s->brush.id, s->font.id}) release_selected(id);
    // Palettes are not retained by a saved state either, hence the check; when it is gone the DC
    // keeps its present palette.
    if (find_object(s->palette.id)) dc->palette = s->palette;
    dc->text_color = s->text_color;
    dc->bk_color = s->bk_color;
    dc->dc_brush_color = s->dc_brush_color;
    dc->dc_pen_color = s->dc_pen_color;
    dc->bk_mode = s->bk_mode;
    dc->text_align = s->text_align;
    dc->rop2 = s->rop2;
    dc->stretch_mode = s->stretch_mode;
    dc->poly_fill_mode = s->poly_fill_mode;
    dc->viewport_origin = s->viewport_origin;
    dc->brush_origin = s->brush_origin;
    dc->current_position = s->current_position;
    dc->clip = s->clip;
    // Needed even though selecting the bitmap may have updated the clip already, because that
    // happened with the clip from before the restore.
    dc->update_clip();
    return TRUE;
}

// ---- attributes -----------------------------------------------------------------------

COLORREF SetBkColor(HDC h, COLORREF c) {
    DcObject* dc = find_dc(h);
    if (!dc) return CLR_INVALID;
    // The mask clears the top byte, so a colour stored here cannot be mistaken for CLR_INVALID
    // when it is answered later.
    return std::exchange(dc->bk_color, c & 0x00FFFFFFu);
}
COLORREF GetBkColor(HDC h) {
    DcObject* dc = find_dc(h);
    return dc ? dc->bk_color : CLR_INVALID;
}
// Accepts 1 to 3 and stores NEWTRANSPARENT as TRANSPARENT, so GetBkMode never reports the former
// after this call. As 0 is no mode, it can stand for failure.
int SetBkMode(HDC h, int mode) {
    DcObject* dc = find_dc(h);
    if (!dc || mode < TRANSPARENT || mode > NEWTRANSPARENT) return 0;
    return std::exchange(dc->bk_mode, mode == NEWTRANSPARENT ? TRANSPARENT : mode);
}
int GetBkMode(HDC h) {
    DcObject* dc = find_dc(h);
    return dc ? dc->bk_mode : 0;
}
COLORREF SetTextColor(HDC h, COLORREF c) {
    DcObject* dc = find_dc(h);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->text_color, c & 0x00FFFFFFu);
}
COLORREF GetTextColor(HDC h) {
    DcObject* dc = find_dc(h);
    return dc ? dc->text_color : CLR_INVALID;
}
int SetROP2(HDC h, int rop2) {
    DcObject* dc = find_dc(h);
    // The raster operations run from 1 to 16, which leaves 0 free to mean failure.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(dc->rop2, rop2);
}
int GetROP2(HDC h) {
    DcObject* dc = find_dc(h);
    return dc ? dc->rop2 : 0;
}
int SetStretchBltMode(HDC h, int mode) {
    DcObject* dc = find_dc(h);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(dc->stretch_mode, mode);
}
int GetStretchBltMode(HDC h) {
    DcObject* dc = find_dc(h);
    return dc ? dc->stretch_mode : 0;
}
int SetPolyFillMode(HDC h, int mode) {
    DcObject* dc = find_dc(h);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    return std::exchange(dc->poly_fill_mode, mode);
}
int GetPolyFillMode(HDC h) {
    DcObject* dc = find_dc(h);
    return dc ? dc->poly_fill_mode : 0;
}
// The colour is stored whichever brush is selected; it is meant for the stock brush flagged
// dc_brush, which has no fixed colour of its own.
COLORREF SetDCBrushColor(HDC h, COLORREF c) {
    DcObject* dc = find_dc(h);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->dc_brush_color, c & 0x00FFFFFFu);
}
COLORREF SetDCPenColor(HDC h, COLORREF c) {
    DcObject* dc = find_dc(h);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->dc_pen_color, c & 0x00FFFFFFu);
}

// ---- origins and position --------------------------------------------------------------

BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* previous) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    if (previous) *previous = dc->viewport_origin;
    // No update_clip is needed, because the clip is held in device coordinates. Only the
    // conversion of later logical coordinates changes.
    dc->viewport_origin = POINT{x, y};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC h, POINT* origin) {
    DcObject* dc = find_dc(h);
    if (!dc || !origin) return FALSE;
    *origin = dc->viewport_origin;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, POINT* previous) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    if (previous) *previous = dc->viewport_origin;
    dc->viewport_origin.x += dx;
    dc->viewport_origin.y += dy;
    return TRUE;
}
BOOL SetBrushOrgEx(HDC h, int x, int y, POINT* previous) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    if (previous) *previous = dc->brush_origin;
    dc->brush_origin = POINT{x, y};
    return TRUE;
}
BOOL GetBrushOrgEx(HDC h, POINT* origin) {
    DcObject* dc = find_dc(h);
    if (!dc || !origin) return FALSE;
    *origin = dc->brush_origin;
    return TRUE;
}
BOOL MoveToEx(HDC h, int x, int y, POINT* previous) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    if (previous) *previous = dc->current_position;
    // Stored in logical coordinates as passed, so moving the viewport origin afterwards also moves
    // the device point this stands for.
    dc->current_position = POINT{x, y};
    return TRUE;
}
BOOL GetCurrentPositionEx(HDC h, POINT* pos) {
    DcObject* dc = find_dc(h);
    if (!dc || !pos) return FALSE;
    *pos = dc->current_position;
    return TRUE;
}

// ---- clipping -------------------------------------------------------------------------

int ExtSelectClipRgn(HDC h, HRGN rgn, int mode) {
    DcObject* dc = find_dc(h);
    if (!dc) return ERROR;
    if (!rgn) {
        // A null region means "remove the clip" and makes sense only with RGN_COPY; the other
        // modes need an operand.
        if (mode != RGN_COPY) return ERROR;
        dc->clip.reset();
    } else {
        RegionObject* r = find_region(rgn);
        if (!r || mode < RGN_AND || mode > RGN_COPY) return ERROR;
        // RGN_OR without a clip takes the given region alone. Joined to the whole area, it would
        // leave everything visible.
        if (mode == RGN_COPY || (!dc->clip && mode == RGN_OR)) {
            dc->clip = r->region;
        } else {
            // Without a clip region the whole area counts as the current one.
            const Region current = dc->clip ? *dc->clip : Region(dc->area);
            dc->clip = combine(current, r->region, mode);
        }
    }
    dc->update_clip();
    return dc->clip_region.complexity();
}

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

int GetClipBox(HDC h, RECT* box) {
    DcObject* dc = find_dc(h);
    if (!dc || !box) return ERROR;
    RECT b = dc->clip_region.box();
    // Converts back to logical coordinates: with the viewport origin at (10, 20), a device box of
    // (0, 0, 100, 50) becomes (-10, -20, 90, 30). The box of an empty region is passed on
    // unshifted.
    if (!dc->clip_region.empty())
        OffsetRect(&b, -dc->viewport_origin.x, -dc->viewport_origin.y);
    *box = b;
    return dc->clip_region.complexity();
}

// Copies out the region selected by the caller, not the effective clip. The answer is 1 when there
// is one, 0 when there is none, with rgn left untouched, and -1 for a bad handle.
int GetClipRgn(HDC h, HRGN rgn) {
    DcObject* dc = find_dc(h);
    RegionObject* r = find_region(rgn);
    if (!dc || !r) return -1;
    if (!dc->clip) return 0;
    r->region = *dc->clip;
    return 1;
}

int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
    DcObject* dc = find_dc(h);
    if (!dc) return ERROR;
    // Corners may come in any order. With the viewport origin at x = 10, left 50 and right 20
    // become 20..50 and then 30..60 in device coordinates.
    const RECT d = to_device(*dc, RECT{std::min(left, right), std::min(top, bottom),
                                       std::max(left, right), std::max(top, bottom)});
    const Region current = dc->clip ? *dc->clip : Region(dc->area);
    dc->clip = combine(current, Region(d), RGN_AND);
    dc->update_clip();
    return dc->clip_region.complexity();
}

int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
    DcObject* dc = find_dc(h);
    if (!dc) return ERROR;
    const RECT d = to_device(*dc, RECT{std::min(left, right), std::min(top, bottom),
                                       std::max(left, right), std::max(top, bottom)});
    // Without a clip the rectangle is cut out of the DC's area as it stands at this call, and the
    // result becomes the selected clip.
    const Region current = dc->clip ? *dc->clip : Region(dc->area);
    dc->clip = combine(current, Region(d), RGN_DIFF);
    dc->update_clip();
    return dc->clip_region.complexity();
}

int OffsetClipRgn(HDC h, int dx, int dy) {
    DcObject* dc = find_dc(h);
    if (!dc) return ERROR;
    // With no selected clip there is nothing to move, and the call still answers the current
    // complexity. The shift is in device units.
    if (dc->clip) {
        if (!dc->clip->offset(dx, dy)) return ERROR;
        dc->update_clip();
    }
    return dc->clip_region.complexity();
}

BOOL PtVisible(HDC h, int x, int y) {
    DcObject* dc = find_dc(h);
    // -1 marks a bad handle and is nonzero, so callers must compare with TRUE to tell it from a
    // visible point.
    if (!dc) return -1;
    const POINT p = to_device(*dc, x, y);
    return dc->clip_region.contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC h, const RECT* rc) {
    DcObject* dc = find_dc(h);
    if (!dc || !rc) return FALSE;
    // One shared part is enough; the rectangle need not be wholly visible.
    return dc->clip_region.intersects(to_device(*dc, *rc)) ? TRUE : FALSE;
}

// ---- palettes in DCs ------------------------------------------------------------------

HPALETTE SelectPalette(HDC h, HPALETTE palette, BOOL) {
    DcObject* dc = find_dc(h);
    if (!dc || !lookup<PaletteObject>(palette.id, OBJ_PAL)) return HPALETTE();
    return std::exchange(dc->palette, palette);
}

UINT RealizePalette(HDC h) {
    // A true-colour display maps nothing.
    return find_dc(h) ? 0 : GDI_ERROR;
}

// Changes the table of the selected DIB section and answers how many entries were written. Other
// bitmaps, and depths above 8 bpp, have no table to set and give 0.
UINT SetDIBColorTable(HDC h, UINT start, UINT count, const RGBQUAD* colors) {
    DcObject* dc = find_dc(h);
    if (!dc || !colors) return 0;
    BitmapObject* bmp = find_bitmap(dc->bitmap);
    if (!bmp || !bmp->dib_section || bmp->bpp > 8) return 0;
    const UINT n = UINT(bmp->colors.size());
    if (start >= n) return 0;
    // start is below n here, so the subtraction cannot wrap. With 256 entries, start 250 and count
    // 10, only 6 are copied.
    const UINT k = std::min(count, n - start);
    std::copy_n(colors, k, bmp->colors.begin() + start);
    // The DC's view carries its own pointer to the table and its count, so it is taken afresh
    // after the change.
    dc->view = bmp->view();
    return k;
}

UINT GetDIBColorTable(HDC h, UINT start, UINT count, RGBQUAD* colors) {
    DcObject* dc = find_dc(h);
    if (!dc || !colors) return 0;
    BitmapObject* bmp = find_bitmap(dc->bitmap);
    if (!bmp || !bmp->dib_section || bmp->bpp > 8) return 0;
    const UINT n = UINT(bmp->colors.size());
    if (start >= n) return 0;
    // Clamped as in SetDIBColorTable, so colors needs room for no more than count entries.
    const UINT k = std::min(count, n - start);
    std::copy_n(bmp->colors.begin() + start, k, colors);
    return k;
}

BOOL GdiFlush() { return TRUE; }

}  // namespace win
