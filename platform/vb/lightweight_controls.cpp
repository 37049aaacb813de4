/*
 * Draws the windowless Shape and Line controls with GDI and keeps their properties. A setter
 * stores its value, after a range check where the value has limits, and then marks the control's
 * area on its container's surface for redrawing or, for a line's end points, works out the bounds
 * again. The surface later calls paint_windowless, which draws in coordinates relative to the top
 * left corner of the control's bounds. Property bags carry the values in and out with matching
 * defaults, and dispatch tables reach the same getters and setters for late-bound code.
 */
#include "platform/vb/lightweight_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/vb/surface.h"

namespace vb {

namespace {

// Colours travel as signed 32-bit values: the system colour 0x80000005 becomes -2147483643, and
// casting back to unsigned restores it.
vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }

// Both limits are allowed values. The setters call this before they store.
void check_range(std::int16_t v, int lo, int hi, const char* what) {
    if (v < lo || v > hi) invalid_property(what);
}

// A pen for a BorderStyle (not 0, which draws no border).
win::HPEN border_pen(std::int16_t style, std::int16_t width, std::uint32_t color) {
    // Broken styles draw only one pixel wide.
    int ps = style == 6 ? static_cast<int>(win::PS_INSIDEFRAME) : width == 1 ? style - 1 : static_cast<int>(win::PS_SOLID);
    // With width 1, styles 1 to 5 less one are the GDI pens PS_SOLID (0) to PS_DASHDOTDOT (4). A
    // wider pen with style 3 turns solid.
    return win::CreatePen(ps, width, ole_to_rgb(color));
}

// A windowless control has no window to invalidate, so its rectangle is marked on the container's
// surface. Nothing happens for a control that is gone or hidden, or that has no surface yet.
void repaint_of(Control& c) {
    if (!c.alive() || !c.Visible()) return;
    if (Surface* s = c.container_surface()) s->invalidate_area(c.bounds());
}

}  // namespace

// ---- Shape ------------------------------------------------------------------------------

Shape::Shape() { TabStop(false); }

void Shape::repaint() { repaint_of(*this); }

void Shape::Kind(std::int16_t v) {
    check_range(v, 0, 5, "Shape");
    shape_ = v;
    repaint();
}
void Shape::BackStyle(std::int16_t v) {
    check_range(v, 0, 1, "BackStyle");
    back_style_ = v;
    repaint();
}
void Shape::BackColor(std::uint32_t v) {
    back_color_ = v;
    repaint();
}
void Shape::BorderColor(std::uint32_t v) {
    border_color_ = v;
    repaint();
}
void Shape::BorderStyle(std::int16_t v) {
    check_range(v, 0, 6, "BorderStyle");
    border_style_ = v;
    repaint();
}
void Shape::BorderWidth(std::int16_t v) {
    // The pen needs at least one pixel, so no border is asked for with BorderStyle 0, not with
    // width 0.
    if (v < 1) invalid_property("BorderWidth");
    border_width_ = v;
    repaint();
}
void Shape::FillColor(std::uint32_t v) {
    fill_color_ = v;
    repaint();
}
void Shape::FillStyle(std::int16_t v) {
    // Just solid and transparent are taken, as painting makes either a solid brush or none.
    check_range(v, 0, 1, "FillStyle");
    fill_style_ = v;
    repaint();
}
void Shape::DrawMode(std::int16_t v) {
    // The limits are those of the GDI raster operations, since painting hands the value to SetROP2
    // unchanged; 13 is R2_COPYPEN, plain drawing.
    check_range(v, 1, 16, "DrawMode");
    draw_mode_ = v;
    repaint();
}

void Shape::paint_windowless(win::HDC dc) {
    int w = bounds().right - bounds().left, h = bounds().bottom - bounds().top;
    win::RECT r{0, 0, w, h};
    // The square kinds take the shorter side, centred.
    if (shape_ == 1 || shape_ == 3 || shape_ == 5) {
        // In bounds of 100 by 60 the side is 60, left 20, top 0, right 80 and bottom 60.
        int side = std::min(w, h);
        r.left = (w - side) / 2;
        r.top = (h - side) / 2;
        r.right = r.left + side;
        r.bottom = r.top + side;
    }
    // Taken after the squaring above, so a rounded square rounds by its own side: 60 gives 15.
    int corner = std::min(r.right - r.left, r.bottom - r.top) / 4;
    auto draw = [&] {
        if (shape_ == 2 || shape_ == 3) win::Ellipse(dc, r.left, r.top, r.right, r.bottom);
        else if (shape_ == 4 || shape_ == 5) win::RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
        else win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    };
    // The saved state brings back the caller's pen, brush and drawing mode at the end.
    int saved = win::SaveDC(dc);
    win::SetROP2(dc, draw_mode_);
    // The background pass must leave no outline; the border comes with the second pass.
    win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
    // The background goes down first, so it shows through a transparent fill and lies under a
    // solid one.
    if (back_style_ == 1) {
        win::HBRUSH b = win::CreateSolidBrush(ole_to_rgb(back_color_));
        win::SelectObject(dc, b);
        draw();
        // The brush has to leave the device context before it is deleted, as GDI does not delete a
        // selected object.
        win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
        win::DeleteObject(b);
    }
    win::HBRUSH fill{};
    if (fill_style_ == 0) fill = win::CreateSolidBrush(ole_to_rgb(fill_color_));
    win::SelectObject(dc, fill ? win::HGDIOBJ(fill) : win::GetStockObject(win::NULL_BRUSH));
    win::HPEN pen;
    if (border_style_ != 0) {
        pen = border_pen(border_style_, border_width_, border_color_);
        win::SelectObject(dc, pen);
    }
    // One call draws both interior and outline. With BorderStyle 0 the null pen chosen earlier is
    // still selected, so there is no outline.
    draw();
    win::RestoreDC(dc, saved);
    if (fill) win::DeleteObject(fill);
    if (pen) win::DeleteObject(pen);
}

