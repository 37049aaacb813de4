#pragma once
// Premultiplied source pixels (B, G, R, A) composed over a line of destination pixels with
// a constant opacity: the one compositing rule of the software drawing ways (the image
// engine's blend and this stand-in's draws). Per pixel, with a the source's alpha byte, α
// the opacity (0 to 255) and ÷ truncating:
//
//   a = 0            the destination is left alone, whatever the colour bytes hold;
//   α = 255, a = 255 the source pixel is copied;
//   α = 255          k = 255 − a,         every byte d = k·d ÷ 255 + s;
//   α < 255          k = 255 − a·α ÷ 255, every byte d = (k·d + s·α) ÷ 255.
//
// A result above 255, possible only when a colour byte exceeds its alpha (pixels that are
// not premultiplied), is stored as 255 (Saturate) or leaves that destination byte as it was
// (Keep). The fast forms give the plain forms' bytes for every input.

#include <cstdint>

namespace gdiplus {

enum class Overflow { Saturate, Keep };

// Four destination bytes a pixel; all four are composed (the fourth with the source's
// alpha).
void over_line(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule);
void over_line_plain(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha,
                     Overflow rule);

// Three destination bytes a pixel (24-bpp pixels); the source's alpha is not stored.
void over_line_24(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule);
void over_line_24_plain(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha,
                        Overflow rule);

}  // namespace gdiplus
