/*
 * Draws a progress bar and repeats its percentage on the task-bar button of the form it sits on.
 * Setting Value turns it into a whole percent, the one number that the drawing, the caption and
 * the task bar work from. DrawProgressBar then paints in layers: background, bar, caption, block
 * gaps and border. It normally paints on a memory bitmap and copies the result to the control;
 * without a bitmap it paints on the control directly. The property table ties each stored property
 * to its follow-up, such as a notification, a redraw or a new layout.
 */
#include "pelisk2012/smallcontrols/USProgressBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pelisk2012/foundation/container_font_row.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/com/property_table.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// The colours one theme sets: the bar, the caption up to 50 percent and the caption above that.
// Like other Windows colours they hold red in the low byte, so 0xC56A31 is red 0x31, green 0x6A,
// blue 0xC5.
struct Palette {
    std::uint32_t color, fore1, fore2;
};
// Indexed by theme_, so the order of the rows must match the theme numbers 0 to 2.
constexpr Palette palettes[] = {
    {0xC56A31, 0x000000, 0xFFFFFF},  // Office Blue
    {0x76AE83, 0x000000, 0xFFFFFF},  // Office Silver
    {0x22C203, 0xC56A31, 0xFFFFFF},  // Windows 8
};

constexpr std::uint32_t white = 0xFFFFFF;

// Halves go to the even neighbour: 84.5 gives 84 and 85.5 gives 86. The layout sums below rely on
// this rounding, not on truncation.
int to_int(double v) { return static_cast<int>(vb::round_half_even(v)); }

// Rounds to a 32-bit integer for values of any size. Converting a double outside the integer's
// range is undefined in C++, so the value is bounded first.
std::int32_t clamp32(double v) {
    // Only NaN differs from itself; it becomes 0.
    if (!(v == v)) return 0;
    v = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(vb::round_half_even(v));
}

// A colour with the top bit set names a system colour by index: 0x8000000F asks Windows for system
// colour 15. Other values pass through unchanged.
std::uint32_t TranslateSysColor(std::uint32_t c) {
    return (c & 0x80000000u) ? win::GetSysColor(static_cast<int>(c & 0x7FFFFFFFu)) : c;
}

// Moves each channel towards 255, the more so the larger `amount` is (0 to 255). With 150, a
// channel of 0 becomes 150, 197 becomes 150 + 197 * 105 / 255 = 231, and 255 stays. The bytes are
// used as they are, so a system colour index has to be translated before it gets here.
std::uint32_t LightenColor(std::uint32_t c, int amount) {
    auto ch = [&](std::uint32_t v) { return std::min<std::uint32_t>(255, amount + v * (255 - amount) / 255); };
    return ch(c & 255) + ch((c >> 8) & 255) * 256 + ch((c >> 16) & 255) * 65536;
}

// LineTo leaves out the end point, so a line from x 2 to x 10 covers columns 2 to 9.
void DrawLine(int x1, int y1, int x2, int y2, win::HDC dc, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, TranslateSysColor(colour));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    // The old pen goes back first, because GDI does not delete an object that is still selected
    // into a device context.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void FillRectColor(const win::RECT& r, std::uint32_t colour, win::HDC dc) {
    win::HBRUSH b = win::CreateSolidBrush(TranslateSysColor(colour));
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
}

// Unlike FillRectColor it takes the colour as it is; a system colour must be translated by the
// caller.
void FrameRectColor(const win::RECT& r, std::uint32_t colour, win::HDC dc) {
    win::HBRUSH b = win::CreateSolidBrush(colour);
    win::FrameRect(dc, &r, b);
    win::DeleteObject(b);
}

struct CornerPixel {
    int x, y;        // from the left or, when negative, from the right (−1 the last column)
    std::uint32_t c;
};

}  // namespace

USProgressBar::USProgressBar() = default;
// UserControl_Terminate may have freed the surface already; DestroyMemDC clears its handles, so a
// second call does nothing.
USProgressBar::~USProgressBar() { DestroyMemDC(); }

void USProgressBar::register_class() {
    vb::register_control("USProgressBar", [] { return com::Ref<vb::Control>(com::make_ref<USProgressBar>()); });
}

// ---- life cycle ---------------------------------------------------------------------------

void USProgressBar::UserControl_Initialize() {
    step([&] { vb::UserControl::BackColor(white); });
    // Must come before hDc below, which sizes the memory surface from ScaleWidth and ScaleHeight
    // and needs them in pixels.
    step([&] { ScaleMode(vb::ScaleMode::Pixels); });
    color_ = 0x22C203;
    fore1_ = 0xC56A31;
    fore2_ = white;
    search_text_ = "Procurando...";
    step([&] { hDc(static_cast<std::int32_t>(hDC().id)); });
    // DrawProgressBar asks this stored handle for the client area, so it has to be set before the
    // first drawing.
    step([&] { hWnd(static_cast<std::int32_t>(vb::Control::hWnd().id)); });
    show_text_ = true;
    max_ = 100;
    min_ = 0;
    percent_ = 0;
    orientation_ = 0;
    scrolling_ = 1;
}

