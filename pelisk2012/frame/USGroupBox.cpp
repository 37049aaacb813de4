/*
 * Draws a container box into its own window surface and keeps the properties that shape it. The
 * property table is the hub: the setters, the stored form and the late-bound interface go through
 * it, and for most properties it then sends a change notice and calls redraw(). That leads to
 * PaintGroupBox, which clears the surface, draws one of two looks picked by appearance_, lays the
 * caption and the picture over it and refreshes the screen. gradient1_ has a twin in the surface's
 * back colour, so code that writes the field directly must set BackColor as well.
 */
#include "pelisk2012/frame/USGroupBox.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/container_font_row.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text_flags.h"

namespace pelisk {

namespace {

// Colours keep red in the lowest byte: AC is red, A8 green and 99 blue. This one is used as it
// stands, without TranslateColor.
constexpr std::uint32_t disabled_text = 0x99A8AC;  // #ACA899

struct Preset {
    std::uint32_t fore, g1, g2, border, h1, h2;
};
// The row number is the theme value, so the order is fixed, and a new row also needs the bound in
// ApplyTheme raised.
constexpr Preset presets[] = {
    {0xB75F31, 0xFCEDE1, 0xFFFFFF, 0xE2A981, 0xFFEADA, 0xFFD7B8},  // Office Blue
    {0x917069, 0xF5EFEC, 0xE7DCD6, 0xBEBEBE, 0xF5EFEC, 0xDDD4D0},  // Office Silver
    {0x9C321F, 0xFEF9F4, 0xF1F0EC, 0xDBC9BA, 0xFEF9F4, 0xF1F0EC},  // Windows 8
};

// Ties go to the even number: 12.5 gives 12 and 13.5 gives 14, while 13.9 gives 14 where a plain
// cast would give 13.
int to_int(float v) { return static_cast<int>(vb::round_half_even(v)); }

// A one-pixel line, its end point left out.
void line(win::HDC dc, int x1, int y1, int x2, int y2, win::COLORREF c) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
    // GDI objects must not be deleted while selected, so the old pen is kept and put back before
    // DeleteObject.
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// The null brush leaves the inside untouched, so what is already drawn there stays. The right and
// bottom edges are exclusive: r = 200 puts the line in column 199.
void round_outline(win::HDC dc, int l, int t, int r, int b, win::COLORREF c) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, c);
    win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
    win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
    win::RoundRect(dc, l, t, r, b, 5, 5);
    win::SelectObject(dc, old_brush);
    win::SelectObject(dc, old_pen);
    win::DeleteObject(pen);
}

}  // namespace

USGroupBox::USGroupBox() = default;
USGroupBox::~USGroupBox() = default;

void USGroupBox::register_class() {
    vb::register_control("USGroupBox", [] { return com::Ref<vb::Control>(com::make_ref<USGroupBox>()); });
}

// ---- life cycle ---------------------------------------------------------------------------

void USGroupBox::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    ControlContainer(true);
    CanGetFocus(false);
    picture_ = vb::make_ref<c32bppDIB>();
    round_border_ = false;
    header_vertical_ = body_vertical_ = true;
    caption_distance_ = 8;
    picture_opacity_ = 75;
    alignment_ = 0;
    appearance_ = 1;
    const Preset& blue = presets[0];
    fore_color_ = blue.fore;
    gradient1_ = blue.g1;
    gradient2_ = blue.g2;
    border_color_ = blue.border;
    header1_ = blue.h1;
    header2_ = blue.h2;
    header_height_ = 21;
    // The direct assignment to gradient1_ did not reach the surface, so its clear colour is set by
    // hand.
    vb::UserControl::BackColor(gradient1_);
    Theme(ENUM_THEME::Windows_8);
}

void USGroupBox::UserControl_InitProperties() { properties().init(*this, com::each_step); }

