#pragma once
// vb::Surface: the drawing surface of a form, a picture box or a user control, with the
// runtime's drawing members (Cls, Print, TextWidth, TextHeight, Line, PSet, Point,
// PaintPicture, ScaleX, ScaleY), its drawing state (CurrentX and CurrentY, DrawWidth,
// DrawMode, DrawStyle, FillStyle, FillColor, FontTransparent and the Font* members) and
// AutoRedraw.
//
// Coordinates are in the owner's scale units. AutoRedraw True keeps a persistent image that
// the drawing goes into and that every repaint puts back (Image returns it as a picture);
// AutoRedraw False draws straight on the window, and the next repaint of that part wipes the
// drawing and raises the owner's Paint event instead.
//
// The surface also paints the windowless controls that lie on it (Label, Image, Shape, Line
// and windowless user controls): in their z-order, over the drawing and under every window
// of the same container, as the runtime has always layered them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/control.h"

namespace vb {

// The box option of Line: a plain line, B (an outline) or BF (a filled box).
enum class LineBox : std::uint8_t { None = 0, Box = 1, BoxFill = 2 };

// The optional arguments of PaintPicture: the destination size and the source rectangle, in
// the surface's units (a missing size takes the picture's), and the raster operation.
struct PaintPictureArea {
    std::optional<float> width1, height1;
    std::optional<float> x2, y2, width2, height2;
    win::DWORD opcode = win::SRCCOPY;
};

class Surface {
public:
    virtual ~Surface();

    // ---- drawing state ---------------------------------------------------------------------
    float CurrentX() const { return current_x_; }
    void CurrentX(float v) { current_x_ = v; }
    float CurrentY() const { return current_y_; }
    void CurrentY(float v) { current_y_ = v; }
    // Pen width in pixels, 1 to 32767 (error 380 outside).
    std::int16_t DrawWidth() const { return draw_width_; }
    void DrawWidth(std::int16_t v);
    // The raster operation of lines, boxes and points: 1 to 16, the ROP2 values (13 copy pen,
    // 7 exclusive-or pen).
    std::int16_t DrawMode() const { return draw_mode_; }
    void DrawMode(std::int16_t v);
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 transparent, 6 inside solid; the
    // broken styles draw only with DrawWidth 1, as on the original runtime.
    std::int16_t DrawStyle() const { return draw_style_; }
    void DrawStyle(std::int16_t v);
    // The inside of boxes drawn with B: 0 solid, 1 transparent (the default), 2 to 7 hatches
    // (horizontal, vertical, upward and downward diagonal, cross, diagonal cross).
    std::int16_t FillStyle() const { return fill_style_; }
    void FillStyle(std::int16_t v);
    std::uint32_t FillColor() const { return fill_color_; }
    void FillColor(std::uint32_t v) { fill_color_ = v; }
    // Print leaves the background of its text alone (True) or fills it with BackColor.
    bool FontTransparent() const { return font_transparent_; }
    void FontTransparent(bool v) { font_transparent_ = v; }
    // The surface font's attributes (the font object is the owner's Font, changed in place).
    std::string FontName() const;
    void FontName(std::string v);
    float FontSize() const;
    void FontSize(float v);
    bool FontBold() const;
    void FontBold(bool v);
    bool FontItalic() const;
    void FontItalic(bool v);
    bool FontUnderline() const;
    void FontUnderline(bool v);
    bool FontStrikethru() const;
    void FontStrikethru(bool v);

    // ---- drawing members -------------------------------------------------------------------
    // Clears to BackColor (and the owner's Picture), CurrentX and CurrentY back to 0.
    void Cls();
    // Draws the text at CurrentX, CurrentY in ForeColor and the font. Each line break starts a
    // new line at the left edge; nothing wraps. With `new_line` (no trailing ";") CurrentX
    // goes back to 0 and CurrentY moves below the text; without it CurrentX moves past it.
    void Print(std::string_view text = {}, bool new_line = true);
    // The width of the text's widest line, and its number of lines times the line height.
    float TextWidth(std::string_view text);
    float TextHeight(std::string_view text);
    // Line (x1, y1)-(x2, y2), colour, B or BF. A colour of -1 is ForeColor. A plain line stops
    // before its end point, as the platform draws lines; a box covers both corners. CurrentX
    // and CurrentY move to (x2, y2).
    void Line(float x1, float y1, float x2, float y2, std::int64_t color = -1, LineBox box = LineBox::None);
    // Line -(x2, y2): from CurrentX, CurrentY.
    void LineTo(float x2, float y2, std::int64_t color = -1, LineBox box = LineBox::None);
    // One point of DrawWidth pixels (a round dot when wider than 1); CurrentX, CurrentY move there.
    void PSet(float x, float y, std::int64_t color = -1);
    // The colour at a point (an RGB value), -1 outside the surface.
    std::int32_t Point(float x, float y);
    void PaintPicture(const com::Picture& picture, float x1, float y1, const PaintPictureArea& area = {});
    // Converts a width or height between scale modes; `to` missing is the surface's own mode.
    float ScaleX(float width, ScaleMode from = ScaleMode::Himetric, std::optional<ScaleMode> to = {}) const;
    float ScaleY(float height, ScaleMode from = ScaleMode::Himetric, std::optional<ScaleMode> to = {}) const;