void USProgressBar::UserControl_InitProperties() {
    vb::AmbientProperties amb = Ambient();
    step([&] { vb::UserControl::Font(amb.Font ? amb.Font : com::Font::default_font()); });
    DrawProgressBar();
    Theme(ENUM_THEME::Windows_8);
}

// Builds the table once, on first use, and shares it among all bars. The flags on a row choose
// which of the three handlers follow a change: notify, lay out again or redraw. Min, Max and Color
// go through their own setters instead. Value is not stored in a field: reading works it out from
// the percent, and writing sets the percent.
const com::PropertyTable<USProgressBar>& USProgressBar::properties() {
    static const com::PropertyTable<USProgressBar> table = [] {
        using P = USProgressBar;
        namespace after = com::after;
        constexpr std::uint32_t layout = after::own;  // the caption and the bar placed again
        constexpr std::uint32_t draw = after::changed | after::repaint;
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& r) { p.notify(r.name.c_str()); })
            .on(layout, [](P& p, const auto&) { p.after_layout_change(); })
            .on(after::repaint, [](P& p, const auto&) { p.DrawProgressBar(); });
        // In the interface's order.
        t.member(&P::theme_, "Theme", 0x68030014, ENUM_THEME::Windows_8).and_then(&P::ApplyTheme);
        t.member(&P::show_in_taskbar_, "ShowInTaskBar", 0x68030013, false, draw);
        t.member(&P::show_border_, "ShowBorder", 0x68030012, false, draw);
        // A missing key keeps the text the bar has.
        t.member(&P::search_text_, "SearchText", 0x68030011, std::string("Procurando..."), draw)
            .with(com::stored::keep_current);
        t.member(&P::color_, "Color", 0x68030010, 0x22C203u).let_by(&P::Color);
        // A new bar keeps the font its surface has.
        container_font_row(t, 0x6803000f, draw).with(com::stored::init_skipped);
        t.member(&P::min_, "Min", 0x68030007, 0).let_by(&P::Min);
        t.member(&P::max_, "Max", 0x68030006, 100).let_by(&P::Max);
        t.member(&P::orientation_, "Orientation", 0x68030005, ENUM_POSITION::Horizontal,
                 after::changed | layout);
        t.member(&P::scrolling_, "Scrolling", 0x68030004, ENUM_SCROLLING::Scrolling_Smooth, after::changed | layout);
        t.member(&P::show_text_, "ShowText", 0x68030003, true, after::changed | layout);
        // Written from the range and the percent; a form's bar is placed by "Percent".
        t.published("Value", 0x0, [](const P& p) { return vb::Variant(p.Value()); },
                    [](P& p, const vb::Variant& v) { p.Value(v.to_int32()); });
        t.member(&P::percent_, "Percent", 0x68030002, 0, after::repaint);
        t.member(&P::fore1_, "ForeColor1", 0x68030001, 0xC56A31u, after::repaint);
        t.member(&P::fore2_, "ForeColor2", 0x68030000, 0xFFFFFFu, after::repaint);
        // Theme comes before Color, ForeColor1 and ForeColor2 here and in the write order.
        // ApplyTheme overwrites all three, so a bar's own colours must follow the theme to survive
        // it.
        t.read_order({"Font", "SearchText", "Theme", "Color", "Max", "Min", "Orientation", "Scrolling", "ShowText",
                      "ShowBorder", "ShowInTaskBar", "Percent", "ForeColor1", "ForeColor2"});
        // Value is written although the read order has no place for it; the percent restores the
        // bar's position.
        t.write_order({"SearchText", "Theme", "Font", "Color", "Max", "Min", "Orientation", "Scrolling", "ShowText",
                       "ShowBorder", "ShowInTaskBar", "Value", "Percent", "ForeColor1", "ForeColor2"});
        return t;
    }();
    return table;
}

void USProgressBar::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Kept for UserControl_Show, which shapes the window only at run time.
    user_mode_ = Ambient().UserMode;
    properties().read(*this, bag, com::each_step);
    // Every bar on a form sets its form's task-bar progress when the form loads.
    if (user_mode_ && !PreWindows7()) {
        // A bar without a parent form has no task-bar button to set.
        if (win::HWND form = form_window()) {
            step([&] {
                if (percent_ != 0) taskbar().SetProgressValue(form, percent_, 100);
                else taskbar().SetProgressState(form, ENUM_TASKBAR::TASKBAR_NOPROGRESS);
            });
        }
    }
}

void USProgressBar::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(
        *this, bag,
        [&](const std::string& key) {
            // Written as an unrounded double, where Value() rounds: from 0 to 50 at 25 percent
            // this gives 12.5 and Value() gives 12.
            bag.WriteProperty(key, static_cast<double>(min_) + percent_ / 100.0 * (static_cast<double>(max_) - min_), 0.0);
        },
        com::each_step);
}

