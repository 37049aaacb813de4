/*
 * Draws a frame's etched line and caption into an off-screen bitmap and keeps the result as the
 * picture that the surface code paints behind the contained controls. Setters that alter the look
 * store the value and then call redraw_face, which builds the picture afresh and tells the surface
 * that its background changed. Window messages are offered to the surface first, then to its mouse
 * handling, and reach Control only if neither takes them. Loading fills the fields directly and
 * draws once at the end.
 */
#include "platform/vb/frame.h"

#include <vector>

#include "platform/base/error.h"
#include "platform/vb/form.h"

namespace vb {

namespace {

constexpr int caption_left = 8;  // where the caption starts
constexpr int caption_gap = 2;   // the frame's colour either side of it

// Keeps the bits and changes only the sign: 0x8000000F travels as -2147483633, and the property
// setters cast it back to the same unsigned colour.
vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }

}  // namespace

// font_ is never null from here on: the setter refuses null and loading keeps the old font when
// none is stored. redraw_face relies on that when it asks for the handle.
Frame::Frame() : font_(com::Font::default_font()) { TabStop(false); }

void Frame::Caption(std::string v) {
    caption_ = std::move(v);
    redraw_face();
}

void Frame::BorderStyle(std::int16_t v) {
    // Checked before the store, so a refused value leaves the old border and face in place.
    if (v != 0 && v != 1) invalid_property("BorderStyle");
    border_style_ = v;
    redraw_face();
}

void Frame::BackColor(std::uint32_t v) {
    back_color_ = v;
    redraw_face();
}

void Frame::ForeColor(std::uint32_t v) {
    fore_color_ = v;
    redraw_face();
}

void Frame::Font(com::Ref<com::Font> f) {
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "Frame.Font");
    font_ = std::move(f);
    redraw_face();
}

void Frame::Enabled(bool v) {
    // The base must hold the new state first, because redraw_face asks Control::Enabled() how to
    // draw the caption.
    Control::Enabled(v);
    redraw_face();
}

void Frame::on_resize() {
    redraw_face();
    // The conditional yields a vector of its own, so the loop walks a copy of the control list,
    // and an empty one when there is no host. Only direct children with an alignment are placed
    // again.
    for (auto& c : host() ? host()->controls().items() : std::vector<com::Ref<Control>>{})
        if (c->Container() == this && c->Align() != 0) c->apply_align();
}

void Frame::redraw_face() {
    // Dropped first, so a borderless frame or one without area ends with no picture and shows its
    // plain colour.
    face_ = nullptr;
    const win::RECT b = bounds();
    const int w = b.right - b.left, h = b.bottom - b.top;
    if (border_style_ == 1 && w > 0 && h > 0) {
        void* bits = nullptr;
        win::HBITMAP bmp = make_dib(w, h, &bits);
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        win::HGDIOBJ old_bmp = win::SelectObject(dc, bmp);
        // The font must be in the DC before the metrics and the caption are measured, or both
        // would describe another font.
        win::HGDIOBJ old_font = win::SelectObject(dc, font_->handle());
        win::RECT all{0, 0, w, h};
        win::HBRUSH back = win::CreateSolidBrush(ole_to_rgb(back_color_));
        win::FillRect(dc, &all, back);
        win::TEXTMETRIC tm{};
        win::GetTextMetrics(dc, &tm);
        // The line starts at half the text height and runs to the other three edges: with a height
        // of 13 its top is row 6.
        win::RECT line{0, tm.tmHeight / 2, w, h};
        win::DrawEdge(dc, &line, win::EDGE_ETCHED, win::BF_RECT);
        if (!caption_.empty()) {
            win::RECT text{0, 0, 0, 0};
            // DT_CALCRECT draws nothing; it only sets text to the caption's size, so text.right is
            // its width.
            win::DrawText(dc, caption_, -1, &text, win::DT_SINGLELINE | win::DT_CALCRECT);
            // A caption 30 pixels wide gives a gap from 6 to 40. It is filled after the edge is
            // drawn and before the text, wiping the line only where the caption will stand.
            win::RECT gap{caption_left - caption_gap, 0, caption_left + text.right + caption_gap, tm.tmHeight};
            win::FillRect(dc, &gap, back);
            win::OffsetRect(&text, caption_left, 0);
            win::SetBkMode(dc, win::TRANSPARENT);
            win::SetTextColor(dc, ole_to_rgb(fore_color_));
            if (Control::Enabled()) win::DrawText(dc, caption_, -1, &text, win::DT_SINGLELINE);
            else draw_disabled_text(dc, caption_, win::DT_SINGLELINE, font_->handle(), text);
        }
        win::DeleteObject(back);
        // GDI may still hold drawing calls back; they must reach the bitmap before its memory is
        // read directly.
        win::GdiFlush();
        std::vector<std::uint32_t> px(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + static_cast<std::size_t>(w) * h);
        // Only the 24 colour bits are kept; the top byte carries no colour.
        for (auto& p : px) p &= 0xFFFFFF;
        face_ = com::Picture::from_pixels(w, h, px.data());
        // The old font and bitmap go back in first, since a bitmap still selected into a DC cannot
        // be deleted. The pixels were copied out above because bits dies with bmp.
        win::SelectObject(dc, old_font);
        win::SelectObject(dc, old_bmp);
        win::DeleteDC(dc);
        win::DeleteObject(bmp);
    }
    // Reached without a face too, so that removing the border also repaints.
    surface_background_changed();
}