// Built on first use and shared by every box. The class's setters call into this table, so its
// accessors must reach the base class by a qualified call: a plain Enabled(v) would come back here
// through the override and never end.
const com::PropertyTable<USGroupBox>& USGroupBox::properties() {
    static const com::PropertyTable<USGroupBox> table = [] {
        using P = USGroupBox;
        namespace after = com::after;
        constexpr std::uint32_t redraw = after::own;
        // Properties declared with this mask both send a notice and redraw.
        constexpr std::uint32_t shown = after::changed | redraw;
        com::PropertyTable<P> t;
        // Notified under the stored key ("DibPicture").
        t.on(after::changed, [](P& p, const auto& r) { p.notify(r.key.c_str()); })
            .on(redraw, [](P& p, const auto&) { p.redraw(); });
        // In the interface's order.
        t.member(&P::theme_, "Theme", 0x68030015, 2).and_then([](P& p) { p.ApplyTheme(); });
        t.member(&P::alignment_, "Alignment", 0x68030014, 0, shown);
        // A late-bound set goes through Appearance(), which may replace GradientColor1, so a
        // caller that wants its own colour sets it afterwards.
        t.member(&P::appearance_, "Appearance", 0x68030013, 1).let_by(&P::Appearance);
        t.member(&P::round_border_, "RoundBorder", 0x68030012, false, shown);
        t.member(&P::border_color_, "BorderColor", 0x68030011, 0xE2A981u, shown);
        // Id 0 marks the default member in COM. The default text is the control's own name, which
        // only the container knows, so it is asked for at run time.
        t.member(&P::caption_, "Caption", 0, std::string(), shown).default_from([](const P& p) {
            return vb::Variant(p.Ambient().DisplayName);
        });
        t.member(&P::caption_distance_, "CaptionDistance", 0x68030010, 8, shown);
        t.member(&P::header_vertical_, "HeaderVerticalGradient", 0x6803000F, true, shown);
        t.member(&P::body_vertical_, "BodyVerticalGradient", 0x6803000E, true, shown);
        // A disabled container takes no input, nor do the controls on it.
        t.accessor<bool>(
            "Enabled", 0x6803000D, [](const P& p) { return p.Enabled(); },
            [](P& p, bool v) { p.vb::UserControl::Enabled(v); }, true, shown);
        container_font_row(t, 0x6803000C, shown);
        t.member(&P::fore_color_, "ForeColor", 0x6803000B, 0xB75F31u, shown);
        // Also the surface's colour: what a clear fills with.
        t.member(&P::gradient1_, "GradientColor1", 0x6803000A, 0xFCEDE1u, shown).and_then([](P& p) {
            p.vb::UserControl::BackColor(p.gradient1_);
        });
        t.member(&P::gradient2_, "GradientColor2", 0x68030009, 0xFFFFFFu, shown);
        t.member(&P::header1_, "GradientHeader1", 0x68030008, 0xFFEADAu, shown);
        t.member(&P::header2_, "GradientHeader2", 0x68030007, 0xFFD7B8u, shown);
        t.member(&P::header_height_, "HeaderHeight", 0x68030005, 21, shown);
        // A stored picture is loaded as a late-bound one is.
        t.accessor<vb::ByteArray>(
             "Picture32Dib", 0x68030003, [](const P& p) { return p.Picture32Dib(); },
             [](P& p, vb::ByteArray v) { p.Picture32Dib(std::move(v)); }, vb::ByteArray{}, after::nothing)
            .stored_as("DibPicture");
        t.member(&P::picture_left_, "PictureLeft", 0x68030002, 0, shown);
        // Stored as set, unclamped; its setter clamps.
        t.member(&P::picture_opacity_, "PictureOpacityLevel", 0x68030001, 75, shown).let_by(&P::PictureOpacityLevel);
        t.member(&P::picture_top_, "PictureTop", 0x68030000, 0, shown);
        // A new box has the rest from its construction (the Windows 8 look).
        t.init_order({"Font", "Caption"});
        // The colours come after Theme, so a stored colour, or the Office Blue default where its
        // key is absent, has the last word over the theme.
        t.read_order({"Font", "PictureLeft", "PictureTop", "DibPicture", "Theme", "HeaderVerticalGradient",
                      "BodyVerticalGradient", "RoundBorder", "CaptionDistance", "Alignment", "Appearance",
                      "BorderColor", "GradientColor1", "GradientColor2", "GradientHeader1", "GradientHeader2",
                      "HeaderHeight", "ForeColor", "Enabled", "PictureOpacityLevel", "Caption"});
        // This is the key order in a saved form; changing it changes the bytes of saved files. It
        // differs from the read order, for instance in that Font comes near the end.
        t.write_order({"DibPicture", "Theme", "HeaderVerticalGradient", "BodyVerticalGradient", "RoundBorder",
                       "PictureOpacityLevel", "PictureLeft", "PictureTop", "CaptionDistance", "Alignment",
                       "Appearance", "BorderColor", "GradientColor1", "GradientColor2", "GradientHeader1",
                       "GradientHeader2", "HeaderHeight", "ForeColor", "Enabled", "Font", "Caption"});
        return t;
    }();
    return table;
}

void USGroupBox::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Set here and not in UserControl_InitProperties, so a box that was only initialised keeps
    // false.
    user_mode_ = Ambient().UserMode;
    properties().read(*this, bag, [](const std::string&) {}, com::each_step);
    // The surface must match the colour just read, or the next clear would fill with the old one.
    vb::UserControl::BackColor(gradient1_);
}

