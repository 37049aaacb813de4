#pragma once
// cScrollbarDraw: the scroll bar's painter. It holds the twelve skin strips (track, thumb,
// grip, button face and arrow glyphs, for both orientations) in memory device contexts and
// draws one part of the bar per call by copying fixed slices of a state frame and stretching
// the others, so the skin fits any bar width and length. Faces, tracks and thumbs are copied
// opaque; glyphs and grips leave magenta out.
//
// Orientation 1 is a horizontal bar, any other value a vertical one. The state is the frame
// number of the strip (track 0-1, thumb and grip 0-3, buttons 0-4).

#include <array>
#include <cstdint>
#include <memory>

#include "pelisk2012/foundation/mem_dc.h"
#include "platform/gdi/gdi.h"

namespace pelisk {

class cScrollbarDraw {
public:
    // The strips in the painter's order, by their resource names.
    static constexpr std::array<const char*, 12> strip_names = {
        "SCRBACKH", "SCRTHUMBH", "SCRGRIPH", "SCRARROWH", "SCRARROWHL", "SCRARROWHR",
        "SCRBACKV", "SCRTHUMBV", "SCRGRIPV", "SCRARROWV", "SCRARROWVT", "SCRARROWVB",
    };

    // Loads the twelve strips; null when one of them cannot be loaded (nothing can be drawn).
    static std::unique_ptr<cScrollbarDraw> create();

    void DrawBack(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r);
    void DrawBar(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r);
    void DrawBottomRightButton(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r);
    void DrawTopLeftButton(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r);

private:
    cScrollbarDraw() = default;
    void draw_button(win::HDC hDC, std::int16_t orientation, std::int16_t state, const win::RECT& r,
                     int glyph_horizontal, int glyph_vertical);
    // The painter's three ways of taking pixels from a strip.
    void copy(int strip, win::HDC dest, int sx, int sy, int w, int h, int dx, int dy);
    void copy_transparent(int strip, win::HDC dest, int sx, int sy, int w, int h, int dx, int dy);
    void stretch(int strip, win::HDC dest, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);

    std::array<std::unique_ptr<pcMemDC>, 12> strips_;
};

}  // namespace pelisk
