/*
 * Decodes GIF frames into one wide 8-bit bitmap, the strip, and paints them from there through
 * GDI. MakeStrip comes first, then DecodeFrame from frame 1 upward, since each frame stands to the
 * right of the one before it. PaintFrame draws a frame straight from the strip or, when
 * CreateFrameDib has made a buffer, composes it there over earlier frames and copies the buffer to
 * the target. ComposedFrame and PendingArea link one paint to the next: the frame the buffer shows
 * and the pixels its disposal must bring back. Mirroring edits the strip in place, so later paints
 * and exports show the turned frames.
 */
#include "pelisk2012/imagecontrols/gif_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "pelisk2012/codecs/gif_codec.h"

namespace pelisk::gifanim {

namespace {

// Raster operations for the blits: plain copy, AND with the target, OR with the target. AND
// followed by OR is how transparency is drawn in RenderFrame.
constexpr win::DWORD kSrcCopy = 0xCC0020, kSrcAnd = 0x8800C6, kSrcPaint = 0xEE0086;

// A BITMAPINFO with room for 256 colours.
struct PaletteInfo {
    win::BITMAPINFOHEADER bmiHeader;
    win::RGBQUAD bmiColors[256];
    // The cast relies on the header and the colours standing in the same order as in BITMAPINFO,
    // so nothing may be put before or between them.
    const win::BITMAPINFO* info() const { return reinterpret_cast<const win::BITMAPINFO*>(this); }
};

// Colours in the tables are 0xRRGGBB with blue lowest: 0xFF8000 gives red 255, green 128, blue 0.
// A COLORREF has red in the low byte instead, so the two kinds cannot be swapped.
win::RGBQUAD quad_of(std::int32_t c) {
    win::RGBQUAD q;
    q.rgbBlue = static_cast<win::BYTE>(c & 0xFF);
    q.rgbGreen = static_cast<win::BYTE>((c >> 8) & 0xFF);
    q.rgbRed = static_cast<win::BYTE>((c >> 16) & 0xFF);
    return q;
}

win::COLORREF ole_colour(std::uint32_t c) {
    // With the top bit set, the low byte is a system colour index: 0x8000000F becomes
    // GetSysColor(15). Otherwise the low 24 bits already are a COLORREF.
    if (c & 0x80000000u) return win::GetSysColor(static_cast<int>(c & 0xFF));
    return c & 0xFFFFFF;
}

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// GIF stores 16-bit numbers low byte first, so 300 (0x012C) is written as 0x2C, 0x01.
void put16(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The leftmost pixel of a 1-bit row is the highest bit of its byte: x = 10 lies in byte 1, shifted
// down by 7 - 2 = 5.
bool bit_of(const std::uint8_t* row, std::int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void set_bit(std::uint8_t* row, std::int32_t x, bool on) {
    const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
    if (on) row[x >> 3] |= m;
    else row[x >> 3] &= static_cast<std::uint8_t>(~m);
}

}  // namespace

// DIB rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes and not 15. Row addresses must use this and not width times pixel size.
std::int64_t ScanlineBytes(std::int32_t bits, std::int64_t width) { return ((bits * width + 31) / 32) * 4; }

GifAnimation::~GifAnimation() { ReleaseDrawing(); }

// Widths add up because the frames stand side by side, while the height is that of the tallest:
// frames of 10x8 and 20x5 need a strip of 30x8.
FrameSurvey GifAnimation::survey() const {
    FrameSurvey s;
    for (const GifFrame& f : Frames) {
        s.strip_width += f.Width;
        s.strip_height = std::max<std::int64_t>(s.strip_height, f.Height);
        if (f.HasTransparency == 1) s.anyTransparent = true;
        if (f.Disposal != 2) s.allDispose2 = false;
        // Both disposals can turn pixels already drawn back to transparent, which only a mask can
        // record.
        if (f.Disposal == 2 || f.Disposal == 3) s.needMask = true;
    }
    // With no frames the loop finds no counterexample, so the flag has to be cleared by hand.
    if (Frames.empty()) s.allDispose2 = false;
    return s;
}

bool GifAnimation::MakeStrip(std::int64_t width, std::int64_t height) {
    // Bounding both sides below 2^31 first keeps the products on the next line within 64 bits.
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    // The second limit counts row padding, which matters for narrow strips: at width 1 each row
    // takes 4 bytes for a single pixel.
    if (width * height > max_strip_pixels || ScanlineBytes(8, width) * height > max_strip_pixels * 2) return false;
    PaletteInfo pi;
    pi.bmiHeader.biWidth = static_cast<win::LONG>(width);
    pi.bmiHeader.biHeight = static_cast<win::LONG>(height);
    pi.bmiHeader.biBitCount = 8;
    pi.bmiHeader.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) pi.bmiColors[i] = quad_of(i);  // the identity ramp in blue
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    if (!dc) return false;
    void* bits = nullptr;
    win::HBITMAP bmp = win::CreateDIBSection(dc, pi.info(), win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) {
        if (bmp) win::DeleteObject(bmp);
        win::DeleteDC(dc);
        return false;
    }
    // The fields are set only once everything has succeeded, so a failure leaves FrameStrip as it
    // was. They are overwritten without freeing earlier handles, so ReleaseDrawing has to run
    // before a second strip is made.
    FrameStrip.StripDC = dc;
    FrameStrip.StripBitmap = bmp;
    FrameStrip.StripBits = static_cast<std::uint8_t*>(bits);
    FrameStrip.StripOldBitmap = win::SelectObject(dc, bmp);
    FrameStrip.width = static_cast<std::int32_t>(width);
    FrameStrip.height = static_cast<std::int32_t>(height);
    return true;
}

bool GifAnimation::CreateFrameDib(bool WithMask) {
    // A new buffer shows no frame yet, so the next paint must compose one and has no disposal to
    // apply first.
    ComposedFrame = 0;
    PendingArea = {};
    const std::int64_t w = GifInfo.Width, h = GifInfo.Height;
    if (w <= 0 || h <= 0 || w * h > max_buffer_pixels) return false;
    win::HDC screen = win::CreateCompatibleDC(win::HDC{});
    if (!screen) return false;
    // Handles are stored as soon as they exist, so after a later failure ReleaseDrawing can still
    // free those already made.
    FrameBuffer.DC = screen;
    PaletteInfo pi;
    pi.bmiHeader.biWidth = static_cast<win::LONG>(w);
    pi.bmiHeader.biHeight = static_cast<win::LONG>(h);
    pi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    FrameBuffer.Bitmap = win::CreateDIBSection(screen, pi.info(), win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FrameBuffer.Bitmap || !bits) return false;
    FrameBuffer.Bits = static_cast<std::uint8_t*>(bits);
    FrameBuffer.OldBitmap = win::SelectObject(screen, FrameBuffer.Bitmap);
    if (WithMask) {
        PaletteInfo mi;
        mi.bmiHeader.biWidth = static_cast<win::LONG>(w);
        mi.bmiHeader.biHeight = static_cast<win::LONG>(h);
        mi.bmiHeader.biBitCount = 1;
        mi.bmiHeader.biClrUsed = 2;
        mi.bmiHeader.biClrImportant = 2;
        // A mask bit of 0 is black and means opaque, 1 is white and means transparent. The AND
        // blit in RenderFrame depends on this pairing.
        mi.bmiColors[0] = quad_of(0);
        mi.bmiColors[1] = quad_of(0xFFFFFF);
        void* mbits = nullptr;
        FrameBuffer.MaskBitmap = win::CreateDIBSection(screen, mi.info(), win::DIB_RGB_COLORS, &mbits, nullptr, 0);
        if (!FrameBuffer.MaskBitmap || !mbits) return false;
        FrameBuffer.MaskBits = static_cast<std::uint8_t*>(mbits);
    }
    return true;
}

// Changes only the colours through which GDI shows the strip's indexes, not the pixel bytes. It
// acts on the bitmap selected into StripDC, and entries from count upward keep their former
// colours.
void GifAnimation::load_table(const std::int32_t* entries, std::int32_t count) {
    if (!FrameStrip.StripDC || count <= 0) return;
    win::RGBQUAD q[256];
    count = std::min(count, 256);
    for (std::int32_t i = 0; i < count; ++i) q[i] = quad_of(entries[i]);
    win::SetDIBColorTable(FrameStrip.StripDC, 0, static_cast<win::UINT>(count), q);
}

// Makes index i show as colour i, so a pixel with index 200 comes out as pure blue 200 and its
// index can be read from the blue channel.
void GifAnimation::LoadBlueRamp() {
    std::int32_t ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = i;
    load_table(ramp, 256);
}

// strip_row checks no bounds, so code that touches a frame's strip pixels tests this first. The
// sum is taken in 64 bits so that it cannot wrap.
bool GifAnimation::frame_in_strip(const GifFrame& f) const {
    return FrameStrip.StripBits && f.StripX >= 0 && f.Width > 0 && f.Height > 0 &&
           std::int64_t(f.StripX) + f.Width <= FrameStrip.width && f.Height <= FrameStrip.height;
}

// The bitmap has a positive height and is therefore stored bottom-up: with height 10, row 0 at the
// top is the tenth row in memory. buffer_row and mask_row turn y round in the same way.
std::uint8_t* GifAnimation::strip_row(std::int32_t y) const {
    return FrameStrip.StripBits +
           std::size_t(FrameStrip.height - 1 - y) * std::size_t(ScanlineBytes(8, FrameStrip.width));
}

std::uint8_t* GifAnimation::buffer_row(std::int32_t y) const {
    return FrameBuffer.Bits + std::size_t(GifInfo.Height - 1 - y) * std::size_t(ScanlineBytes(24, GifInfo.Width));
}

std::uint8_t* GifAnimation::mask_row(std::int32_t y) const {
    return FrameBuffer.MaskBits + std::size_t(GifInfo.Height - 1 - y) * std::size_t(ScanlineBytes(1, GifInfo.Width));
}

void GifAnimation::DecodeFrame(std::int32_t i) {
    if (i < 1 || i > frame_count()) return;
    GifFrame& f = frame(i);
    const GifBlock blk = i <= static_cast<std::int32_t>(BlockTable.size()) ? block(i) : GifBlock{};
    // Set before the checks that may return early, so a frame that cannot be decoded still keeps
    // its place and the next one can be positioned. Widths 10, 20 and 15 give StripX 0, 10 and 30.
    f.StripX = i == 1 ? 0 : frame(i - 1).StripX + frame(i - 1).Width;
    if (!FrameStrip.StripBits) return;
    // The strip holds the frame only where the frame lies within it.
    const std::int64_t w = f.Width, h = f.Height;
    if (w <= 0 || h <= 0 || f.StripX < 0 || f.StripX + w > FrameStrip.width || h > FrameStrip.height) return;
    // The image block, clamped to the bytes that exist.
    const std::int64_t start = blk.Start, n = size();
    if (start < 1 || start > n) return;
    // Positions count from 1, hence the - 1 at each access to GifBytes: a block with Start 5 and
    // Length 12 ends at byte 16.
    const std::int64_t end = std::min<std::int64_t>(n, start + std::int64_t(blk.Length) - 1);  // last byte
    auto byte_at = [&](std::int64_t pos) -> int { return pos <= end ? GifBytes[std::size_t(pos - 1)] : -1; };
    // The image descriptor is a separator byte, four 16-bit numbers and then this flags byte,
    // which puts it 9 bytes after the start.
    const int packed = byte_at(start + 9);
    if (packed < 0) return;
    std::int64_t pos = start + 10;
    // A local colour table stands between the descriptor and the code size and is stepped over
    // here. Its length follows from the low three bits: flags 0x81 mean 3 * 2^(1+1) = 12 bytes.
    if (packed & 0x80) pos += 3 * (std::int64_t(1) << ((packed & 7) + 1));
    const int code_size = byte_at(pos);
    if (code_size < 0) return;
    ++pos;
    std::vector<std::uint8_t> data;
    // Joins the data sub-blocks, each a length byte followed by that many bytes, until a zero
    // length. A sub-block that runs past the end of the block is cut there, and what was gathered
    // still goes to the decoder.
    while (pos <= end) {
        const int len = GifBytes[std::size_t(pos - 1)];
        if (len == 0) break;
        const std::int64_t from = pos + 1, to = std::min<std::int64_t>(end, pos + len);
        if (from <= to) data.insert(data.end(), GifBytes.begin() + (from - 1), GifBytes.begin() + to);
        pos += len + 1;
    }
    // Decoded into a scratch copy of the frame's area (in the order the data store its rows),
    // which reaches the strip only when the data were valid.
    const std::vector<std::int32_t> rows = gif::row_order(static_cast<std::int32_t>(h), (packed & 0x40) != 0);
    // Filled from the strip first, so pixels the decoder does not write keep their present value.
    // rows[r] is the picture row of the r-th stored row, so the same mapping must be used for
    // copying out and back.
    std::vector<std::uint8_t> scratch(std::size_t(w) * std::size_t(h));
    for (std::int64_t r = 0; r < h; ++r)
        std::memcpy(&scratch[std::size_t(r * w)], strip_row(rows[std::size_t(r)]) + f.StripX, std::size_t(w));
    if (!gif::lzw_decode(data, code_size, scratch.data(), scratch.size())) return;
    for (std::int64_t r = 0; r < h; ++r)
        std::memcpy(strip_row(rows[std::size_t(r)]) + f.StripX, &scratch[std::size_t(r * w)], std::size_t(w));
}

void GifAnimation::ReleaseDrawing() {
    if (FrameStrip.StripDC) {
        // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
        // in first. The same holds for the buffer below.
        win::SelectObject(FrameStrip.StripDC, FrameStrip.StripOldBitmap);
        win::DeleteDC(FrameStrip.StripDC);
    }
    if (FrameStrip.StripBitmap) win::DeleteObject(FrameStrip.StripBitmap);
    // Clearing the handles makes a second call, such as the one from the destructor, find nothing
    // to free.
    FrameStrip = {};
    if (FrameBuffer.DC && FrameBuffer.OldBitmap) win::SelectObject(FrameBuffer.DC, FrameBuffer.OldBitmap);
    if (FrameBuffer.Bitmap) win::DeleteObject(FrameBuffer.Bitmap);
    if (FrameBuffer.MaskBitmap) win::DeleteObject(FrameBuffer.MaskBitmap);
    if (FrameBuffer.DC) win::DeleteDC(FrameBuffer.DC);
    FrameBuffer = {};
    ComposedFrame = 0;
    PendingArea = {};
    HasMaskPalette = false;
    MaskPalette = {};
}

// ---- drawing ------------------------------------------------------------------------------

bool GifAnimation::PaintFrame(std::int32_t frame_index, win::HDC target, const PaintSettings& settings) {
    // Index 0 is the one case that reports false; an index that is negative or past the last frame
    // draws nothing and still returns true.
    if (frame_index == 0) return false;
    if (frame_index < 0 || frame_index > frame_count()) return true;
    const bool stretch = GifInfo.ScaleX != 1.0f || GifInfo.ScaleY != 1.0f;
    const GifFrame& f = frame(frame_index);
    if (!FrameBuffer.Bitmap) {
        // Without a buffer the offset is scaled along with the frame's position: ScaleX 1.5,
        // OffsetX 2 and Left 3 give 7.5, rounded to 8. In the buffered case further down the
        // offsets are used unscaled.
        const win::RECT dest{round_even(double(GifInfo.ScaleX) * (settings.OffsetX + f.Left)),
                             round_even(double(GifInfo.ScaleY) * (settings.OffsetY + f.Top)),
                             round_even(double(GifInfo.ScaleX) * f.Width), round_even(double(GifInfo.ScaleY) * f.Height)};
        RenderFrame(frame_index, target, stretch, dest, settings, true);
        return true;
    }
    // The buffer holds the composition of the frame last drawn, its disposal still to come:
    // a frame's disposal is applied when the animation leaves it, so that drawing the same
    // frame again (a repaint) shows it as before instead of over its own cleared area.
    if (ComposedFrame != frame_index) {
        // The old frame's disposal needs the PendingArea saved when that frame was composed, so it
        // has to run before the area is cleared and reused for the new frame. Disposals below 2
        // leave the pixels where they are.
        if (ComposedFrame >= 1 && ComposedFrame <= frame_count() && frame(ComposedFrame).Disposal >= 2)
            ComposeFrame(ComposedFrame, true, PendingArea);
        PendingArea = {};
        ComposeFrame(frame_index, false, PendingArea);
        ComposedFrame = frame_index;
    }
    // Drawn again on every paint (the same pixels over themselves), so that colours changed
    // since the last paint show.
    draw_into_buffer(f);
    // Stretched, the buffer covers the animation's scaled size (which the Stretch mode made
    // fit the client area); unstretched, the client area from the offsets.
    const win::RECT dest = stretch ? win::RECT{settings.OffsetX, settings.OffsetY,
                                               round_even(double(GifInfo.ScaleX) * GifInfo.Width),
                                               round_even(double(GifInfo.ScaleY) * GifInfo.Height)}
                                   : win::RECT{settings.OffsetX, settings.OffsetY, settings.client_width,
                                               settings.client_height};
    // The negative index tells RenderFrame to take the picture from the buffer and not from the
    // strip.
    RenderFrame(-frame_index, target, stretch, dest, settings, true);
    return true;
}

// `dest` holds x, y, width, height in left, top, right, bottom.
void GifAnimation::RenderFrame(std::int32_t frame_index, win::HDC target, bool stretch, const win::RECT& dest,
                               const PaintSettings& settings, bool onto_control) {
    const int dx = dest.left, dy = dest.top, dw = dest.right, dh = dest.bottom;
    if (dw < 1 || dh < 1 || !target) return;
    int old_mode = 0;
    win::POINT old_org{};
    if (stretch) {
        // HALFTONE requires the brush origin to be set again after the mode change. Both old
        // values are kept and put back at the end, as the target DC belongs to the caller.
        old_mode = win::SetStretchBltMode(target, win::HALFTONE);
        win::SetBrushOrgEx(target, 0, 0, &old_org);
    }
    // The background goes down before the blits, because transparent pixels leave showing whatever
    // the target already holds.
    if (onto_control && (settings.BackStyle == 1 || settings.Windowed)) {
        const win::RECT r{0, 0, round_even(double(GifInfo.ScaleX) * GifInfo.Width),
                          round_even(double(GifInfo.ScaleY) * GifInfo.Height)};
        win::HBRUSH b = win::CreateSolidBrush(ole_colour(settings.BackColor));
        win::FillRect(target, &r, b);
        win::DeleteObject(b);
    }
    if (frame_index < 0) {
        auto blit = [&](win::DWORD rop) {
            if (stretch)
                win::StretchBlt(target, dx, dy, dw, dh, FrameBuffer.DC, 0, 0, GifInfo.Width, GifInfo.Height, rop);
            else
                win::BitBlt(target, dx, dy, dw, dh, FrameBuffer.DC, 0, 0, rop);
        };
        if (FrameBuffer.MaskBitmap) {
            // The AND blit keeps the target where the mask is white and blackens it where the
            // frame is opaque; the OR blit then adds the colours. This works only while the buffer
            // is black wherever its mask bit is 1, a rule ComposeFrame upholds. The colour bitmap
            // must be selected again before the second blit.
            win::SelectObject(FrameBuffer.DC, FrameBuffer.MaskBitmap);
            blit(kSrcAnd);
            win::SelectObject(FrameBuffer.DC, FrameBuffer.Bitmap);
            blit(kSrcPaint);
        } else {
            blit(kSrcCopy);  // the whole buffer opaque: mask and paint amount to a copy
        }
    } else if (frame_index >= 1 && frame_index <= frame_count() && FrameStrip.StripDC) {
        const GifFrame& f = frame(frame_index);
        auto blit = [&](win::DWORD rop) {
            if (stretch)
                win::StretchBlt(target, dx, dy, dw, dh, FrameStrip.StripDC, f.StripX, 0, f.Width, f.Height, rop);
            else
                win::BitBlt(target, dx, dy, dw, dh, FrameStrip.StripDC, f.StripX, 0, rop);
        };
        const bool has_table = f.ColorTableIndex >= 0 &&
                               static_cast<std::size_t>(f.ColorTableIndex) < Palettes.ColorTables.size();
        ColorTable empty{};
        ColorTable& t = has_table ? table(f.ColorTableIndex) : empty;
        // Entry 256 of a colour table holds the number of entries in use; clamping it keeps the
        // loads within the 256 colours.
        const std::int32_t n = std::clamp(t[256], 0, 256);
        if (f.HasTransparency == 1) {
            // The strip serves as its own mask: with a palette that is black except for a white
            // transparent index, the same pixels form the AND picture. MaskPalette must be black
            // again afterwards, or the next frame's mask would let this index through too.
            MaskPalette[f.TransparentIndex] = 0xFFFFFF;
            load_table(MaskPalette.data(), n);
            MaskPalette[f.TransparentIndex] = 0;
            blit(kSrcAnd);
            const std::int32_t keep = t[f.TransparentIndex];
            // For the OR pass the transparent colour must be black so that it adds nothing. The
            // table may be shared by other frames, so its entry is put back right after loading.
            t[f.TransparentIndex] = 0;
            load_table(t.data(), n);
            t[f.TransparentIndex] = keep;
            // The DC now holds an altered table, so no real index may count as loaded; the next
            // opaque frame that has a table then loads its own.
            Palettes.CurrentTable = -1;
            blit(kSrcPaint);
        } else {
            if (f.ColorTableIndex != Palettes.CurrentTable) {
                load_table(t.data(), n);
                Palettes.CurrentTable = f.ColorTableIndex;
            }
            blit(kSrcCopy);
        }
    }
    if (stretch) {
        win::SetStretchBltMode(target, old_mode);
        win::SetBrushOrgEx(target, old_org.x, old_org.y, nullptr);
    }
}

// Prepares the buffer for a frame when `after` is false, and undoes the frame according to its
// disposal when it is true. It does not draw the frame's colours; draw_into_buffer does, and has
// to come after the saving done here.
void GifAnimation::ComposeFrame(std::int32_t frame_index, bool after, SavedArea& saved) {
    if (!FrameBuffer.Bits || frame_index < 1 || frame_index > frame_count()) return;
    const GifFrame& f = frame(frame_index);
    const std::int32_t W = GifInfo.Width, H = GifInfo.Height;
    // The frame's rectangle within the buffer.
    const std::int32_t x0 = std::clamp(f.Left, 0, W), x1 = std::clamp(f.Left + f.Width, 0, W);
    const std::int32_t y0 = std::clamp(f.Top, 0, H), y1 = std::clamp(f.Top + f.Height, 0, H);
    // With a buffer 100 wide, a frame at Left 90 and Width 20 is clipped to columns 90 to 99, so
    // cw is 10. A frame wholly outside gives 0.
    const std::int32_t cw = std::max(0, x1 - x0), ch = std::max(0, y1 - y0);
    const bool mask = FrameBuffer.MaskBits != nullptr;
    if (!after) {
        // Frame 1 starts a new pass: black everywhere and fully transparent. This comes before the
        // saving below, so a first frame with disposal 3 returns to an empty buffer.
        if (frame_index == 1) {
            std::memset(FrameBuffer.Bits, 0, std::size_t(ScanlineBytes(24, W) * H));
            if (mask) std::memset(FrameBuffer.MaskBits, 0xFF, std::size_t(ScanlineBytes(1, W) * H));
        }
        if (f.Disposal == 3) {
            // Only the clipped area is kept, three bytes a pixel without row padding, and the mask
            // as one byte a pixel instead of one bit.
            saved.pixels.resize(std::size_t(cw) * std::size_t(ch) * 3);
            saved.mask.assign(mask ? std::size_t(cw) * std::size_t(ch) : 0, 0);
            // A frame with no area inside the buffer (0 wide, or beside it) saves nothing.
            for (std::int32_t y = y0; y < y1 && cw > 0; ++y) {
                std::memcpy(saved.pixels.data() + std::size_t(y - y0) * cw * 3, buffer_row(y) + std::size_t(x0) * 3,
                            std::size_t(cw) * 3);
                if (mask) {
                    const std::uint8_t* m = mask_row(y);
                    for (std::int32_t x = x0; x < x1; ++x) saved.mask[std::size_t(y - y0) * cw + (x - x0)] = bit_of(m, x);
                }
            }
        }
        if (mask && frame_in_strip(f)) {
            // The frame's shape: its opaque pixels become opaque in the mask.
            for (std::int32_t y = y0; y < y1; ++y) {
                std::uint8_t* m = mask_row(y);
                // x0 - f.Left skips the columns cut off on the left: a frame at Left -3 starts
                // reading at its fourth pixel.
                const std::uint8_t* s = strip_row(y - f.Top) + f.StripX + (x0 - f.Left);
                for (std::int32_t x = x0; x < x1; ++x, ++s)
                    if (f.HasTransparency != 1 || *s != f.TransparentIndex) set_bit(m, x, false);
            }
        }
        return;
    }
    // Clearing sets the colour to black and the mask to transparent together, because the OR blit
    // in RenderFrame needs black under transparent pixels.
    if (f.Disposal == 2) {
        for (std::int32_t y = y0; y < y1; ++y) {
            std::memset(buffer_row(y) + std::size_t(x0) * 3, 0, std::size_t(cw) * 3);
            if (mask) {
                std::uint8_t* m = mask_row(y);
                for (std::int32_t x = x0; x < x1; ++x) set_bit(m, x, true);
            }
        }
    } else if (f.Disposal == 3 && saved.pixels.size() == std::size_t(cw) * std::size_t(ch) * 3) {
        for (std::int32_t y = y0; y < y1 && cw > 0; ++y) {
            std::memcpy(buffer_row(y) + std::size_t(x0) * 3, saved.pixels.data() + std::size_t(y - y0) * cw * 3,
                        std::size_t(cw) * 3);
            if (mask && saved.mask.size() == std::size_t(cw) * std::size_t(ch)) {
                std::uint8_t* m = mask_row(y);
                for (std::int32_t x = x0; x < x1; ++x) set_bit(m, x, saved.mask[std::size_t(y - y0) * cw + (x - x0)]);
            }
        }
    }
}

// The frame drawn into the buffer at its own place, unscaled, with its transparency: what
// the mask blit and the paint blit leave there.
void GifAnimation::draw_into_buffer(const GifFrame& f) {
    // Leaves the mask alone: ComposeFrame has already marked this frame's opaque pixels there, so
    // drawing it repeatedly changes nothing but colours.
    if (!FrameBuffer.Bits || !FrameStrip.StripBits) return;
    const std::int32_t W = GifInfo.Width, H = GifInfo.Height;
    const std::int32_t x0 = std::clamp(f.Left, 0, W), x1 = std::clamp(f.Left + f.Width, 0, W);
    const std::int32_t y0 = std::clamp(f.Top, 0, H), y1 = std::clamp(f.Top + f.Height, 0, H);
    if (!frame_in_strip(f)) return;
    // Starts all black, so an index beyond the table's count is drawn black and no stray memory is
    // read.
    std::uint8_t colours[256][3] = {};
    if (f.ColorTableIndex >= 0 && static_cast<std::size_t>(f.ColorTableIndex) < Palettes.ColorTables.size()) {
        const ColorTable& t = table(f.ColorTableIndex);
        const std::int32_t n = std::clamp(t[256], 0, 256);
        for (std::int32_t i = 0; i < n; ++i) {
            // The 24-bit bitmap stores blue, green, red in that order, which is also the order of
            // the table value from its low byte up.
            colours[i][0] = static_cast<std::uint8_t>(t[std::size_t(i)] & 0xFF);
            colours[i][1] = static_cast<std::uint8_t>((t[std::size_t(i)] >> 8) & 0xFF);
            colours[i][2] = static_cast<std::uint8_t>((t[std::size_t(i)] >> 16) & 0xFF);
        }
    }
    const bool transparent = f.HasTransparency == 1;
    for (std::int32_t y = y0; y < y1; ++y) {
        std::uint8_t* d = buffer_row(y) + std::size_t(x0) * 3;
        const std::uint8_t* s = strip_row(y - f.Top) + f.StripX + (x0 - f.Left);
        if (!transparent) {
            for (std::int32_t x = x0; x < x1; ++x, ++s, d += 3) std::memcpy(d, colours[*s], 3);
        } else {
            for (std::int32_t x = x0; x < x1; ++x, ++s, d += 3)
                if (*s != f.TransparentIndex) std::memcpy(d, colours[*s], 3);
        }
    }
}

void GifAnimation::MirrorFrames(std::int32_t mirror, bool firstOnly, bool alsoBuffer, std::int32_t& Mirrored) {
    std::int32_t first = 1;
    // Bit 32 makes this one call begin at frame 2. It is cleared at once, even if nothing has to
    // be turned below.
    if (Mirrored & 32) {
        Mirrored &= ~32;
        first = 2;
    }
    // Bit 1 stands for left-right and bit 2 for top-bottom. Only the difference from the present
    // state is applied: mirror 3 with Mirrored 1 gives 2, a vertical turn alone. Those two bits of
    // Mirrored are not updated here.
    const std::int32_t flip = (mirror ^ Mirrored) & 3;
    if (flip == 0) return;
    const std::int32_t last = firstOnly ? std::min(1, frame_count()) : frame_count();
    for (std::int32_t i = first; i <= last; ++i) {
        GifFrame& f = frame(i);
        const bool in_strip = frame_in_strip(f);
        if (flip & 1) {
            // In an animation 100 wide, a frame at Left 10 with Width 30 moves to 60, and a second
            // turn brings it back to 10. The position changes even when the frame's pixels are not
            // in the strip.
            f.Left = GifInfo.Width - (f.Left + f.Width);
            if (in_strip)
                for (std::int32_t y = 0; y < f.Height; ++y) {
                    std::uint8_t* r = strip_row(y) + f.StripX;
                    std::reverse(r, r + f.Width);
                }
        }
        if (flip & 2) {
            f.Top = GifInfo.Height - (f.Top + f.Height);
            if (in_strip)
                for (std::int32_t y = 0; y < f.Height / 2; ++y)
                    std::swap_ranges(strip_row(y) + f.StripX, strip_row(y) + f.StripX + f.Width,
                                     strip_row(f.Height - 1 - y) + f.StripX);
        }
    }
    if (alsoBuffer && FrameBuffer.Bits) {
        const std::int32_t W = GifInfo.Width, H = GifInfo.Height;
        if (flip & 1)
            for (std::int32_t y = 0; y < H; ++y) {
                std::uint8_t* r = buffer_row(y);
                // Pixels are swapped as groups of three bytes; reversing the row bytewise would
                // exchange red and blue.
                for (std::int32_t a = 0, b = W - 1; a < b; ++a, --b) std::swap_ranges(r + a * 3, r + a * 3 + 3, r + b * 3);
                if (FrameBuffer.MaskBits) {
                    std::uint8_t* m = mask_row(y);
                    // Bits are swapped one by one, because a width that is no multiple of 8 leaves
                    // padding bits that a bytewise reversal would move into the picture.
                    for (std::int32_t a = 0, b = W - 1; a < b; ++a, --b) {
                        const bool ba = bit_of(m, a), bb = bit_of(m, b);
                        set_bit(m, a, bb);
                        set_bit(m, b, ba);
                    }
                }
            }
        if (flip & 2)
            for (std::int32_t y = 0; y < H / 2; ++y) {
                std::swap_ranges(buffer_row(y), buffer_row(y) + ScanlineBytes(24, W), buffer_row(H - 1 - y));
                if (FrameBuffer.MaskBits)
                    std::swap_ranges(mask_row(y), mask_row(y) + ScanlineBytes(1, W), mask_row(H - 1 - y));
            }
        // Runs after the frames have turned. ComposedFrame stays set, so the disposal still to
        // come uses the frame's new position and needs the saved pixels turned to match.
        mirror_pending_area(flip);
    } else {
        // The buffer stays as it was while the frames turn: the next frame is composed anew.
        ComposedFrame = 0;
        PendingArea = {};
    }
}

// The area a disposal-3 frame will restore turns with the buffer and the frame's place.
void GifAnimation::mirror_pending_area(std::int32_t flip) {
    if (ComposedFrame < 1 || ComposedFrame > frame_count() || PendingArea.pixels.empty()) return;
    const GifFrame& f = frame(ComposedFrame);
    const std::int32_t W = GifInfo.Width, H = GifInfo.Height;
    // Turning keeps the clipped size: in a width of 100, Left -3 with Width 10 shows 7 columns,
    // and so does the mirrored Left 93. The area's size can therefore be checked against the new
    // position.
    const std::int32_t cw = std::max(0, std::clamp(f.Left + f.Width, 0, W) - std::clamp(f.Left, 0, W));
    const std::int32_t ch = std::max(0, std::clamp(f.Top + f.Height, 0, H) - std::clamp(f.Top, 0, H));
    if (PendingArea.pixels.size() != std::size_t(cw) * std::size_t(ch) * 3) return;
    const bool mask = PendingArea.mask.size() == std::size_t(cw) * std::size_t(ch);
    for (std::int32_t y = 0; y < ch; ++y) {
        std::uint8_t* r = &PendingArea.pixels[std::size_t(y) * cw * 3];
        if (flip & 1) {
            for (std::int32_t a = 0, b = cw - 1; a < b; ++a, --b) std::swap_ranges(r + a * 3, r + a * 3 + 3, r + b * 3);
            if (mask) std::reverse(PendingArea.mask.begin() + std::ptrdiff_t(y) * cw, PendingArea.mask.begin() + std::ptrdiff_t(y + 1) * cw);
        }
    }
    if (flip & 2)
        for (std::int32_t y = 0; y < ch / 2; ++y) {
            std::swap_ranges(PendingArea.pixels.begin() + std::ptrdiff_t(y) * cw * 3,
                             PendingArea.pixels.begin() + std::ptrdiff_t(y + 1) * cw * 3,
                             PendingArea.pixels.begin() + std::ptrdiff_t(ch - 1 - y) * cw * 3);
            if (mask)
                std::swap_ranges(PendingArea.mask.begin() + std::ptrdiff_t(y) * cw, PendingArea.mask.begin() + std::ptrdiff_t(y + 1) * cw,
                                 PendingArea.mask.begin() + std::ptrdiff_t(ch - 1 - y) * cw);
        }
}

// ---- export -----------------------------------------------------------------------------------

std::vector<std::uint8_t> GifAnimation::FrameToGifBytes(std::int32_t frame_index) const {
    std::vector<std::uint8_t> out;
    if (frame_index < 1 || frame_index > frame_count() || !FrameStrip.StripBits) return out;
    const GifFrame& f = frame(frame_index);
    if (f.Width <= 0 || f.Height <= 0 || f.Width > 0xFFFF || f.Height > 0xFFFF) return out;
    if (!frame_in_strip(f)) return out;
    // The 801 bytes are all but the image data: header 13, colour table 768, transparency block 8,
    // descriptor 10, code size 1 and trailer 1.
    out.reserve(std::size_t(f.Width) * std::size_t(f.Height) + 801);
    const char sig[] = "GIF89a";
    out.insert(out.end(), sig, sig + 6);
    put16(out, f.Width);
    put16(out, f.Height);
    // The top bit announces a global colour table and the low bits 7 give it 2^(7+1) = 256
    // entries, so the loop below must write exactly 256 colours.
    out.push_back(0x87);
    out.push_back(0);
    out.push_back(0);
    ColorTable t{};
    if (f.ColorTableIndex >= 0 && static_cast<std::size_t>(f.ColorTableIndex) < Palettes.ColorTables.size())
        t = Palettes.ColorTables[static_cast<std::size_t>(f.ColorTableIndex)];
    const std::int32_t n = std::clamp(t[256], 0, 256);
    for (std::int32_t i = 0; i < 256; ++i) {
        const std::int32_t c = i < n ? t[std::size_t(i)] : 0;
        out.push_back(static_cast<std::uint8_t>((c / 65536) & 255));
        out.push_back(static_cast<std::uint8_t>((c / 256) & 255));
        out.push_back(static_cast<std::uint8_t>(c & 255));
    }
    if (f.HasTransparency == 1) {
        // A graphic control extension: four data bytes, of which the first has only the
        // transparency flag set, then a zero delay, the transparent index and the terminator.
        const std::uint8_t gce[] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, f.TransparentIndex, 0x00};
        out.insert(out.end(), gce, gce + 8);
    }
    out.push_back(0x2C);
    // The frame is written at 0,0 on a screen of its own size, so its Left and Top are not carried
    // over.
    put16(out, 0);
    put16(out, 0);
    put16(out, f.Width);
    put16(out, f.Height);
    out.push_back(0);
    out.push_back(8);
    std::vector<std::uint8_t> indexes(std::size_t(f.Width) * std::size_t(f.Height));
    for (std::int32_t y = 0; y < f.Height; ++y)
        std::memcpy(&indexes[std::size_t(y) * f.Width], strip_row(y) + f.StripX, std::size_t(f.Width));
    // Only the trailer follows this, so the encoder's result has to be already cut into sub-blocks
    // and closed with a zero length. Its code size must match the 8 written just before.
    const std::vector<std::uint8_t> data = gif::lzw_encode(indexes, 8);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x3B);
    return out;
}

// Checks nothing: the strip must exist, the frame number must be valid, and x and y count from the
// frame's top left corner. buffer_pixel likewise expects an existing buffer and a point inside it.
std::uint8_t GifAnimation::strip_index(std::int32_t frame_index, std::int32_t x, std::int32_t y) const {
    const GifFrame& f = frame(frame_index);
    return strip_row(y)[f.StripX + x];
}

win::COLORREF GifAnimation::buffer_pixel(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* p = buffer_row(y) + std::size_t(x) * 3;
    // The bytes lie as blue, green, red, so they are taken in reverse for RGB.
    return win::RGB(p[2], p[1], p[0]);
}

bool GifAnimation::buffer_transparent(std::int32_t x, std::int32_t y) const {
    // Without a mask the buffer counts as opaque throughout.
    return FrameBuffer.MaskBits && bit_of(mask_row(y), x);
}

}  // namespace pelisk::gifanim
