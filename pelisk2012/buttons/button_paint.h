#pragma once
// The push button's drawing arithmetic, apart from any window: colour helpers, the rows of
// a gradient band, the access key of a caption, and where caption and picture go. USButton
// paints with these; tests check them against hand-worked values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace pelisk::button_paint {

struct Rgb {
    int red, green, blue;
};

// red = color and 255, green = (color \ 256) and 255, blue = (color \ 65536) and 255.
Rgb SplitRGB(std::int32_t color);
std::int32_t MakeRGB(int red, int green, int blue);
// Each channel becomes amount + channel x (255 - amount) \ 255, at most 255.
std::int32_t LightenColor(std::int32_t color, int amount);
// Each channel becomes round(channel + amount x 255), kept inside 0 to 255 on the side the
// amount moves it to.
std::int32_t ShadeColor(std::int32_t color, float amount);
// An OLE colour as RGB; #000000 when it cannot be translated.
std::int32_t TranslateColor(std::uint32_t ole_color);
float ClampSingle(float value, float min, float max);
// round(b + f x (p - b)) per channel.
std::int32_t BlendPixel(std::int32_t background, std::int32_t picture, float fraction);

// The colours of rows y1 to y2 of one gradient band (DrawGradient after its -1 edges are
// resolved): color1 to the middle colour down to the split row, then on to color2.
std::vector<std::int32_t> gradient_rows(std::int32_t color1, std::int32_t color2, float ratio, int y1, int y2);

// The access key of a caption, lower case; empty when it has none.
std::string GetAccessKey(std::string_view caption);

struct Layout {
    win::RECT caption;  // CaptionRect
    win::RECT picture;  // PictureRect (left as it was when there is no picture)
};

// LayoutContent: the caption block of text_w x text_h (measured, 0 x 0 for no caption)
// and a picture of pic_w x pic_h placed by `alignment` (ENUM_PIC_ALIGNMENTS) in a W x H
// button with margin m. `has_picture` false stops after the caption.
Layout layout_content(int W, int H, int text_w, int text_h, bool has_caption, bool has_picture, int pic_w,
                      int pic_h, int alignment, int m, win::RECT previous_picture = {0, 0, 0, 0});

}  // namespace pelisk::button_paint