void USProgressBar::UserControl_Paint() { DrawProgressBar(); }

void USProgressBar::UserControl_Resize() {
    // The argument has no effect; the call is there to enlarge the memory surface if the new size
    // needs it and to renew draw_dc_ before drawing.
    step([&] { hDc(static_cast<std::int32_t>(hDC().id)); });
    DrawProgressBar();
}

void USProgressBar::UserControl_Show() {
    // In design mode the window keeps its full rectangle.
    if (!user_mode_) return;
    step([&] {
        win::RECT r{};
        win::GetClientRect(vb::Control::hWnd(), &r);
        SetRoundRegion(r);
    });
}

void USProgressBar::UserControl_Terminate() {
    if (!PreWindows7()) taskbar_ = nullptr;
    DestroyMemDC();
}

// ---- task bar -----------------------------------------------------------------------------

ITaskBarList3& USProgressBar::taskbar() {
    // Created on first need, so a bar that never touches the task bar never makes the object.
    if (!taskbar_) taskbar_ = com::make_ref<ITaskBarList3>();
    return *taskbar_;
}

win::HWND USProgressBar::form_window() const {
    vb::Form* f = Parent();
    return f ? f->hWnd() : win::HWND{};
}

// Shows the percent on the form's task-bar button if ShowInTaskBar is on. Zero percent removes the
// progress display instead of showing an empty one.
void USProgressBar::mirror_on_taskbar() {
    if (!show_in_taskbar_ || PreWindows7()) return;
    win::HWND form = form_window();
    if (!form) return;
    step([&] {
        if (percent_ != 0) taskbar().SetProgressValue(form, percent_, 100);
        else taskbar().SetProgressState(form, ENUM_TASKBAR::TASKBAR_NOPROGRESS);
    });
}

// The handle comes in as a signed 32-bit number and is turned back into the same 32 bits. Before
// Windows 7 there is no such task-bar interface, so the call returns 0 and does nothing. The five
// methods after this one follow the same pattern.
std::int32_t USProgressBar::TaskBar_SetProgressState(std::int32_t h, ENUM_TASKBAR flags) {
    require_live("TaskBar_SetProgressState");
    if (PreWindows7()) return 0;
    std::int32_t r = 0;
    step([&] { r = taskbar().SetProgressState(win::HWND{static_cast<std::uint32_t>(h)}, flags); });
    return r;
}

// The total is fixed at 100, so `percent` is taken as a percentage and not as a value between Min
// and Max.
std::int32_t USProgressBar::TaskBar_SetProgressValue(std::int32_t h, std::int32_t percent) {
    require_live("TaskBar_SetProgressValue");
    if (PreWindows7()) return 0;
    std::int32_t r = 0;
    step([&] { r = taskbar().SetProgressValue(win::HWND{static_cast<std::uint32_t>(h)}, percent, 100); });
    return r;
}

std::int32_t USProgressBar::TaskBar_SetOverlayIcon(std::int32_t h, std::int32_t icon, std::string& description) {
    require_live("TaskBar_SetOverlayIcon");
    if (PreWindows7()) return 0;
    std::int32_t r = 0;
    step([&] {
        r = taskbar().SetOverlayIcon(win::HWND{static_cast<std::uint32_t>(h)}, win::HICON{static_cast<std::uint32_t>(icon)},
                                     description);
    });
    return r;
}

// `r_` is the right edge of the clip; the plain `r` inside holds the result.
std::int32_t USProgressBar::TaskBar_SetThumbnailClip(std::int32_t h, std::int32_t l, std::int32_t t, std::int32_t r_,
                                                     std::int32_t b) {
    require_live("TaskBar_SetThumbnailClip");
    if (PreWindows7()) return 0;
    std::int32_t r = 0;
    step([&] { r = taskbar().SetThumbnailClip(win::HWND{static_cast<std::uint32_t>(h)}, l, t, r_, b); });
    return r;
}

std::int32_t USProgressBar::TaskBar_SetThumbnailTooltip(std::int32_t h, std::string& tip) {
    require_live("TaskBar_SetThumbnailTooltip");
    if (PreWindows7()) return 0;
    std::int32_t r = 0;
    step([&] { r = taskbar().SetThumbnailTooltip(win::HWND{static_cast<std::uint32_t>(h)}, tip); });
    return r;
}

std::int32_t USProgressBar::TaskBar_ThumbBarAddButtons(std::int32_t h, std::int32_t buttons,
                                                       std::vector<std::int32_t>& icons) {
    require_live("TaskBar_ThumbBarAddButtons");
    if (PreWindows7()) return 0;
    std::int32_t r = 0;
    step([&] {
        // The numbers are turned into icon handles in the same order, so each icon keeps its
        // position in the list.
        std::vector<win::HICON> handles;
        for (std::int32_t i : icons) handles.push_back(win::HICON{static_cast<std::uint32_t>(i)});
        r = taskbar().ThumbBarAddButtons(win::HWND{static_cast<std::uint32_t>(h)}, buttons, handles);
    });
    return r;
}