void Frame::access_key_press(std::int16_t) {
    // As a label's: the focus goes to the next control in the tab order.
    if (Form* f = Parent())
        if (Control* next = f->next_tab_stop(this, true)) win::SetFocus(next->hWnd());
}

win::LRESULT Frame::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (win::LRESULT r = 0; surface_message(msg, w, l, r)) return r;
    if (win::LRESULT r = 0; surface_mouse(msg, w, l, r)) return r;
    // The low word of lParam is the hit test, so the pointer is set only over the client area.
    // TRUE tells Windows that the cursor is settled.
    if (msg == win::WM_SETCURSOR && win::LOWORD(static_cast<std::uintptr_t>(l)) == win::HTCLIENT &&
        apply_mouse_pointer(mouse_pointer_, nullptr))
        return win::TRUE;
    return Control::window_proc(msg, w, l);
}

void Frame::read_properties(com::PropertyBag& bag) {
    // A bag without a caption gives the control's name; write_properties passes the same default,
    // as it does for the other properties, so the two must change together.
    caption_ = bag.read_string("Caption", Name());
    std::int16_t border = bag.read_integer("BorderStyle", 1);
    if (border != 0 && border != 1) invalid_property("BorderStyle");
    border_style_ = border;
    back_color_ = bag.read_color("BackColor", 0x8000000Fu);
    fore_color_ = bag.read_color("ForeColor", 0x80000012u);
    if (auto f = bag.read_font("Font", nullptr)) font_ = f;
    MousePointer(bag.read_integer("MousePointer", 0));
    // Goes to the base directly, since the frame's own setter would draw the face once more before
    // the redraw below.
    Control::Enabled(bag.read_bool("Enabled", true));
    redraw_face();
}

void Frame::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Caption", caption_, Name());
    bag.WriteProperty("BorderStyle", border_style_, 1);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x8000000Fu));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000012u));
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("MousePointer", mouse_pointer_, 0);
    bag.WriteProperty("Enabled", Control::Enabled(), true);
}

void Frame::terminate() { surface_release(); }

const com::DispatchTable* Frame::dispatch_table() const {
    // Built on the first call and shared by all frames, which is why the accessors receive the
    // frame as an argument.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Frame");
        add_extender_members(t);
        t.property<Frame>("Caption", -518, [](Frame& f) -> vb::Variant { return f.Caption(); },
                          [](Frame& f, const vb::Variant& v) { f.Caption(v.to_string()); });
        t.property<Frame>("BorderStyle", -504, [](Frame& f) -> vb::Variant { return f.BorderStyle(); },
                          [](Frame& f, const vb::Variant& v) { f.BorderStyle(v.to_int16()); });
        t.property<Frame>("BackColor", -501, [](Frame& f) -> vb::Variant { return color_variant(f.BackColor()); },
                          [](Frame& f, const vb::Variant& v) { f.BackColor(static_cast<std::uint32_t>(v.to_int32())); });
        t.property<Frame>("ForeColor", -513, [](Frame& f) -> vb::Variant { return color_variant(f.ForeColor()); },
                          [](Frame& f, const vb::Variant& v) { f.ForeColor(static_cast<std::uint32_t>(v.to_int32())); });
        t.property<Frame>("Enabled", -514, [](Frame& f) -> vb::Variant { return f.Enabled(); },
                          [](Frame& f, const vb::Variant& v) { f.Enabled(v.to_bool()); });
        return t;
    }();
    return &table;
}

}  // namespace vb
