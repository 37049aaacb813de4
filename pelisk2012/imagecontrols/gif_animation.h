#pragma once
// The animated image's pixels: the frame strip (every frame decoded side by side into one
// 8-bit DIB section as GIF colour indexes), the frame buffer (a 24-bit picture of the whole
// animation with an optional 1-bit mask, carrying what earlier frames left by their disposal
// methods), drawing a frame onto the control with its transparency and stretching, mirroring
// the frames, and the one-frame GIF export.
//
// Colours are applied only when a frame is drawn: from the strip by loading the frame's
// colour table into the strip's DIB colour table; into the frame buffer by looking the
// indexes up directly.

#include <array>
#include <cstdint>
#include <vector>

#include "pelisk2012/imagecontrols/gif_frames.h"
#include "platform/gdi/gdi.h"

namespace pelisk::gifanim {

// The most pixels the strip and the frame buffer may have: a larger animation fails to
// load as a whole, cleanly.
inline constexpr std::int64_t max_strip_pixels = std::int64_t(1) << 26;
inline constexpr std::int64_t max_buffer_pixels = std::int64_t(1) << 26;

struct FrameStripRecord {
    win::HDC StripDC;
    win::HBITMAP StripBitmap;
    std::uint8_t* StripBits = nullptr;
    win::HGDIOBJ StripOldBitmap;
    std::int32_t width = 0, height = 0;
};

struct FrameBufferRecord {
    win::HDC DC;
    win::HBITMAP Bitmap;
    std::uint8_t* Bits = nullptr;
    win::HGDIOBJ OldBitmap;
    win::HBITMAP MaskBitmap;
    std::uint8_t* MaskBits = nullptr;
};

// What drawing a frame onto the control needs of the control.
struct PaintSettings {
    std::int32_t OffsetX = 0, OffsetY = 0;
    std::int32_t BackStyle = 0;  // 1 solid: BackColor behind the frames
    bool Windowed = false;       // a control with a window of its own is solid too
    std::uint32_t BackColor = 0x8000000Fu;
    std::int32_t client_width = 0, client_height = 0;
};

// What a load needs to know of its frames before it makes the strip.
struct FrameSurvey {
    std::int64_t strip_width = 0, strip_height = 0;
    bool anyTransparent = false;
    bool allDispose2 = true;
    bool needMask = false;
};

// The area of a disposal-3 frame before it was drawn, kept until the animation leaves it.
struct SavedArea {
    std::vector<std::uint8_t> pixels;  // 3 bytes a pixel, the frame's rows from its top
    std::vector<std::uint8_t> mask;    // one byte a pixel (the mask bit), likewise
};

// Bytes of one DIB row of `bits` per pixel and `width` pixels (rows end on 4 bytes).
std::int64_t ScanlineBytes(std::int32_t bits, std::int64_t width);

class GifAnimation : public FrameStore {
public:
    GifAnimation() = default;
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    FrameStripRecord FrameStrip;
    FrameBufferRecord FrameBuffer;
    std::array<std::int32_t, 256> MaskPalette{};
    bool HasMaskPalette = false;
    // The frame whose composition the buffer holds (0 none); its disposal is applied when
    // another frame is drawn, with PendingArea the area a disposal-3 frame restores.
    std::int32_t ComposedFrame = 0;
    SavedArea PendingArea;

    // ---- decoding -----------------------------------------------------------------------
    FrameSurvey survey() const;
    // The frame strip of that size, with the identity ramp as its colour table; false (and
    // nothing kept) when it is empty, too large or cannot be made.
    bool MakeStrip(std::int64_t width, std::int64_t height);
    // The 24-bit frame buffer of the animation's size and, when asked, its 1-bit mask; false
    // when the size is empty or too large or a part cannot be made (what was made stays for
    // ReleaseDrawing).
    bool CreateFrameDib(bool WithMask);
    void LoadBlueRamp();
    // Places frame i in the strip after frame i - 1 and decodes its indexes there. A frame
    // whose data are not valid LZW stays as the strip held it; one whose data end early
    // decodes as far as they go.
    void DecodeFrame(std::int32_t i);
    // Frees the strip and the frame buffer.
    void ReleaseDrawing();

    // ---- drawing ------------------------------------------------------------------------
    // Draws frame `frame` (0 none) onto `target`; true when a frame was given.
    bool PaintFrame(std::int32_t frame, win::HDC target, const PaintSettings& settings);
    // One drawing step: from the strip (frame > 0) or the frame buffer (frame < 0).
    void RenderFrame(std::int32_t frame, win::HDC target, bool stretch, const win::RECT& dest,
                     const PaintSettings& settings, bool onto_control);
    // Prepares the frame buffer for frame `frame` (after false) or applies its disposal
    // (after true).
    void ComposeFrame(std::int32_t frame, bool after, SavedArea& saved);
    // Flips decoded frames by (mirror xor Mirrored); clears the mark 32 of Mirrored first.
    // The caller stores the new setting afterwards.
    void MirrorFrames(std::int32_t mirror, bool firstOnly, bool alsoBuffer, std::int32_t& Mirrored);

    // ---- export -------------------------------------------------------------------------
    // The decoded frame as a one-image GIF89a (256-entry global table of the frame's colours,
    // its transparency, codes of 8 bits); empty for a frame that does not exist.
    std::vector<std::uint8_t> FrameToGifBytes(std::int32_t frame) const;

    // The colour index of a pixel of a decoded frame (x, y from the frame's top-left).
    std::uint8_t strip_index(std::int32_t frame, std::int32_t x, std::int32_t y) const;
    // The frame buffer's pixel (COLORREF) and mask bit (1 transparent) at (x, y) from the top.
    win::COLORREF buffer_pixel(std::int32_t x, std::int32_t y) const;
    bool buffer_transparent(std::int32_t x, std::int32_t y) const;
    bool has_buffer() const { return static_cast<bool>(FrameBuffer.Bitmap); }
    bool has_mask() const { return static_cast<bool>(FrameBuffer.MaskBitmap); }

private:
    void load_table(const std::int32_t* entries, std::int32_t count);
    bool frame_in_strip(const GifFrame& f) const;
    std::uint8_t* strip_row(std::int32_t y_from_top) const;
    std::uint8_t* buffer_row(std::int32_t y_from_top) const;
    std::uint8_t* mask_row(std::int32_t y_from_top) const;
    void draw_into_buffer(const GifFrame& f);
    void mirror_pending_area(std::int32_t flip);
};

}  // namespace pelisk::gifanim