// ---- properties ---------------------------------------------------------------------------

void USProgressBar::ApplyTheme() {
    if (theme_ >= 0 && theme_ <= 2) {
        color_ = palettes[theme_].color;
        fore1_ = palettes[theme_].fore1;
        fore2_ = palettes[theme_].fore2;
    }
    DrawProgressBar();
}

// A system colour is resolved here, once, so that LightenColor later works on real channel bytes.
// A later change of the system colours does not reach the bar until Color is set again.
void USProgressBar::Color(std::uint32_t v) { color_ = TranslateSysColor(v); DrawProgressBar(); }

com::Font& USProgressBar::font_object() const {
    com::Ref<com::Font> f = Font();
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USProgressBar.Font");
    return *f;
}

void USProgressBar::hWnd(std::int32_t v) { hwnd_value_ = v; notify("hWnd"); }

// Ignores its argument. It makes sure there is a memory surface of at least the control's size and
// points draw_dc_ at it, or at the control's own device context when no surface can be had, as
// with a width of 0 before one exists.
void USProgressBar::hDc(std::int32_t) {
    win::HDC dc = EnsureMemDC(to_int(ScaleWidth()), to_int(ScaleHeight()));
    if (dc) {
        draw_dc_ = dc;
        draws_to_mem_dc_ = true;
    } else {
        draw_dc_ = hDC();
    }
    hdc_value_ = static_cast<std::int32_t>(draw_dc_.id);
    notify("hDc");
}

// Setting the present value again returns early, with no notification and no redraw.
void USProgressBar::Min(std::int32_t v) {
    if (v == min_) return;
    min_ = v;
    notify("Min");
    DrawProgressBar();
}

// The percent stays as it is, so Value moves with the range: at 50 percent, raising Max from 100
// to 200 takes Value from 50 to 100. Min works the same way from the other end.
void USProgressBar::Max(std::int32_t v) {
    if (v == max_) return;
    max_ = v;
    notify("Max");
    DrawProgressBar();
}

// The resize step renews the drawing surface and paints again on it.
void USProgressBar::after_layout_change() {
    DrawProgressBar();
    UserControl_Resize();
}

std::int32_t USProgressBar::Value() const {
    // Worked out in doubles, because Max - Min can exceed 32 bits, for example from -2000000000 to
    // 2000000000.
    return clamp32(static_cast<double>(min_) + percent_ / 100.0 * (static_cast<double>(max_) - min_));
}

void USProgressBar::Value(std::int32_t v) {
    // The range and V − Min in 64 bits: a count of bytes of any size moves the bar.
    std::int64_t range = static_cast<std::int64_t>(max_) - min_;
    // An empty or reversed range counts as 1, which keeps the division below defined.
    if (range < 1) range = 1;
    // For 0 to 200, a value of 50 gives 5000 / 200 = 25 percent.
    double next = static_cast<double>((static_cast<std::int64_t>(v) - min_) * 100) / static_cast<double>(range);
    // Compared before rounding: 100 out of 300 gives 33.33, which differs from a stored 33, so the
    // same value set again still redraws. Only a value that falls on a whole percent is skipped.
    if (next == static_cast<double>(percent_)) return;
    percent_ = clamp32(next);
    mirror_on_taskbar();
    DrawProgressBar();
}

// ---- drawing ------------------------------------------------------------------------------

void USProgressBar::DrawProgressBar() {
    // Paints the whole bar afresh each time; nothing is kept from the previous picture, so the
    // order of the layers decides what stays visible.
    require_live("DrawProgressBar");
    step([&] {
        // Value sets no upper limit, so the cap is applied here. A negative percent passes and is
        // treated as an empty bar by CalcBarRect.
        if (percent_ > 100) percent_ = 100;
        client_ = win::RECT{0, 0, 0, 0};
        // Read again at every drawing, because CalcBarRect moves client_.left to 3. The white fill
        // below needs the full rectangle and therefore comes before CalcBarRect.
        win::GetClientRect(win::HWND{static_cast<std::uint32_t>(hwnd_value_)}, &client_);
        // DestroyMemDC clears draw_dc_ if it pointed at the freed surface.
        if (!draw_dc_) draw_dc_ = hDC();
        const int W = client_.right, H = client_.bottom;
        FillRectColor(client_, white, draw_dc_);
        if (theme_ == 2) {
            // Named variables, because DrawGradient takes its colours by reference and writes the
            // translated values back.
            std::uint32_t top = 0xFAEDDF, bottom = 0xFDF8F3;
            DrawGradient(top, bottom, 0, 0, W, H, false);
            DrawBorder(false);
        }
        CalcBarRect();
        step([&] { DrawFill(); });
        step([&] { DrawCaption(); });
        // After the caption, so the gaps cut through the text as well as the bar.
        if (scrolling_ == 0) DrawBlockGaps();
        // Themes 0 and 1 get their frame last, over the ends of the bar and the gaps. Theme 2 had
        // its frame drawn with the background.
        if (theme_ != 2) DrawBorder(true);
        // draws_to_mem_dc_ stays true once set, even if the surface is lost later, so the handle
        // is tested too. Without a surface the drawing went straight to the control and there is
        // nothing to copy.
        if (draws_to_mem_dc_ && mem_dc_) {
            int w = to_int(ScaleWidth()), h = to_int(ScaleHeight());
            // The control's surface keeps what is drawn on it and shows it at once.
            win::BitBlt(hDC(), 0, 0, w < 1 ? mem_w_ : w, h < 1 ? mem_h_ : h, mem_dc_, 0, 0, win::SRCCOPY);
        }
    });
}