    bool AutoRedraw() const { return auto_redraw_; }
    void AutoRedraw(bool v);
    // The device context drawing goes into. Without AutoRedraw it is the window's. With
    // AutoRedraw it is the window's own surface while no windowless control lies on the
    // surface (drawing shows at once and stays); once one does, the drawing goes into an
    // image of its own under them, and what is drawn through hDC shows at the next repaint
    // (Refresh shows it at once).
    win::HDC hDC();
    // Gives back the window's DC that hDC handed out (a control that drew a whole pass
    // through it): while one is held every frame recomposes the whole window. The next hDC
    // takes a new one, with the DC's defaults.
    void release_hdc();
    // A copy of the persistent image (of the window when there is none) as a bitmap picture.
    com::Ref<com::Picture> Image();

    // ---- the runtime's side ------------------------------------------------------------------
    // The windowless controls painted on this surface, back first.
    const std::vector<Control*>& lightweights() const { return lightweights_; }
    void add_lightweight(Control* c);
    void remove_lightweight(Control* c);
    // Front (0) or back (1) of the windowless controls.
    void restack_lightweight(Control* c, int position);
    // The windowless control that takes the mouse at a client point (nullptr: the surface).
    Control* lightweight_at(win::POINT p);
    // Repaints a part of the surface (client pixels): the drawing or background under it and
    // the windowless controls over it.
    void invalidate_area(const win::RECT& r);
    // The tip window that shows the ToolTipText of the windowless control under the pointer
    // (made when a first one has a text; null before).
    win::HWND tooltip_window() const { return tip_; }

protected:
    Surface();
    // What the owner supplies.
    virtual win::HWND surface_window() const = 0;
    virtual ScaleMode surface_scale() const = 0;
    virtual std::uint32_t surface_fore_color() const = 0;
    virtual std::uint32_t surface_back_color() const = 0;
    virtual com::Ref<com::Font> surface_font() const = 0;
    virtual const com::Picture* surface_picture() const { return nullptr; }
    // The owner's Paint event (raised when a repaint wipes what AutoRedraw False drew).
    virtual void surface_paint_event() {}
    // A user control hears Paint at every repaint, AutoRedraw or not: the library's controls
    // that draw in UserControl_Paint count on it.
    virtual bool surface_paint_always() const { return false; }
    // False in design mode: the windowless controls hear no mouse.
    virtual bool surface_user_mode() const { return true; }
    // A DC the owner draws on instead of its window's (a windowless user control while it
    // paints on its container).
    virtual win::HDC surface_paint_dc() const { return win::HDC{}; }

    // The owner's window procedure hands these messages here first; true when handled:
    // painting, and the mouse messages and pointer shapes of the windowless controls (with
    // the mouse captured from a button's press to its release).
    bool surface_message(win::UINT msg, win::WPARAM w, win::LPARAM l, win::LRESULT& result);
    bool surface_mouse(win::UINT msg, win::WPARAM w, win::LPARAM l, win::LRESULT& result);
    // The window is going: the device contexts and the image go with it.
    void surface_release();
    // The window's client area moved inside it (a border came or went).
    void surface_client_changed();
    // The owner's back colour or picture changed: with AutoRedraw the image is cleared to it,
    // without it the window is repainted.
    void surface_background_changed();

    // Client pixels of a point in the surface's units, and back.
    int to_px_x(float units) const;
    int to_px_y(float units) const;
    float from_px(int pixels) const;

private:
    // The DC one drawing step draws on (a window DC taken for the step is given back after).
    struct Target {
        explicit Target(Surface& s);
        ~Target();
        Target(const Target&) = delete;
        Target& operator=(const Target&) = delete;
        Surface& surface;
        win::HDC dc;
        win::HWND taken_from;
    };
    // The DC hDC hands out, kept while the window lives.
    win::HDC drawing_dc();
    void drawn(const win::RECT& px_area);
    void fill_background(win::HDC dc, const win::RECT& r);
    bool layered() const { return auto_redraw_ && image_dc_; }
    void ensure_image(bool from_window);
    void grow_window_image();
    void drop_image();
    void paint(win::HDC dc, const win::RECT& area, bool erase);
    win::COLORREF color_or_fore(std::int64_t color) const;
    void box(int x1, int y1, int x2, int y2, win::COLORREF c, bool filled);

    float current_x_ = 0, current_y_ = 0;
    std::int16_t draw_width_ = 1;
    std::int16_t draw_mode_ = 13;
    std::int16_t draw_style_ = 0;
    std::int16_t fill_style_ = 1;
    std::uint32_t fill_color_ = 0;
    bool font_transparent_ = true;
    bool auto_redraw_ = false;

    // The persistent image (AutoRedraw): a memory DC with its bitmap, never smaller than the
    // largest client area seen, so a window that shrinks and grows again keeps its drawing.
    win::HDC image_dc_;
    win::HBITMAP image_bitmap_;
    win::HGDIOBJ image_old_;
    int image_w_ = 0, image_h_ = 0;
    // The largest client area the window's surface has had as the image (the part beyond it
    // takes the background when the window grows).
    int seen_w_ = 0, seen_h_ = 0;
    // The window's device context handed out by hDC without AutoRedraw.
    win::HDC window_dc_;
    win::HWND window_dc_owner_;

    void tip_for(Control* over, win::LPARAM at);

    std::vector<Control*> lightweights_;
    com::Ref<Control> mouse_owner_;
    win::HWND tip_;
    Control* tip_owner_ = nullptr;
    std::string tip_text_;
};

}  // namespace vb