// Values equal to the table's defaults are left out. Those defaults are Office Blue, so an
// untouched new box still writes its six Windows 8 colours.
void USGroupBox::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, [](const std::string&) {}, com::each_step);
}

void USGroupBox::UserControl_Resize() { redraw(); }

void USGroupBox::UserControl_Show() {
    redraw();
    // The Frame look gets its rounded window shape here, when running; the GroupBox look sets its
    // own on each paint.
    if (user_mode_ && round_border_) step([&] { SetRoundRegion(5, 5); });
}

void USGroupBox::UserControl_Terminate() { picture_ = nullptr; }

// ---- properties ---------------------------------------------------------------------------

void USGroupBox::ApplyTheme() {
    if (theme_ < 0 || theme_ > 2) return;
    const Preset& p = presets[theme_];
    ForeColor(p.fore);
    GradientColor1(p.g1);
    GradientColor2(p.g2);
    BorderColor(p.border);
    GradientHeader1(p.h1);
    GradientHeader2(p.h2);
}

void USGroupBox::Appearance(ENUM_FRAME_APPEARANCE v) {
    appearance_ = static_cast<std::int32_t>(v);
    // The container's colour makes the inside of the outline blend with what surrounds the box.
    if (appearance_ == 0) gradient1_ = Ambient().BackColor;
    else if (appearance_ == 1) gradient1_ = 0xFFFFFF;
    // gradient1_ was written past its setter, so the surface is updated here, before redraw()
    // clears with it.
    if (appearance_ == 0 || appearance_ == 1) vb::UserControl::BackColor(gradient1_);
    notify("Appearance");
    notify("GradientColor1");
    redraw();
}

vb::ByteArray USGroupBox::Picture32Dib() const {
    vb::ByteArray bytes;
    step([&] {
        // Leaving early returns an empty array, which is how a box without a loaded picture reads.
        if (!picture_ || picture_->ImageType() == ENUM_IMAGE_FORMAT::Image_Checker_Board) return;
        picture_->GetOrginalFormat(bytes);
    });
    return bytes;
}

void USGroupBox::Picture32Dib(vb::ByteArray v) {
    step([&] {
        if (picture_) LoadPicture_Stream(*picture_, v, 32, 32, 0, 0, true, 32);
    });
    // Notice and redraw follow even when the bytes loaded nothing.
    notify("DibPicture");
    redraw();
}

void USGroupBox::ClearPicture32Dib() {
    require_live("ClearPicture32Dib");
    // An empty array loads nothing and keeps the picture; DestroyDIB below is what removes it.
    // Listeners get the DibPicture notice from both parts.
    step([&] { Picture32Dib(vb::ByteArray{}); });
    step([&] {
        if (picture_) picture_->DestroyDIB();
    });
    notify("DibPicture");
    redraw();
}

// ---- drawing ------------------------------------------------------------------------------

void USGroupBox::redraw() { step([&] { PaintGroupBox(); }); }