// Turns the percent into the bar's rectangle. The bar starts at x 3, or at the bottom edge when
// vertical, and its length is cut to whole steps: 8 pixels for blocks (6 and a gap of 2),
// otherwise 2.
void USProgressBar::CalcBarRect() {
    block_width_ = scrolling_ == 0 ? 6 : 0;
    block_gap_ = 2;
    const int S = block_width_ + block_gap_;
    const int W = client_.right, H = client_.bottom;
    client_.left = 3;
    const int L = 3;
    bar_rect_ = win::RECT{3, 0, W, H};
    // Dividing by 98 lets the bar reach its full length at 98 percent; at 100 the fraction is
    // about 1.02 and the end lies a little past the edge.
    fill_fraction_ = percent_ / 98.0;
    if (fill_fraction_ < 0) fill_fraction_ = 0;
    if (orientation_ != 1) {
        int R = to_int(L + (W - L) * fill_fraction_);
        // With W = 203 and 50 percent, R is 3 + 200 * 0.5102 = 105. In blocks, 102 % 8 = 6 takes
        // it back to 99, twelve whole steps from the start.
        R -= (R - L) % S;
        if (R < L) R = L;
        bar_rect_.right = R;
    } else {
        // A vertical bar grows upwards, so its top edge comes from the part that is still empty.
        fill_fraction_ = 1 - fill_fraction_;
        int T = to_int(H * fill_fraction_);
        // T - H is negative, and so is its remainder in C++, so this moves T down. With H = 100
        // and 50 percent, T is 49, -51 % 8 = -3, and T becomes 52: six steps of 8 above the
        // bottom.
        T -= (T - H) % S;
        if (T > H) T = H;
        bar_rect_.top = T;
    }
}

// Paints the bar in one of three ways: marquee blocks for scrolling mode 2, a single gradient or
// fill for theme 2, or a rounded look for the other themes, with light edges around a solid
// middle.
void USProgressBar::DrawFill() {
    // At a Value of 0 or less no bar is painted, and no marquee either.
    if (Value() <= 0) return;
    const int W = client_.right, H = client_.bottom;
    const bool w8 = theme_ == 2, search = scrolling_ == 2;
    std::uint32_t light = LightenColor(color_, 150);
    if (orientation_ != 1) {
        // A very short bar gets a fixed end at 12 so that it can be seen. The new end is kept in
        // bar_rect_, where DrawMarquee and DrawBlockGaps use it too.
        if (bar_rect_.right < 15) bar_rect_.right = 12;
        const int R = bar_rect_.right;
        if (search) {
            DrawMarquee(true);
            return;
        }
        if (w8) {
            // At 100 percent the end lies past the edge (207 for W = 203), and 5 less brings it to
            // 202, just inside the frame. Elsewhere an end within two pixels of the edge is pulled
            // back by 2.
            const int X = percent_ == 100 ? R - 5 : (R + 2 > W ? R - 2 : R);
            DrawGradient(light, color_, 1, 1, X, to_int(ScaleHeight()), false);
            // The gradient starts at row 1 and runs past the bottom, so it covers parts of the
            // frame, which is drawn again here.
            DrawBorder(true);
        } else {
            const int X = R + 2 > W ? R - 2 : R;
            // A count of 4 paints five rows: 1 to 5 from light to full colour here, and H - 6 to H
            // - 2 back to light below, with the solid part between them.
            DrawGradient(light, color_, 1, 1, X, 4, false);
            FillRectColor(win::RECT{1, 5, X, H - 5}, color_, draw_dc_);
            std::uint32_t light2 = LightenColor(color_, 150);
            DrawGradient(color_, light2, 1, H - 6, X, 4, false);
        }
        return;
    }
    const int T = bar_rect_.top;
    if (search) {
        DrawMarquee(false);
        return;
    }
    if (w8) {
        FillRectColor(win::RECT{1, T - 1, W - 1, H - 1}, color_, draw_dc_);
    } else {
        // Five columns, 4 to 8, from light to full colour; the solid part follows at column 9 and
        // the mirrored gradient at W - 8.
        DrawGradient(light, color_, 4, T, 4, H, true);
        FillRectColor(win::RECT{9, T, W - 8, H}, color_, draw_dc_);
        std::uint32_t light2 = LightenColor(color_, 150);
        DrawGradient(color_, light2, W - 8, T, 4, H, true);
    }
}

