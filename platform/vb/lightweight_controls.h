#pragma once
// The runtime's drawn shapes: Shape (rectangle, square, oval, circle, rounded rectangle and
// rounded square) and Line. Both are windowless, painted by their container's surface, and
// take no mouse: a point over them reaches what lies below.

#include <cstdint>
#include <string>

#include "platform/vb/control.h"

namespace vb {

class Shape : public Control {
public:
    Shape();
    std::string class_name() const override { return "Shape"; }

    // The Shape property: 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5
    // rounded square.
    std::int16_t Kind() const { return shape_; }
    void Kind(std::int16_t v);
    // 0 transparent (the default), 1 opaque in BackColor.
    std::int16_t BackStyle() const { return back_style_; }
    void BackStyle(std::int16_t v);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v);
    // 0 transparent, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 inside solid.
    std::int16_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int16_t v);
    std::int16_t BorderWidth() const { return border_width_; }
    void BorderWidth(std::int16_t v);
    std::uint32_t FillColor() const { return fill_color_; }
    void FillColor(std::uint32_t v);
    // 0 solid, 1 transparent (the default).
    std::int16_t FillStyle() const { return fill_style_; }
    void FillStyle(std::int16_t v);
    std::int16_t DrawMode() const { return draw_mode_; }
    void DrawMode(std::int16_t v);

    bool has_tab_index() const override { return false; }
    bool windowless() const override { return true; }
    void paint_windowless(win::HDC dc) override;
    bool windowless_hit(win::POINT) override { return false; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return ""; }
    void create_window(win::HWND parent) override { (void)parent; }

private:
    void repaint();
    std::int16_t shape_ = 0;
    std::int16_t back_style_ = 0;
    std::uint32_t back_color_ = 0x80000005u;
    std::uint32_t border_color_ = 0x80000008u;
    std::int16_t border_style_ = 1;
    std::int16_t border_width_ = 1;
    std::uint32_t fill_color_ = 0;
    std::int16_t fill_style_ = 1;
    std::int16_t draw_mode_ = 13;
};

// The Line control (its class is LineControl, since Line is a drawing member of forms): a line
// from (X1, Y1) to (X2, Y2) in its container's units, both ends drawn.
class LineControl : public Control {
public:
    LineControl() { TabStop(false); }
    std::string class_name() const override { return "Line"; }

    float X1() const { return x1_; }
    void X1(float v);
    float Y1() const { return y1_; }
    void Y1(float v);
    float X2() const { return x2_; }
    void X2(float v);
    float Y2() const { return y2_; }
    void Y2(float v);
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v);
    std::int16_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int16_t v);
    std::int16_t BorderWidth() const { return border_width_; }
    void BorderWidth(std::int16_t v);
    std::int16_t DrawMode() const { return draw_mode_; }
    void DrawMode(std::int16_t v);

    bool has_tab_index() const override { return false; }
    bool windowless() const override { return true; }
    void paint_windowless(win::HDC dc) override;
    bool windowless_hit(win::POINT) override { return false; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return ""; }
    void create_window(win::HWND parent) override { (void)parent; }

private:
    // The bounds follow the end points (with room for the pen).
    void place();
    float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    std::uint32_t border_color_ = 0x80000008u;
    std::int16_t border_style_ = 1;
    std::int16_t border_width_ = 1;
    std::int16_t draw_mode_ = 13;
};

}  // namespace vb