// The order matters, as each layer covers the one before: clear, lines and gradients, caption,
// border of the Frame look, picture.
void USGroupBox::PaintGroupBox() {
    // Without a window or a device context nothing is drawn and caption_rect_ keeps its last
    // value.
    if (!hWnd()) return;
    win::HDC dc = hDC();
    if (!dc) return;
    win::RECT client{};
    win::GetClientRect(hWnd(), &client);
    const int SW = client.right, SH = client.bottom;
    // Fills with gradient1_, which stays visible in the rows the gradients skip.
    step([&] { Cls(); });
    const bool has_caption = !caption_.empty();
    int TW = 0, TH = 0, letter_h = 0;
    step([&] {
        TW = to_int(TextWidth(caption_));
        TH = to_int(TextHeight(caption_));
        // Measured on a fixed letter, so the outline's height does not depend on the caption's
        // wording.
        letter_h = to_int(TextHeight("H"));
    });
    win::HGDIOBJ old_font{};
    if (Font()) old_font = win::SelectObject(dc, Font()->handle());
    win::SetBkMode(dc, win::TRANSPARENT);
    auto caption_colour = [&] {
        return Enabled() ? static_cast<win::COLORREF>(TranslateColor(fore_color_)) : disabled_text;
    };
    auto draw_caption = [&] {
        win::RECT r = caption_rect_;
        DrawTextAuto(dc, caption_, -1, r, win::DT_CENTER | win::DT_VCENTER);
    };
    if (appearance_ == 0) {
        // The outline's top runs through the middle of the text: a letter height of 13 gives row
        // 6.
        const int T = has_caption ? letter_h / 2 : 0;
        step([&] { round_outline(dc, 0, T, SW, SH, static_cast<win::COLORREF>(TranslateColor(border_color_))); });
        win::SetTextColor(dc, caption_colour());
        switch (alignment_) {
        // The box is 6 wider than the text, which DT_CENTER turns into a gap of 3 on each side: a
        // text width of 40 gives 6 to 52. Right alignment mirrors it, 148 to 194 in a width of
        // 200.
        case 0: caption_rect_ = {6, 0, TW + 12, TH}; break;
        case 1: {
            const int L = (SW - TW) / 2;
            caption_rect_ = {L, 0, SW - L, TH};
            break;
        }
        case 2: caption_rect_ = {SW - TW - 12, 0, SW - 6, TH}; break;
        // An unknown alignment keeps the rectangle of the last paint.
        default: break;
        }
        if (has_caption) {
            step([&] {
                // The fill takes the outline away behind the text.
                win::HBRUSH b = win::CreateSolidBrush(static_cast<win::COLORREF>(TranslateColor(gradient1_)));
                win::FillRect(dc, &caption_rect_, b);
                win::DeleteObject(b);
            });
            step(draw_caption);
        }
        // Set again on each paint, so the shape follows the window's size.
        step([&] { SetRoundRegion(5, 5); });
    } else {
        const std::uint32_t border = border_color_;
        // A stored header taller than the window (a damaged form file) draws what the window
        // shows of it: what lies below the window's edge is left out, not drawn unseen.
        auto below = [&](int gap) { return static_cast<int>(std::min<long long>(header_height_ + 1LL * gap, SH)); };
        // With a header height of 21 the separator is row 22. The sum is made in 64 bits, so a
        // height of 2147483647 plus 1 is cut to the window's height and does not wrap.
        step([&] { DrawLine(0, below(1), SW - 1, below(1), border); });
        win::SetTextColor(dc, caption_colour());
        step([&] { DrawGradient(dc, header1_, header2_, 0, 0, SW, header_height_, header_vertical_); });
        // The steps are spread over the full height SH, not over what is left below the header.
        // With SH = 120 the body starts at 23, so row 119 is step 96 of 120 and the second colour
        // is not quite reached.
        step([&] { DrawGradient(dc, gradient1_, gradient2_, 0, below(2), SW, SH, body_vertical_); });
        const int D = caption_distance_;
        switch (alignment_) {
        // With a distance of 8 and a text width of 40 this is 8 to 56; the centred text starts
        // near 12.
        case 0: caption_rect_ = {D, 5, TW + 2 * D, TH + 5}; break;
        case 1: {
            const int L = (SW - TW) / 2;
            caption_rect_ = {L, 5, SW - L, TH + 5};
            break;
        }
        case 2: caption_rect_ = {SW - TW - 2 * D, 5, SW - D, TH + 5}; break;
        default: break;
        }
        if (has_caption) step(draw_caption);
        // Drawn after the gradients, which run over the edge pixels. Since lines leave out their
        // end point, the top stops at column SW - 2 and the right-hand line supplies that corner.
        if (!round_border_) {
            step([&] { DrawLine(0, 0, SW - 1, 0, border); });
            step([&] { DrawLine(0, 0, 0, SH - 1, border); });
            step([&] { DrawLine(0, SH - 1, SW, SH - 1, border); });
            step([&] { DrawLine(SW - 1, 0, SW - 1, SH, border); });
        } else {
            // Only the rounded border turns grey when disabled; the square one keeps its colour.
            win::COLORREF c = Enabled() ? static_cast<win::COLORREF>(TranslateColor(border)) : disabled_text;
            step([&] { round_outline(dc, 0, 0, SW, SH, c); });
        }
    }
    // The font is taken out of the device context before the picture is drawn; old_font is null if
    // none was selected.
    if (old_font) win::SelectObject(dc, old_font);
    step([&] { DrawPicture32(); });
    vb::UserControl::Refresh();
}