// Draws three short blocks beyond the bar's end, each one stronger than the one before: the
// lightening falls from 220 to 180 to 140. They sit at a place set by the percent, so they move
// only when the percent does.
void USProgressBar::DrawMarquee(bool horizontal) {
    const int W = client_.right, H = client_.bottom;
    const bool w8 = theme_ == 2;
    for (int k = 0; k < 3; ++k) {
        std::uint32_t c1 = LightenColor(color_, 220 - 40 * k), c2 = LightenColor(color_, 200 - 40 * k);
        if (horizontal) {
            // Each block is 10 columns wide and the next starts 12 further on, which leaves a gap
            // of 2.
            const int x = bar_rect_.right + (block_gap_ + 10) * k;
            DrawGradient(c1, c2, x, 3, 9, w8 ? H - 3 : H - 2, true);
        } else {
            const int y = bar_rect_.top + 12 * k;
            // Here the lines run from the right side leftwards to column 2, since a vertical
            // gradient takes an x coordinate as its fifth argument.
            DrawGradient(c1, c2, w8 ? W - 4 : W - 2, y, 2, 9, false);
        }
        if (w8) DrawBorder(true);
    }
}

void USProgressBar::DrawCaption() {
    const bool search = scrolling_ == 2;
    std::string text = search ? search_text_ : std::to_string(percent_) + "%";
    if (!show_text_) return;
    // Selected before CalcCaptionRect, which measures the text with the font in the device
    // context.
    win::HGDIOBJ old = win::SelectObject(draw_dc_, font_object().handle());
    win::SetBkMode(draw_dc_, win::TRANSPARENT);
    // Above 50 percent the bar has passed the middle, where the caption stands, so the text
    // changes to the second colour. The search text keeps the first.
    win::SetTextColor(draw_dc_, TranslateSysColor(search || percent_ <= 50 ? fore1_ : fore2_));
    CalcCaptionRect(text);
    DrawTextAuto(draw_dc_, text, -1, caption_rect_, win::DT_SINGLELINE);
    win::SelectObject(draw_dc_, old);
}

// Centres the text. DT_CALCRECT only measures and draws nothing; the height comes from that call
// and the width from GetTextExtentPoint32. In a control 200 wide, a text of 31 starts at 84.5,
// rounded to 84, and ends at 115.
void USProgressBar::CalcCaptionRect(const std::string& text) {
    DrawTextAuto(draw_dc_, text, -1, caption_rect_, win::DT_CALCRECT);
    const int h = caption_rect_.bottom - caption_rect_.top;
    win::SIZE size{};
    win::GetTextExtentPoint32(draw_dc_, text, &size);
    const int tw = size.cx;
    caption_rect_.left = to_int((ScaleWidth() - tw) / 2.0);
    caption_rect_.right = to_int(tw + caption_rect_.left);
    caption_rect_.top = to_int(client_.bottom / 2.0 - h / 2.0);
    caption_rect_.bottom = caption_rect_.top + h;
}

void USProgressBar::DrawBlockGaps() {
    const int W = client_.right, H = client_.bottom, S = block_width_ + block_gap_;
    win::HBRUSH b = win::CreateSolidBrush(white);
    if (orientation_ != 1) {
        // The first gap follows the first block of 6: x is 9 and columns 10 and 11 turn white,
        // then the same again every 8 pixels.
        for (int x = 3 + block_width_; x <= bar_rect_.right; x += S) {
            win::RECT gap{x + 1, 0, x + 3, H};
            win::FillRect(draw_dc_, &gap, b);
        }
    } else {
        // Counted from the bottom edge upwards, because a vertical bar starts there: rows H - 2
        // and H - 1 first, then every 8 rows.
        for (int y = H; y >= bar_rect_.top + block_width_; y -= S) {
            win::RECT gap{3, y - 2, W, y};
            win::FillRect(draw_dc_, &gap, b);
        }
    }
    win::DeleteObject(b);
}