void Shape::read_properties(com::PropertyBag& bag) {
    // Values with limits go through their setters, so a form file meets the same checks as code
    // does. The defaults here must agree with those in write_properties, or a property left out on
    // saving would load as something else.
    Kind(bag.read_integer("Shape", 0));
    BackStyle(bag.read_integer("BackStyle", 0));
    back_color_ = bag.read_color("BackColor", 0x80000005u);
    border_color_ = bag.read_color("BorderColor", 0x80000008u);
    BorderStyle(bag.read_integer("BorderStyle", 1));
    BorderWidth(bag.read_integer("BorderWidth", 1));
    fill_color_ = bag.read_color("FillColor", 0);
    FillStyle(bag.read_integer("FillStyle", 1));
    DrawMode(bag.read_integer("DrawMode", 13));
}

void Shape::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Shape", shape_, 0);
    bag.WriteProperty("BackStyle", back_style_, 0);
    // Value and default take the same conversion, so they compare as the same signed type.
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x80000005u));
    bag.WriteProperty("BorderColor", color_variant(border_color_), color_variant(0x80000008u));
    bag.WriteProperty("BorderStyle", border_style_, 1);
    bag.WriteProperty("BorderWidth", border_width_, 1);
    bag.WriteProperty("FillColor", color_variant(fill_color_), color_variant(0));
    bag.WriteProperty("FillStyle", fill_style_, 1);
    bag.WriteProperty("DrawMode", draw_mode_, 13);
}

// The table is built at the first call and shared by all shapes; the members hold no state of one
// object and get the shape as their argument.
const com::DispatchTable* Shape::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Shape");
        add_extender_members(t);
        auto sh = [](auto f) { return T::bind<Shape>(f); };
        // The get and the let of a property share one id and differ in the kind of call.
        t.get("Shape", 0x80010420, sh([](Shape& s, com::Args&) -> vb::Variant { return s.Kind(); }));
        t.let("Shape", 0x80010420, sh([](Shape& s, com::Args& a) -> vb::Variant { s.Kind(com::arg(a, 0).to_int16()); return {}; }));
        t.get("FillColor", 0x80010421, sh([](Shape& s, com::Args&) -> vb::Variant { return color_variant(s.FillColor()); }));
        t.let("FillColor", 0x80010421, sh([](Shape& s, com::Args& a) -> vb::Variant {
                  s.FillColor(static_cast<std::uint32_t>(com::arg(a, 0).to_int32()));
                  return {};
              }));
        return t;
    }();
    return &table;
}

// ---- Line -------------------------------------------------------------------------------

void LineControl::place() {
    // The end points are in the units of the container, or of the host when there is no container;
    // twips serve until either exists.
    ScaleMode m = Container() ? Container()->scale_mode() : host() ? host()->host_scale_mode() : ScaleMode::Twips;
    int ax = units_to_pixels(x1_, m), ay = units_to_pixels(y1_, m);
    int bx = units_to_pixels(x2_, m), by = units_to_pixels(y2_, m);
    int pad = border_width_ / 2;
    // The pen's width is split around the line. For width 3 from (10, 20) to (50, 20) in pixels,
    // pad is 1 and the bounds are 9, 19, 52, 22. Width 1 still leaves a level line one pixel of
    // height.
    win::RECT r{std::min(ax, bx) - pad, std::min(ay, by) - pad, std::max(ax, bx) + border_width_ - pad,
                std::max(ay, by) + border_width_ - pad};
    set_bounds(r);
}