void USGroupBox::DrawGradient(win::HDC dc, std::uint32_t c1, std::uint32_t c2, int x, int y, int w, int h,
                              bool vertical) {
    // The colours as stored: a system colour is split as it is, not translated.
    auto split = [](std::uint32_t c, int& r, int& g, int& b) {
        // 0xFFD7B8 splits into red 184, green 215 and blue 255. The top byte is dropped, so the
        // system colour 0x80000005 becomes red 5, green 0, blue 0.
        r = static_cast<int>(c & 255);
        g = static_cast<int>((c / 256) & 255);
        b = static_cast<int>((c & 0xFF0000) / 65536);
    };
    int r1, g1, b1, r2, g2, b2;
    split(c1, r1, g1, b1);
    split(c2, r2, g2, b2);
    const int n = vertical ? h : w;
    // A zero height or width has no step: that gradient draws nothing.
    if (n == 0) return;
    // The step is signed: red from 218 to 184 over 21 rows is about -1.62, so row 10 gets 201.8,
    // rounded to 202.
    const float sr = static_cast<float>(r2 - r1) / static_cast<float>(n);
    const float sg = static_cast<float>(g2 - g1) / static_cast<float>(n);
    const float sb = static_cast<float>(b2 - b1) / static_cast<float>(n);
    auto channel = [](int c, float s, int i) { return static_cast<int>(vb::round_half_even(c + static_cast<double>(s) * i)); };
    // The steps keep the whole extent; only the lines the window can show are drawn (a
    // stored size may be far larger than any window).
    win::RECT client{};
    win::GetClientRect(hWnd(), &client);
    const long long reach = vertical ? static_cast<long long>(client.bottom) - y : static_cast<long long>(client.right) - x;
    // Never beyond n - 1 nor the window's edge; a negative extent or a start outside the window
    // gives 0 and the loop does not run.
    const int last = static_cast<int>(std::max<long long>(0, std::min<long long>(n - 1LL, reach)));
    const int w_end = std::min(w, static_cast<int>(client.right)), h_end = std::min(h, static_cast<int>(client.bottom));
    // Starts at 1, so the first row or column of the band keeps what was there. With i below n
    // each channel stays between its two end values, so the packed bytes cannot spill into each
    // other.
    for (int i = 1; i <= last; ++i) {
        auto colour = static_cast<win::COLORREF>(channel(r1, sr, i) | channel(g1, sg, i) << 8 | channel(b1, sb, i) << 16);
        // The lines end at the coordinate w (or h), not at x + w, as the frame was drawn.
        if (vertical) line(dc, x, y + i, w_end, y + i, colour);
        else line(dc, x + i, y, x + i, h_end, colour);
    }
}

void USGroupBox::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t ole_colour) {
    // Unlike DrawGradient, this translates system colours.
    line(hDC(), x1, y1, x2, y2, static_cast<win::COLORREF>(TranslateColor(ole_colour)));
}

void USGroupBox::DrawPicture32() {
    if (!picture_) return;
    // The position counts from the window's corner, not from the header or body: 50 and 60 put the
    // picture's first pixel there.
    picture_->Render(hDC(), picture_left_, picture_top_, 0, 0, 0, 0, 0, 0, picture_opacity_, true, true, nullptr,
                     ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
}

void USGroupBox::SetRoundRegion(int corner_w, int corner_h) {
    win::RECT client{};
    win::GetClientRect(hWnd(), &client);
    // The region leaves out its right and bottom edge, hence the 1 added. The corner size matches
    // the one in round_outline, so the cut follows the drawn curve; change both together.
    win::HRGN rgn = win::CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, corner_w, corner_h);
    // The window owns the region from here on.
    win::SetWindowRgn(hWnd(), rgn, win::TRUE);
}

// ---- late binding ---------------------------------------------------------------------------

const com::DispatchTable* USGroupBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = USGroupBox;
        using com::Args;
        using vb::Variant;
        com::DispatchTable t("USGroupBox", com::Guid::of("{775F8197-D92C-4020-837B-CC12D31F9619}"),
                             com::Guid::of("{5A089756-E187-449F-BC24-6DC8E3DFBD5C}"),
                             com::Guid::of("{DF9F3FE2-91EF-42B6-9FE1-D456180F40E9}"));
        t.get("hDc", 0x68030006, com::DispatchTable::bind<T>([](T& g, Args&) -> Variant {
                  return static_cast<std::int32_t>(g.hDc().id);
              }));
        t.get("hWnd", 0x68030004, com::DispatchTable::bind<T>([](T& g, Args&) -> Variant {
                  return static_cast<std::int32_t>(g.hWnd().id);
              }));
        t.method("ClearPicture32Dib", 0x6003001C, com::DispatchTable::bind<T>([](T& g, Args&) -> Variant {
                     g.ClearPicture32Dib();
                     return {};
                 }));
        // Adds the stored properties with the ids given in properties(), so a new property is
        // declared there and not here. Callers may bind by id, so existing ids must stay.
        properties().publish(t);
        t.method("Refresh", 0x6003001D, com::DispatchTable::bind<T>([](T& g, Args&) -> Variant {
                     g.Refresh();
                     return {};
                 }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