// `inner` asks for the shaded lines inside the frame, which ShowBorder can turn off. The outer
// frame is drawn in either case.
void USProgressBar::DrawBorder(bool inner) {
    const int W = client_.right, H = client_.bottom;
    win::HDC dc = draw_dc_;
    if (inner && show_border_) {
        DrawLine(2, 1, W - 2, 1, dc, 0xBEBEBE);
        DrawLine(2, H - 2, W - 2, H - 2, dc, 0xEFEFEF);
        DrawLine(1, 2, 1, H - 2, dc, 0xBEBEBE);
        DrawLine(2, 2, 2, H - 2, dc, 0xEFEFEF);
        DrawLine(2, 2, W - 2, 2, dc, 0xEFEFEF);
        DrawLine(W - 2, 2, W - 2, H - 2, dc, 0xEFEFEF);
    }
    if (theme_ == 2) {
        FrameRectColor(win::RECT{0, 0, W, H}, 0xDBC9BA, dc);
        return;
    }
    FrameRectColor(win::RECT{0, 0, W, H}, TranslateSysColor(0x686868), dc);
    // Anti-aliased corners; a negative coordinate counts from the far edge.
    static constexpr CornerPixel corners[] = {
        {0, 0, 0xFFFFFF},   {0, 1, 0xA6ABAC},   {0, 2, 0x7D7E7F},   {1, 0, 0xA7ABAC},   {1, 1, 0x777777},
        {2, 0, 0x7D7E7F},   {2, 2, 0xBEBEBE},   {0, -1, 0xFFFFFF},  {1, -1, 0xA6ABAC},  {2, -1, 0x7D7E7F},
        {0, -3, 0x7D7E7F},  {0, -2, 0xA7ABAC},  {1, -2, 0x777777},  {-1, 0, 0xFFFFFF},  {-1, 1, 0xBEBEBE},
        {-1, 2, 0x7D7E7F},  {-2, 2, 0xBEBEBE},  {-2, 1, 0x686868},  {-1, -1, 0xFFFFFF}, {-1, -2, 0xBEBEBE},
        {-1, -3, 0x7D7E7F}, {-2, -2, 0x777777}, {-2, -1, 0xBEBEBE}, {-3, -1, 0x7D7E7F},
    };
    // A coordinate of -1 becomes W - 1 or H - 1, the last column or row, so one table serves every
    // size.
    for (const CornerPixel& p : corners)
        win::SetPixelV(dc, p.x < 0 ? W + p.x : p.x, p.y < 0 ? H + p.y : p.y, TranslateSysColor(p.c));
}

// Cuts three pixels from each corner of the window: two in the outermost row and one in the row
// next to it, so the parent shows through there.
void USProgressBar::SetRoundRegion(const win::RECT& r) {
    if (!show_border_) return;
    const int W = r.right, H = r.bottom;
    win::HRGN rgn = win::CreateRectRgn(0, 0, W, H);
    const win::RECT cuts[] = {{0, 0, 2, 1},         {0, H - 1, 2, H},         {W - 2, 0, W, 1},
                              {W - 2, H - 1, W, H}, {0, 1, 1, 2},             {0, H - 2, 1, H - 1},
                              {W - 1, 1, W, 2},     {W - 1, H - 2, W, H - 1}};
    for (const win::RECT& c : cuts) {
        win::HRGN cut = win::CreateRectRgnIndirect(&c);
        win::CombineRgn(rgn, rgn, cut, win::RGN_DIFF);
        win::DeleteObject(cut);
    }
    // Once SetWindowRgn succeeds, Windows owns the region and it must not be deleted; only a
    // failed call leaves it to be freed here.
    if (!win::SetWindowRgn(vb::Control::hWnd(), rgn, win::TRUE)) win::DeleteObject(rgn);
}

// Paints N + 1 lines blending from c1 to c2. The meaning of `a` and `b` depends on the direction:
// when `horizontal`, `a` is the number of steps and `b` the lower end of each upright line;
// otherwise `a` is the right end of each level line and `b` the number of steps. Both colours are
// written back with system colours resolved.
void USProgressBar::DrawGradient(std::uint32_t& c1, std::uint32_t& c2, int x, int y, int a, int b, bool horizontal) {
    c1 = TranslateSysColor(c1);
    c2 = TranslateSysColor(c2);
    const int N = horizontal ? a : b;
    auto red = [](std::uint32_t c) { return static_cast<float>(c & 255); };
    auto green = [](std::uint32_t c) { return static_cast<float>((c >> 8) & 255); };
    auto blue = [](std::uint32_t c) { return static_cast<float>((c & 0xFF0000) / 65536); };
    // No count: the steps cannot be formed, and one line in the first colour results.
    float sr = 0, sg = 0, sb = 0;
    if (N != 0) {
        sr = (red(c2) - red(c1)) / static_cast<float>(N);
        sg = (green(c2) - green(c1)) / static_cast<float>(N);
        sb = (blue(c2) - blue(c1)) / static_cast<float>(N);
    }
    // A negative count draws nothing; zero draws a single line.
    const int last = N < 0 ? -1 : N;
    for (int i = 0; i <= last; ++i) {
        auto ch = [&](float base, float stepv) {
            return static_cast<std::uint32_t>(std::clamp(to_int(base + stepv * static_cast<float>(i)), 0, 255));
        };
        std::uint32_t c = ch(red(c1), sr) + ch(green(c1), sg) * 256 + ch(blue(c1), sb) * 65536;
        if (horizontal) DrawLine(x + i, y, x + i, b, draw_dc_, c);
        else DrawLine(x, y + i, a, y + i, draw_dc_, c);
    }
}

// ---- the memory surface -------------------------------------------------------------------

win::HDC USProgressBar::EnsureMemDC(int width, int height) {
    if (mem_dc_) {
        // The surface grows but does not shrink; a smaller control uses its top left part. One
        // dimension too small is enough to replace it, and the new one has exactly the size asked
        // for.
        if (width > mem_w_ || height > mem_h_) CreateMemDC(width, height);
    } else if (width >= 1 && height >= 1) {
        CreateMemDC(width, height);
    }
    return mem_dc_;
}