void LineControl::X1(float v) {
    x1_ = v;
    place();
}
void LineControl::Y1(float v) {
    y1_ = v;
    place();
}
void LineControl::X2(float v) {
    x2_ = v;
    place();
}
void LineControl::Y2(float v) {
    y2_ = v;
    place();
}
void LineControl::BorderColor(std::uint32_t v) {
    // Colour does not change the bounds, so a repaint is enough.
    border_color_ = v;
    repaint_of(*this);
}
void LineControl::BorderStyle(std::int16_t v) {
    check_range(v, 0, 6, "BorderStyle");
    border_style_ = v;
    repaint_of(*this);
}
void LineControl::BorderWidth(std::int16_t v) {
    if (v < 1) invalid_property("BorderWidth");
    border_width_ = v;
    // A wider pen needs larger bounds, and they must be set before the repaint, which marks the
    // bounds as they then are.
    place();
    repaint_of(*this);
}
void LineControl::DrawMode(std::int16_t v) {
    check_range(v, 1, 16, "DrawMode");
    draw_mode_ = v;
    repaint_of(*this);
}

void LineControl::paint_windowless(win::HDC dc) {
    if (border_style_ == 0) return;
    // The same choice of units as in place(), otherwise the line would miss its bounds. With the
    // width 3 example there, the start lands at (1, 1) and the end at (41, 1).
    ScaleMode m = Container() ? Container()->scale_mode() : host() ? host()->host_scale_mode() : ScaleMode::Twips;
    win::RECT b = bounds();
    int ax = units_to_pixels(x1_, m) - b.left, ay = units_to_pixels(y1_, m) - b.top;
    int bx = units_to_pixels(x2_, m) - b.left, by = units_to_pixels(y2_, m) - b.top;
    int saved = win::SaveDC(dc);
    win::SetROP2(dc, draw_mode_);
    win::HPEN pen = border_pen(border_style_, border_width_, border_color_);
    win::SelectObject(dc, pen);
    win::MoveToEx(dc, ax, ay, nullptr);
    win::LineTo(dc, bx, by);
    // The end point belongs to the line too.
    win::LineTo(dc, bx + 1, by);
    win::RestoreDC(dc, saved);
    win::DeleteObject(pen);
}

void LineControl::read_properties(com::PropertyBag& bag) {
    // The end points are stored directly, since their setters would place the line with some of
    // them still unread. BorderWidth below places it once all four are in.
    x1_ = static_cast<float>(bag.read_double("X1", 0));
    y1_ = static_cast<float>(bag.read_double("Y1", 0));
    x2_ = static_cast<float>(bag.read_double("X2", 0));
    y2_ = static_cast<float>(bag.read_double("Y2", 0));
    border_color_ = bag.read_color("BorderColor", 0x80000008u);
    BorderStyle(bag.read_integer("BorderStyle", 1));
    BorderWidth(bag.read_integer("BorderWidth", 1));
    DrawMode(bag.read_integer("DrawMode", 13));
    place();
}

void LineControl::write_properties(com::PropertyBag& bag) {
    // Widened to double to match read_double on loading.
    bag.WriteProperty("X1", static_cast<double>(x1_), 0.0);
    bag.WriteProperty("Y1", static_cast<double>(y1_), 0.0);
    bag.WriteProperty("X2", static_cast<double>(x2_), 0.0);
    bag.WriteProperty("Y2", static_cast<double>(y2_), 0.0);
    bag.WriteProperty("BorderColor", color_variant(border_color_), color_variant(0x80000008u));
    bag.WriteProperty("BorderStyle", border_style_, 1);
    bag.WriteProperty("BorderWidth", border_width_, 1);
    bag.WriteProperty("DrawMode", draw_mode_, 13);
}

const com::DispatchTable* LineControl::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Line");
        add_extender_members(t);
        auto ln = [](auto f) { return T::bind<LineControl>(f); };
        t.get("X1", 0x80010430, ln([](LineControl& l, com::Args&) -> vb::Variant { return l.X1(); }));
        // The lets for the end points go through the setters, so late-bound code moves the bounds
        // too.
        t.let("X1", 0x80010430, ln([](LineControl& l, com::Args& a) -> vb::Variant { l.X1(com::arg(a, 0).to_single()); return {}; }));
        t.get("Y1", 0x80010431, ln([](LineControl& l, com::Args&) -> vb::Variant { return l.Y1(); }));
        t.let("Y1", 0x80010431, ln([](LineControl& l, com::Args& a) -> vb::Variant { l.Y1(com::arg(a, 0).to_single()); return {}; }));
        t.get("X2", 0x80010432, ln([](LineControl& l, com::Args&) -> vb::Variant { return l.X2(); }));
        t.let("X2", 0x80010432, ln([](LineControl& l, com::Args& a) -> vb::Variant { l.X2(com::arg(a, 0).to_single()); return {}; }));
        t.get("Y2", 0x80010433, ln([](LineControl& l, com::Args&) -> vb::Variant { return l.Y2(); }));
        t.let("Y2", 0x80010433, ln([](LineControl& l, com::Args& a) -> vb::Variant { l.Y2(com::arg(a, 0).to_single()); return {}; }));
        return t;
    }();
    return &table;
}

}  // namespace vb
