/*
 * Paints the parts of a scroll bar into a caller's device context by slicing skin images into
 * three or nine pieces, so that edges keep their pixels while middles grow. A painter comes only
 * from the factory, which fills the strip array that every drawing call reads. Each call turns the
 * state into an offset inside a strip, then sends slices through the opaque, keyed or stretching
 * helper. Nothing is remembered between calls, so the caller picks the state and the order in
 * which parts overlap.
 */
#include "pelisk2012/lists/cScrollbarDraw.h"

#include <cmath>

#include "pelisk2012/resources/resources.h"
#include "platform/base/numeric.h"

namespace pelisk {

namespace {

// The values index strips_, which create() fills in strip_names order, so both lists must change
// together: ThumbV is 7 and strip_names[7] is "SCRTHUMBV".
enum Strip : int {
    BackH = 0, ThumbH = 1, GripH = 2, FaceH = 3, GlyphLeft = 4, GlyphRight = 5,
    BackV = 6, ThumbV = 7, GripV = 8, FaceV = 9, GlyphUp = 10, GlyphDown = 11,
};

// Red and blue are equal here, so the value reads the same in RGB and in COLORREF byte order.
constexpr win::COLORREF magenta = 0xFF00FF;

// Centring offsets round to the nearest pixel, halves to the even one.
int centred(int room, int size, int origin) { return static_cast<int>(vb::round_half_even((room - size) / 2.0 + origin)); }

}  // namespace

std::unique_ptr<cScrollbarDraw> cScrollbarDraw::create() {
    std::unique_ptr<cScrollbarDraw> d(new cScrollbarDraw());
    for (std::size_t i = 0; i < strip_names.size(); ++i) {
        win::HBITMAP bmp = resources::load_bitmap(std::string_view(strip_names[i]));
        if (!bmp) return nullptr;
        auto mem = std::make_unique<pcMemDC>();
        mem->CreateFromPicture(bmp);
        // Deleting before the check below releases the bitmap on the failure path too.
        win::DeleteObject(bmp);
        if (!mem->hDc()) return nullptr;
        d->strips_[i] = std::move(mem);
    }
    return d;
}

void cScrollbarDraw::copy(int strip, win::HDC dest, int sx, int sy, int w, int h, int dx, int dy) {
    strips_[strip]->Draw(dest, sx, sy, w, h, dx, dy, false);
}

void cScrollbarDraw::copy_transparent(int strip, win::HDC dest, int sx, int sy, int w, int h, int dx, int dy) {
    // The same pixels as the memory DC's masked copy, in one colour-keyed blit.
    win::TransparentBlt(dest, dx, dy, w, h, strips_[strip]->hDc(), sx, sy, w, h, magenta);
}

// Takes the source rectangle first, as the copy helpers do, while StretchDraw wants the
// destination first.
void cScrollbarDraw::stretch(int strip, win::HDC dest, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    strips_[strip]->StretchDraw(dest, dx, dy, dw, dh, sx, sy, sw, sh);
}

void cScrollbarDraw::DrawBack(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (orientation == 1) {
        // Track frames are 2 pixels along the bar: state 1 of a vertical track reads rows 2 and 3
        // and stretches them over the whole length.
        const int x0 = 2 * state;
        stretch(BackH, hDC, x0, 0, 2, 3, r.left, r.top, w, 3);
        stretch(BackH, hDC, x0, 14, 2, 3, r.left, r.bottom - 3, w, 3);
        stretch(BackH, hDC, x0, 3, 2, 11, r.left, r.top + 3, w, h - 6);
    } else {
        const int y0 = 2 * state;
        stretch(BackV, hDC, 0, y0, 3, 2, r.left, r.top, 3, h);
        stretch(BackV, hDC, 14, y0, 3, 2, r.right - 3, r.top, 3, h);
        stretch(BackV, hDC, 3, y0, 11, 2, r.left + 3, r.top, w - 6, h);
    }
}

void cScrollbarDraw::DrawBar(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (orientation == 1) {
        // Horizontal thumb frames are stacked 17 rows apart, vertical ones sit side by side, so
        // the state moves the offset across the bar, unlike in the track.
        const int y0 = 17 * state;
        copy(ThumbH, hDC, 0, y0, 3, 3, r.left, r.top);
        copy(ThumbH, hDC, 0, y0 + 14, 3, 3, r.left, r.bottom - 3);
        stretch(ThumbH, hDC, 0, y0 + 3, 3, 11, r.left, r.top + 3, 3, h - 6);
        stretch(ThumbH, hDC, 3, y0, 9, 3, r.left + 3, r.top, w - 6, 3);
        stretch(ThumbH, hDC, 3, y0 + 14, 9, 3, r.left + 3, r.bottom - 3, w - 6, 3);
        stretch(ThumbH, hDC, 3, y0 + 3, 9, 11, r.left + 3, r.top + 3, w - 6, h - 6);
        copy(ThumbH, hDC, 12, y0, 3, 3, r.right - 3, r.top);
        copy(ThumbH, hDC, 12, y0 + 14, 3, 3, r.right - 3, r.bottom - 3);
        stretch(ThumbH, hDC, 12, y0 + 3, 3, 11, r.right - 3, r.top + 3, 3, h - 6);
        // Two 3-pixel caps leave 10 pixels of a 16-pixel thumb, exactly the grip's length. It goes
        // last because it lies over the stretched middle.
        if (w >= 16) copy_transparent(GripH, hDC, 0, 9 * state, 10, 9, centred(w, 10, r.left), centred(h, 9, r.top));
    } else {
        const int x0 = 17 * state;
        copy(ThumbV, hDC, x0, 0, 3, 3, r.left, r.top);
        copy(ThumbV, hDC, x0 + 14, 0, 3, 3, r.right - 3, r.top);
        stretch(ThumbV, hDC, x0 + 3, 0, 11, 3, r.left + 3, r.top, w - 6, 3);
        stretch(ThumbV, hDC, x0, 3, 3, 9, r.left, r.top + 3, 3, h - 6);
        stretch(ThumbV, hDC, x0 + 14, 3, 3, 9, r.right - 3, r.top + 3, 3, h - 6);
        stretch(ThumbV, hDC, x0 + 3, 3, 11, 9, r.left + 3, r.top + 3, w - 6, h - 6);
        copy(ThumbV, hDC, x0, 12, 3, 3, r.left, r.bottom - 3);
        copy(ThumbV, hDC, x0 + 14, 12, 3, 3, r.right - 3, r.bottom - 3);
        stretch(ThumbV, hDC, x0 + 3, 12, 11, 3, r.left + 3, r.bottom - 3, w - 6, 3);
        if (h >= 16) copy_transparent(GripV, hDC, 0, 10 * state, 9, 10, centred(w, 9, r.left), centred(h, 10, r.top));
    }
}

// Along the bar only the near edge of r counts, so a 10-pixel button at 5 still paints 5 to 22.
// Where two shortened buttons overlap, the one drawn later wins.
void cScrollbarDraw::draw_button(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r,
                                 int glyph_horizontal, int glyph_vertical) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The face is 18 pixels along the bar whatever the button's length.
    if (orientation == 1) {
        const int x0 = 18 * state;
        copy(FaceH, hDC, x0, 0, 18, 3, r.left, r.top);
        copy(FaceH, hDC, x0, 14, 18, 3, r.left, r.bottom - 3);
        stretch(FaceH, hDC, x0, 3, 18, 11, r.left, r.top + 3, 18, h - 6);
        // The glyph shares the face's frame offset and follows it, since its magenta pixels must
        // let the face show. It is never stretched, only centred across the bar.
        copy_transparent(glyph_horizontal, hDC, x0, 0, 18, 17, r.left, centred(h, 17, r.top));
    } else {
        const int y0 = 18 * state;
        copy(FaceV, hDC, 0, y0, 3, 18, r.left, r.top);
        copy(FaceV, hDC, 14, y0, 3, 18, r.right - 3, r.top);
        stretch(FaceV, hDC, 3, y0, 11, 18, r.left + 3, r.top, w - 6, 18);
        copy_transparent(glyph_vertical, hDC, 0, y0, 17, 18, centred(w, 17, r.left), r.top);
    }
}

void cScrollbarDraw::DrawBottomRightButton(win::HDC hDC, std::int16_t orientation, std::int16_t state,
                                           const win::RECT& r) {
    // Both glyphs are passed because draw_button picks one by orientation.
    draw_button(hDC, orientation, state, r, GlyphRight, GlyphDown);
}

void cScrollbarDraw::DrawTopLeftButton(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r) {
    draw_button(hDC, orientation, state, r, GlyphLeft, GlyphUp);
}

}  // namespace pelisk
