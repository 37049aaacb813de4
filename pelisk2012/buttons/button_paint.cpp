/*
 * Computes colours, access keys and rectangles for painting a button, without touching a window or
 * keeping state. Colour functions split a packed colour into channels, work on each channel alone
 * and pack the result again. Gradient rows run through a middle colour whose position the ratio
 * sets. The layout starts from a centred caption and then moves caption and picture together
 * according to the alignment.
 */
#include "pelisk2012/buttons/button_paint.h"

#include <cmath>

#include "platform/base/vbstring.h"

namespace pelisk::button_paint {

namespace {
// Conversions to whole numbers round halves to the even neighbour.
int round_even(float v) { return static_cast<int>(std::nearbyint(v)); }
int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
}  // namespace

// Red sits in the lowest byte: &H123456 gives red &H56, green &H34 and blue &H12. Anything above
// the third byte is dropped.
Rgb SplitRGB(std::int32_t color) {
    return {color & 255, (color / 256) & 255, (color / 65536) & 255};
}

// Plain addition without masking: a channel outside 0 to 255 would spill into its neighbour, so
// callers bring channels into range first.
std::int32_t MakeRGB(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// Moves each channel towards 255 by a share of the distance left. With amount 51, channel 100
// becomes 51 + 100 * 204 / 255 = 131; amount 0 changes nothing and 255 gives white.
std::int32_t LightenColor(std::int32_t color, int amount) {
    Rgb c = SplitRGB(color);
    auto one = [&](int ch) { return std::min(255, amount + ch * (255 - amount) / 255); };
    return MakeRGB(one(c.red), one(c.green), one(c.blue));
}

// Shifts all channels by the same step, a fraction of 255. With 0.2 channel 100 becomes 151; with
// -0.2 channel 30 would be -21 and stops at 0.
std::int32_t ShadeColor(std::int32_t color, float amount) {
    Rgb c = SplitRGB(color);
    auto one = [&](int ch) {
        int v = round_even(static_cast<float>(ch) + amount * 255.0f);
        if (amount <= 0) return v < 0 ? 0 : v;
        return v > 255 ? 255 : v;
    };
    // A channel that leaves 0..255 on the other side cannot happen: the amount moves it one way.
    return MakeRGB(clamp_byte(one(c.red)), clamp_byte(one(c.green)), clamp_byte(one(c.blue)));
}

std::int32_t TranslateColor(std::uint32_t ole_color) {
    win::COLORREF c = 0;
    if (win::OleTranslateColor(ole_color, win::HPALETTE{}, &c) != win::S_OK) return 0;
    // Keeps the three colour bytes only, so the result can go straight into SplitRGB.
    return static_cast<std::int32_t>(c & 0xFFFFFF);
}

float ClampSingle(float value, float min, float max) {
    if (value > max) return max;
    if (value < min) return min;
    return value;
}

// Fraction 0 gives the background and 1 the picture; 0.25 between 100 and 200 gives 125.
std::int32_t BlendPixel(std::int32_t background, std::int32_t picture, float fraction) {
    Rgb b = SplitRGB(background), p = SplitRGB(picture);
    auto one = [&](int bc, int pc) {
        return clamp_byte(round_even(static_cast<float>(bc) + fraction * static_cast<float>(pc - bc)));
    };
    return MakeRGB(one(b.red, p.red), one(b.green, p.green), one(b.blue, p.blue));
}

std::vector<std::int32_t> gradient_rows(std::int32_t color1, std::int32_t color2, float ratio, int y1, int y2) {
    // A reversed range shrinks to the single row y1, so the result is never empty.
    if (y2 < y1) y2 = y1;
    ratio = ClampSingle(ratio, 0, 100);
    Rgb a = SplitRGB(color1), b = SplitRGB(color2);
    Rgb mid{round_even(static_cast<float>(b.red - a.red) * 0.5f + static_cast<float>(a.red)),
            round_even(static_cast<float>(b.green - a.green) * 0.5f + static_cast<float>(a.green)),
            round_even(static_cast<float>(b.blue - a.blue) * 0.5f + static_cast<float>(a.blue))};
    // The last row where the first half of the blend applies, possibly fractional. Rows 0 to 10
    // with ratio 50 give 50 * 9 / 100 = 4.5: rows 0 to 4 run to the middle colour, rows 5 to 10 on
    // to color2.
    float split = ratio * static_cast<float>(y2 - y1 - 1) / 100.0f + static_cast<float>(y1);
    if (split == 0) split = 1;
    std::vector<std::int32_t> rows;
    rows.reserve(static_cast<std::size_t>(y2 - y1 + 1));
    for (int y = y1; y <= y2; ++y) {
        float fy = static_cast<float>(y);
        int r, g, bl;
        if (fy <= split) {
            float div = split - static_cast<float>(y1);
            // With ratio 0 the split can fall on y1 itself; the divisor 1 then gives that row
            // color1 instead of dividing by zero.
            if (div == 0) div = 1;
            float t = (fy - static_cast<float>(y1)) / div;
            r = round_even(t * static_cast<float>(mid.red - a.red) + static_cast<float>(a.red));
            g = round_even(t * static_cast<float>(mid.green - a.green) + static_cast<float>(a.green));
            bl = round_even(t * static_cast<float>(mid.blue - a.blue) + static_cast<float>(a.blue));
        } else {
            // The divisor is positive here, because y lies beyond the split and is at most y2. The
            // last row gets t = 1, exactly color2.
            float t = (fy - split) / (static_cast<float>(y2) - split);
            r = round_even(t * static_cast<float>(b.red - mid.red) + static_cast<float>(mid.red));
            g = round_even(t * static_cast<float>(b.green - mid.green) + static_cast<float>(mid.green));
            bl = round_even(t * static_cast<float>(b.blue - mid.blue) + static_cast<float>(mid.blue));
        }
        rows.push_back(MakeRGB(clamp_byte(r), clamp_byte(g), clamp_byte(bl)));
    }
    return rows;
}

// Searches from the right, so the last single ampersand wins, and a doubled one counts as literal
// text. "&Dia && Mês" skips the pair and yields "d"; "Tom && Jerry" yields nothing.
std::string GetAccessKey(std::string_view caption) {
    // Characters, not bytes: the caption is UTF-8.
    std::vector<std::string> ch;
    for (std::size_t i = 0; i < caption.size();) {
        std::size_t n = 1;
        auto c = static_cast<unsigned char>(caption[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        // The lead byte tells the length; a sequence cut off at the end of the caption keeps the
        // bytes it has.
        ch.emplace_back(caption.substr(i, std::min(n, caption.size() - i)));
        i += n;
    }
    int len = static_cast<int>(ch.size());
    if (len < 2) return {};
    // An ampersand in last place has no character after it, so the search starts one before.
    int pos = len - 1;  // 1-based: the last-but-one character
    while (pos > 0) {
        int found = 0;
        for (int i = pos; i >= 1; --i)
            if (ch[static_cast<std::size_t>(i - 1)] == "&") {
                found = i;
                break;
            }
        if (found == 0) return {};
        std::string key;
        if (found == 1) key = ch[1];
        else if (ch[static_cast<std::size_t>(found - 2)] != "&") key = ch[static_cast<std::size_t>(found)];
        if (!key.empty()) {
            if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] - 'A' + 'a');
            else if (key.size() > 1) key = vb::LCase(key);
            return key;
        }
        // Steps over both ampersands of the pair; otherwise its first one would be taken for a
        // marker on the next pass.
        pos = found - 2;
    }
    return {};
}

// Works by moving fixed-size rectangles, so sizes never change and content too large for the
// button overhangs it. Margin m matters only to the four edge alignments.
Layout layout_content(int W, int H, int text_w, int text_h, bool has_caption, bool has_picture, int pic_w,
                      int pic_h, int alignment, int m, win::RECT previous_picture) {
    Layout out{};
    win::RECT T{0, 0, has_caption ? text_w : 0, has_caption ? text_h : 0};
    win::OffsetRect(&T, (W - T.right) / 2, (H - T.bottom) / 2);
    out.caption = T;
    out.picture = previous_picture;
    if (!has_picture) return out;
    win::RECT P{0, 0, pic_w, pic_h};
    // The 2 pixel gap separates picture and caption side by side; stacked ones touch.
    int g = has_caption ? 2 : 0;
    int TH = T.bottom - T.top, TW = T.right - T.left;
    auto across = [&] { return (W - pic_w) / 2; };
    auto down = [&] { return (H - pic_h) / 2; };
    auto place = [&](win::RECT& r, int left, int top) { win::OffsetRect(&r, left - r.left, top - r.top); };
    switch (alignment) {
    case 0:  // behind the text
        place(P, across(), down());
        break;
    case 1:  // bottom edge
        place(P, across(), H - m - pic_h);
        if (has_caption) {
            place(T, T.left, P.top - TH);
            int d = T.top - m;
            // Centres the caption in the space left above the picture. With H 60, m 4, picture
            // height 16 and text height 13, the caption top goes from 27 to 16. Without spare room
            // it stays against the picture.
            if (d > 1) win::OffsetRect(&T, 0, -(d / 2));
        }
        break;
    case 2:  // bottom of caption
        place(P, across(), down());
        if (has_caption) {
            place(T, T.left, 0);
            place(P, across(), T.bottom);
            int d = (H - P.bottom) / 2;
            win::OffsetRect(&T, 0, d);
            win::OffsetRect(&P, 0, d);
        }
        break;
    case 3:  // left edge
        place(P, m, down());
        if (has_caption) {
            place(T, P.right + g, T.top);
            int d = W - m - T.right;
            if (d > 1) win::OffsetRect(&T, d / 2, 0);
        }
        break;
    // Caption and picture are laid out from 0 and then centred as one block: widths 16 and 40 in W
    // 100 take 58 with the gap, so both move right by 21.
    case 4:  // left of caption
        place(P, across(), down());
        if (has_caption) {
            place(P, 0, down());
            place(T, P.right + g, T.top);
            int d = (W - T.right) / 2;
            win::OffsetRect(&P, d, 0);
            win::OffsetRect(&T, d, 0);
        }
        break;
    case 5:  // right edge
        place(P, W - m - pic_w, down());
        if (has_caption) {
            place(T, P.left - g - TW, T.top);
            int d = T.left - m;
            if (d > 1) win::OffsetRect(&T, -(d / 2), 0);
        }
        break;
    case 6:  // right of caption
        place(P, across(), down());
        if (has_caption) {
            place(T, 0, T.top);
            place(P, T.right + g, down());
            int d = (W - P.right) / 2;
            win::OffsetRect(&T, d, 0);
            win::OffsetRect(&P, d, 0);
        }
        break;
    case 7:  // top edge
        place(P, across(), m);
        if (has_caption) {
            place(T, T.left, P.bottom);
            int d = H - T.bottom - m;
            if (d > 1) win::OffsetRect(&T, 0, d / 2);
        }
        break;
    case 8:  // top of caption
        place(P, across(), down());
        if (has_caption) {
            place(P, across(), 0);
            place(T, T.left, P.bottom);
            int d = (H - T.bottom) / 2;
            win::OffsetRect(&P, 0, d);
            win::OffsetRect(&T, 0, d);
        }
        break;
    // An unknown alignment leaves the picture at the top left corner and the caption centred.
    default:
        break;
    }
    (void)TW;
    out.caption = T;
    out.picture = P;
    return out;
}

}  // namespace pelisk::button_paint