void USProgressBar::CreateMemDC(int width, int height) {
    // The old surface goes first, so a failure below leaves no surface at all and hDc falls back
    // to the control's own device context.
    DestroyMemDC();
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    if (!dc) return;
    void* bits = nullptr;
    win::HBITMAP bmp;
    step([&] { bmp = vb::make_dib(width, height, &bits); });
    if (!bmp) {
        win::DeleteDC(dc);
        return;
    }
    mem_dc_ = dc;
    mem_bitmap_ = bmp;
    // The bitmap that came with the device context is kept, because it has to be selected again
    // before ours can be deleted.
    mem_old_ = win::SelectObject(dc, bmp);
    mem_w_ = width;
    mem_h_ = height;
}

// Frees the surface in the order GDI needs: the old bitmap back in, then our bitmap, then the
// device context. It can be called without a surface and more than once.
void USProgressBar::DestroyMemDC() {
    if (mem_dc_ && mem_old_) win::SelectObject(mem_dc_, mem_old_);
    if (mem_bitmap_) win::DeleteObject(mem_bitmap_);
    if (mem_dc_) win::DeleteDC(mem_dc_);
    // Has to run before mem_dc_ is cleared, or the comparison could not tell that draw_dc_ points
    // at the freed surface.
    if (draw_dc_ == mem_dc_) draw_dc_ = win::HDC{};
    mem_dc_ = win::HDC{};
    mem_bitmap_ = win::HBITMAP{};
    mem_old_ = win::HGDIOBJ{};
    mem_w_ = mem_h_ = 0;
}

// ---- dispatch -----------------------------------------------------------------------------

const com::DispatchTable* USProgressBar::dispatch_table() const {
    // Built once for all bars. The task-bar methods and DrawProgressBar are bound by hand, the
    // font parts and handles as accessors, and the remaining properties come from the property
    // table.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USProgressBar;
        T t("USProgressBar");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.method("TaskBar_SetProgressState", 0x60030015, pb([](P& p, com::Args& a) -> vb::Variant {
            return p.TaskBar_SetProgressState(com::arg(a, 0).to_int32(), static_cast<ENUM_TASKBAR>(com::arg(a, 1).to_int32()));
        }));
        t.method("TaskBar_SetProgressValue", 0x60030016, pb([](P& p, com::Args& a) -> vb::Variant {
            return p.TaskBar_SetProgressValue(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32());
        }));
        t.method("TaskBar_SetOverlayIcon", 0x60030017, pb([](P& p, com::Args& a) -> vb::Variant {
            // The method takes its text by reference, so the argument is copied into a local
            // string first; the caller's own argument is not changed.
            std::string d = com::arg(a, 2).to_string();
            return p.TaskBar_SetOverlayIcon(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32(), d);
        }));
        t.method("TaskBar_SetThumbnailClip", 0x60030018, pb([](P& p, com::Args& a) -> vb::Variant {
            return p.TaskBar_SetThumbnailClip(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32(), com::arg(a, 2).to_int32(),
                                              com::arg(a, 3).to_int32(), com::arg(a, 4).to_int32());
        }));
        t.method("TaskBar_SetThumbnailTooltip", 0x60030019, pb([](P& p, com::Args& a) -> vb::Variant {
            std::string tip = com::arg(a, 1).to_string();
            return p.TaskBar_SetThumbnailTooltip(com::arg(a, 0).to_int32(), tip);
        }));
        t.method("TaskBar_ThumbBarAddButtons", 0x6003001a, pb([](P& p, com::Args& a) -> vb::Variant {
            std::vector<std::int32_t> icons;
            return p.TaskBar_ThumbBarAddButtons(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32(), icons);
        }));
        t.method("DrawProgressBar", 0x6003001d, pb([](P& p, com::Args&) -> vb::Variant { p.DrawProgressBar(); return {}; }));
        com::publish_accessor<P>(t, "FontBold", 0x6803000e, &P::FontBold, &P::FontBold);
        com::publish_accessor<P>(t, "FontItalic", 0x6803000d, &P::FontItalic, &P::FontItalic);
        com::publish_accessor<P>(t, "FontSize", 0x6803000c, &P::FontSize, &P::FontSize);
        com::publish_accessor<P>(t, "FontStrikeThru", 0x6803000b, &P::FontStrikeThru, &P::FontStrikeThru);
        com::publish_accessor<P>(t, "FontUnderline", 0x6803000a, &P::FontUnderline, &P::FontUnderline);
        com::publish_accessor<P>(t, "hWnd", 0x68030009, &P::hWnd, &P::hWnd);
        com::publish_accessor<P>(t, "hDc", 0x68030008, &P::hDc, &P::hDc);
        // Takes names and ids from the same rows that load and save use, so a property added there
        // is published without a second entry here.
        properties().publish(t);
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
