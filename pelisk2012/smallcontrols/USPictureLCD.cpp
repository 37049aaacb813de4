/*
 * Draws a caption panel: a vertical three-colour gradient, a title, a description, a line near the
 * bottom edge and one of two pictures. UserControl_Initialize creates the labels, image controls
 * and line, and has to run before the rest, because the other methods use those pointers as they
 * are. The table from properties() drives starting values, loading, saving and publishing; its
 * flags lead from a changed value to a repaint, a picture switch or a new theme. Some values live
 * in panel fields, others in the child controls themselves. Resizing sizes the memory canvas
 * first, then paints the gradient into it, copies it to the panel and places the active picture.
 */
#include "pelisk2012/smallcontrols/USPictureLCD.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecontrols/icon_size_args.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"

namespace pelisk {

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t default_gradient1 = 0xF9F9F9;
constexpr std::uint32_t default_gradient2 = 0xFFFFFF;
constexpr std::uint32_t default_title_colour = 0x3B3B3B;
constexpr std::uint32_t default_description_colour = 0xB75F31;
// Pixel positions of the labels. UserControl_Initialize places the labels with them and
// properties() uses them as stored defaults, so both stay in step as long as they share these
// constants.
constexpr float title_left0 = 72, title_top0 = 9, description_left0 = 96, description_top0 = 25;
// Height of a new panel, and what the layout counts with while the panel has none.
constexpr float new_height_twips = 855;
// Side of the square image controls in pixels. It is set once, at creation; ShowActivePicture
// later passes Move a left and a top only.
constexpr int picture_size = 49;

struct Preset {
    std::uint32_t title, description, gradient1, gradient2;
};
// The row number is the Theme value, and ApplyTheme accepts 0 to 2, so a new row needs that check
// widened as well. The last row repeats the four default colours above, which matches the default
// Theme of 2; change them together. Red sits in the low byte: 0xB75F31 is red 0x31, green 0x5F,
// blue 0xB7.
constexpr Preset presets[] = {
    {0xB75F31, 0xB75F31, 0xFDEEE3, 0xF7DECA},  // Office Blue
    {0x000000, 0x917069, 0xF8F4F1, 0xE7DCD6},  // Office Silver
    {0x3B3B3B, 0xB75F31, 0xF9F9F9, 0xFFFFFF},  // Windows 8
};

// Halves go to the even neighbour, as in Visual Basic: 2.5 gives 2 and 3.5 gives 4. Sizes,
// positions and colour parts all pass through here, so swapping the rounding would shift pixels
// and shades.
std::int32_t round_even(double v) { return static_cast<std::int32_t>(vb::round_half_even(v)); }

template <class T>
T ClampToRange(T v, T lo, T hi) {
    // The upper bound is tested first, so if lo were above hi, a value over hi would give hi.
    return v > hi ? hi : v < lo ? lo : v;
}

struct Rgb {
    std::int32_t r, g, b;
};
Rgb ColorToRGB(std::uint32_t c) {
    // Plain numbers: a system colour (high bit set) is split as it stands.
    const auto v = static_cast<std::int32_t>(c);
    // The divisions work on a signed number and cut towards zero, which differs from a shift once
    // the high bit is set: 0x8000000F splits into 15, 1, 1, where shifts would give 15, 0, 0.
    return {v & 0xFF, (v / 256) & 0xFF, (v / 65536) & 0xFF};
}
// Reverses ColorToRGB for plain colours. Each part has to be within 0 to 255, or it spills into
// the next byte: 49, 95, 183 gives back 0xB75F31.
std::uint32_t RGBToColor(Rgb c) { return static_cast<std::uint32_t>(c.r + c.g * 256 + c.b * 65536); }

void DrawGradientLine(win::HDC dc, int right, int y, std::uint32_t colour) {
    // With the high bit set, the low byte is a system colour index, which Windows turns into a
    // real colour before a pen can use it.
    const std::uint32_t rgb = (colour & 0x80000000u) ? win::GetSysColor(static_cast<int>(colour & 0xFF)) : colour;
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, rgb);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, 0, y, nullptr);
    // LineTo leaves out the end point, so the pixels 0 to right - 1 are drawn; with right at 0
    // nothing would appear.
    win::LineTo(dc, right, y);
    // The old pen goes back in before the delete, since a pen must not be deleted while it is
    // selected into a device context.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

}  // namespace

// The canvas exists from construction on, but it gets its size in UserControl_Resize.
USPictureLCD::USPictureLCD() : canvas_(std::make_unique<pcMemDC>()) {}
USPictureLCD::~USPictureLCD() = default;

void USPictureLCD::register_class() {
    // The image control is registered along with the panel because UserControl_Initialize loads it
    // by this class name.
    USAlphaImage::register_class();
    vb::register_control("USPictureLCD", [] { return com::Ref<vb::Control>(com::make_ref<USPictureLCD>()); });
}

// ---- life cycle ---------------------------------------------------------------------------

void USPictureLCD::UserControl_Initialize() {
    // Comes first because the positions and sizes below are pixel counts.
    step([&] { ScaleMode(vb::ScaleMode::Pixels); });
    step([&] {
        com::PropertyBag none;
        // The index matters later: 0 becomes pic0_, which ActivePicture 1 selects, and 1 becomes
        // pic1_, for ActivePicture 2. Both start at the top left corner until ShowActivePicture
        // moves the active one.
        auto make = [&](int index) {
            auto* p = static_cast<USAlphaImage*>(&controls().load("USAlphaImage", "USAlphaImage1", index, nullptr, none));
            p->Move(0, 0, picture_size, picture_size);
            return p;
        };
        pic0_ = make(0);
        pic1_ = make(1);
    });
    step([&] {
        com::PropertyBag none;
        auto make = [&](int index, float left, float top, float width, bool wrap) {
            auto* l = static_cast<vb::Label*>(&controls().load("Label", "lblCaption", index, nullptr, none));
            // Back style 0 is transparent, so the gradient shows behind the text.
            l->BackStyle(0);
            l->WordWrap(wrap);
            l->Move(left, top, width, 13);
            l->Visible(true);
            return l;
        };
        // The description wraps and the title stays on one line. The widths here are provisional,
        // as UserControl_Resize stretches both labels to the panel.
        title_ = make(0, title_left0, title_top0, 39, false);
        description_ = make(1, description_left0, description_top0, 32, true);
    });
    step([&] {
        // The line gets no coordinates here; UserControl_Resize sets them.
        line_ = static_cast<vb::LineControl*>(&controls().Add("VB.Line", "LineLCD"));
        line_->Visible(true);
    });
}

// Built once, on first use, and shared by all panels, so the rows reach a panel through the P&
// they are handed and must not capture one.
const com::PropertyTable<USPictureLCD>& USPictureLCD::properties() {
    static const com::PropertyTable<USPictureLCD> table = [] {
        using P = USPictureLCD;
        namespace after = com::after;
        // Three bits of the panel's own, next to the general "changed" flag. A row combines them
        // to say what has to follow a new value, and the handlers below carry it out.
        constexpr std::uint32_t picture = after::own, gradient = after::own << 1, theme = after::own << 2;
        // The interface lists the rows in three runs between its methods.
        constexpr int first = 0, middle = 1, last = 2;
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& row) { p.PropertyChanged(row.name); })
            .on(picture, [](P& p, const auto&) { p.ShowActivePicture(); })
            .on(gradient, [](P& p, const auto&) { step([&] { p.FillGradientPixels(p.gradient1_, p.gradient2_, 50); }); })
            .on(theme, [](P& p, const auto&) { p.ApplyTheme(); });
        // Falls back to the default font when the container offers none, so the font rows can
        // clone the result without a null check.
        auto ambient = [](const P& p) {
            const com::Ref<com::Font> a = p.Ambient().Font;
            return a ? a : com::Font::default_font();
        };
        auto name = [](const P& p) { return vb::Variant(p.display_name()); };
        // The captions, the line and the texts' places and looks live in the constituents.
        auto label_place = [&t](const char* key, com::DispId id, vb::Label* P::*label, bool left, float start,
                                std::int16_t (P::*shown)() const, void (P::*let)(std::int16_t)) -> auto& {
            // Stored as the constituent's Single; published, and taken by a late-bound let, as a
            // whole number.
            return t.accessor<float>(
                 key, id, [=](const P& p) { return left ? (p.*label)->Left() : (p.*label)->Top(); },
                 [=](P& p, float v) { left ? (p.*label)->Left(v) : (p.*label)->Top(v); }, start)
                .shown_by([shown](const P& p) { return vb::Variant((p.*shown)()); })
                .let_by(let)
                .with(com::stored::init_skipped);
        };
        // Default 2 picks the third preset.
        t.member(&P::theme_, "Theme", 0x68030013, 2, after::changed | theme).in_group(first);
        // Rows of this kind keep no copy in the panel: they read and write the child control
        // directly, so the control and the property cannot drift apart.
        t.accessor<bool>(
             "ShowButtonLine", 0x68030012, [](const P& p) { return p.line_->Visible(); },
             [](P& p, bool v) { p.line_->Visible(v); }, true);
        t.accessor<std::uint32_t>(
             "ButtonLineColor", 0x68030011, [](const P& p) { return p.line_->BorderColor(); },
             [](P& p, std::uint32_t v) { p.line_->BorderColor(v); }, white);
        t.member(&P::gradient1_, "GradientColor1", 0x68030010, default_gradient1, after::changed | gradient);
        t.member(&P::gradient2_, "GradientColor2", 0x6803000F, default_gradient2, after::changed | gradient);
        // The default is worked out per panel from its display name, so the fixed default of 0 is
        // not what a new caption shows.
        t.accessor<std::string>(
             "CaptionDescription", 0x6803000E, [](const P& p) { return p.description_->Caption(); },
             [](P& p, std::string v) { p.description_->Caption(std::move(v)); }, 0)
            .default_from(name);
        t.accessor<std::string>(
             "CaptionTitle", 0x6803000D, [](const P& p) { return p.title_->Caption(); },
             [](P& p, std::string v) { p.title_->Caption(std::move(v)); }, 0)
            .default_from(name);
        t.accessor<std::uint32_t>(
             "DescriptionForeColor", 0x6803000C, [](const P& p) { return p.description_->ForeColor(); },
             [](P& p, std::uint32_t v) { p.description_->ForeColor(v); }, default_description_colour)
            .in_group(middle);
        // The four label positions are missing from init_order: a new panel keeps the places that
        // UserControl_Initialize gave the labels. The start value here serves as the stored
        // default.
        label_place("DescriptionLeft", 0x6803000B, &P::description_, true, description_left0, &P::DescriptionLeft,
                    &P::DescriptionLeft)
            .in_group(middle);
        label_place("DescriptionTop", 0x6803000A, &P::description_, false, description_top0, &P::DescriptionTop,
                    &P::DescriptionTop)
            .in_group(middle);
        // The default is the container's font itself, while a new panel starts from a clone, so
        // that changing the description's font leaves the container's alone.
        t.accessor<com::Ref<com::Font>>(
             "FontDescription", 0x68030009, [](const P& p) { return p.description_->Font(); },
             [](P& p, com::Ref<com::Font> f) { p.description_->Font(std::move(f)); }, 0)
            .default_from([ambient](const P& p) { return vb::Variant(ambient(p)); })
            .starts_from([ambient](const P& p) { return vb::Variant(ambient(p)->clone()); })
            .in_group(middle);
        // A new panel's title is a bold copy of the container's font.
        t.accessor<com::Ref<com::Font>>(
             "FontTitle", 0x68030008, [](const P& p) { return p.title_->Font(); },
             [](P& p, com::Ref<com::Font> f) { p.title_->Font(std::move(f)); }, 0)
            .default_from([ambient](const P& p) { return vb::Variant(ambient(p)); })
            .starts_from([ambient](const P& p) {
                // Cloned before Bold is set; otherwise the container's own font would turn bold.
                com::Ref<com::Font> f = ambient(p)->clone();
                f->Bold(true);
                return vb::Variant(f);
            })
            .in_group(middle);
        // Position of the active picture in pixels. The picture flag makes a change run
        // ShowActivePicture, which moves the image control.
        t.member(&P::picture_left_, "PictureLeft", 0x68030005, 16, after::changed | picture).in_group(last);
        t.member(&P::picture_top_, "PictureTop", 0x68030004, 5, after::changed | picture).in_group(last);
        t.accessor<std::uint32_t>(
             "TitleForeColor", 0x68030003, [](const P& p) { return p.title_->ForeColor(); },
             [](P& p, std::uint32_t v) { p.title_->ForeColor(v); }, default_title_colour)
            .in_group(last);
        label_place("TitleLeft", 0x68030002, &P::title_, true, title_left0, &P::TitleLeft, &P::TitleLeft).in_group(last);
        label_place("TitleTop", 0x68030001, &P::title_, false, title_top0, &P::TitleTop, &P::TitleTop).in_group(last);
        // Read as a Long as it is; the setter keeps it to 1 or 2.
        t.member(&P::active_picture_, "ActivePicture", 0x68030000, std::int16_t{1}, after::changed | picture)
            .let_by(&P::ActivePicture)
            .read_by([](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant& d) {
                // A loaded value skips the clamp and is cut to 16 bits, so code that reads
                // active_picture_ has to cope with values other than 1 and 2. With 3, for example,
                // ShowActivePicture shows the second picture and target() finds none for a call
                // that leaves the choice to it.
                p.active_picture_ = static_cast<std::int16_t>(bag.read_long(key, d.to_int32()));
            })
            .in_group(last);
        t.init_order({"ButtonLineColor", "ShowButtonLine", "PictureTop", "PictureLeft", "ActivePicture",
                      "GradientColor1", "GradientColor2", "CaptionTitle", "CaptionDescription", "FontTitle",
                      "FontDescription", "TitleForeColor", "DescriptionForeColor", "Theme"});
        // "PICPNG1" and "PICPNG2" hold the two pictures (Picture32Dib by its index).
        t.read_order({"FontTitle", "FontDescription", "Theme", "GradientColor1", "GradientColor2", "ActivePicture",
                      "PictureTop", "PictureLeft", "TitleForeColor", "DescriptionForeColor", "CaptionTitle",
                      "CaptionDescription", "PICPNG1", "PICPNG2", "TitleTop", "TitleLeft", "DescriptionTop",
                      "DescriptionLeft", "ButtonLineColor", "ShowButtonLine"});
        // Holds the same twenty keys as read_order, in another sequence. A new stored property
        // needs its name in both lists. The two picture keys are not rows of the table, so they go
        // to the callbacks in UserControl_ReadProperties and UserControl_WriteProperties.
        t.write_order({"PICPNG1", "PICPNG2", "Theme", "GradientColor1", "GradientColor2", "ActivePicture",
                       "PictureLeft", "PictureTop", "TitleForeColor", "DescriptionForeColor", "CaptionTitle",
                       "CaptionDescription", "FontTitle", "FontDescription", "TitleTop", "TitleLeft", "DescriptionTop",
                       "DescriptionLeft", "ButtonLineColor", "ShowButtonLine"});
        return t;
    }();
    return table;
}

void USPictureLCD::UserControl_InitProperties() {
    // The panel belongs at the top of its form.
    step([&] { vb::Control::Align(1); });
    properties().init(*this, com::each_step);
    // Given in twips, unlike the pixel layout: at 96 dpi a pixel is 15 twips, so 855 makes 57
    // pixels.
    step([&] { UserHeight(new_height_twips); });
    // theme_ already has its value here; the call is made for what the setter brings about.
    step([&] { Theme(theme_); });
}

namespace {
// Takes the last character of the key: "PICPNG1" gives 0 and "PICPNG2" gives 1. The key must not
// be empty.
std::int16_t picture_index(const std::string& key) { return static_cast<std::int16_t>(key.back() - '1'); }
}  // namespace

void USPictureLCD::UserControl_ReadProperties(com::PropertyBag& bag) {
    properties().read(
        *this, bag,
        [&](const std::string& key) {
            // An empty array means no stored picture and leaves the image control as it is. The
            // bytes go straight to the control instead of through the Picture32Dib setter, so
            // loading a panel does not report these pictures as changed.
            vb::ByteArray b = bag.read_bytes(key);
            if (!b.empty()) picture(picture_index(key))->LoadImage_FromArray(b);
        },
        com::each_step);
}

void USPictureLCD::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(
        *this, bag,
        [&](const std::string& key) {
            // The picture is stored as PNG bytes. A picture that cannot be saved gives an empty
            // array, the same as the default passed here.
            bag.WriteProperty(key, vb::Variant(Picture32Dib(picture_index(key))), vb::Variant(vb::ByteArray{}));
        },
        com::each_step);
}

void USPictureLCD::UserControl_Resize() {
    const float w = ScaleWidth(), h = ScaleHeight();
    const float available = h == 0 ? new_height_twips : h;
    // Two pixels above the lower edge: a panel 57 high has its line at 55.
    step([&] { line_->X1(0); line_->Y1(h - 2); line_->X2(w); line_->Y2(h - 2); });
    step([&] {
        // The canvas must be ready before FillGradientPixels draws into it. At least 1 by 1, so
        // that a collapsed panel still has a bitmap.
        canvas_->Width(std::max(1, round_even(w)));
        canvas_->Height(std::max(1, round_even(available)));
        win::RECT r{0, 0, canvas_->Width(), canvas_->Height()};
        // The gradient reaches down to the real height only. With a height of 0 the canvas still
        // gets the substitute height, and the rows below the first stay white.
        win::HBRUSH b = win::CreateSolidBrush(white);
        win::FillRect(canvas_->hDc(), &r, b);
        win::DeleteObject(b);
    });
    for (vb::Label* l : {title_, description_}) {
        step([&] {
            // Leaves 16 pixels free on the right and 12 below. On a panel of 400 by 57 the title
            // at 72, 9 becomes 312 by 36, and the description at 96, 25 becomes 288 by 20.
            const float width = w - l->Left() - 16, height = available - l->Top() - 12;
            // Too narrow or too low for the label: it keeps its size.
            if (width >= 0 && height >= 0) l->Move(l->Left(), l->Top(), width, height);
        });
    }
    // Both calls depend on the steps above: the gradient needs the resized canvas.
    // ShowActivePicture also raises PictureChanged, so a resize reaches that event's handlers too.
    step([&] { FillGradientPixels(gradient1_, gradient2_, 50); });
    ShowActivePicture();
}

// ---- painting -----------------------------------------------------------------------------

void USPictureLCD::FillGradientPixels(std::uint32_t color1, std::uint32_t color2, std::int32_t middle_percent) {
    const std::int32_t right = std::max(0, round_even(ScaleWidth()));
    const std::int32_t bottom = std::max(0, round_even(ScaleHeight()));
    middle_percent = ClampToRange(middle_percent, 0, 100);
    const Rgb c1 = ColorToRGB(color1), c2 = ColorToRGB(color2);
    // The middle colour is the average of the two ends; middle_percent decides at which height it
    // falls. Red 249 and 255 meet at 252.
    const Rgb m{round_even(c1.r + (c2.r - c1.r) * 0.5), round_even(c1.g + (c2.g - c1.g) * 0.5),
                round_even(c1.b + (c2.b - c1.b) * 0.5)};
    // Row of the middle colour: 50 percent of a 57 pixel panel gives 50 * 56 / 100 = 28. A result
    // of 0, as with a height of 1, becomes 1, because row 0 would otherwise divide 0 by 0. A
    // height of 0 gives -0.5, and its one row takes the second colour.
    float p = static_cast<float>(middle_percent) * static_cast<float>(bottom - 1) / 100.0f;
    if (p == 0) p = 1;
    const win::HDC dc = canvas_->hDc();
    // Runs one row past the panel: the pure second colour falls on y == bottom, which is outside
    // the canvas and gets clipped.
    for (std::int32_t y = 0; y <= bottom; ++y) {
        Rgb c{};
        if (p >= static_cast<float>(y)) {
            // Upper part, from the first colour to the middle one. With p at 28, row 14 has t =
            // 0.5; red between 249 and 252 is then 250.5, which rounds to 250.
            const float t = static_cast<float>(y) / p;
            c = {round_even(c1.r + double(t) * (m.r - c1.r)), round_even(c1.g + double(t) * (m.g - c1.g)),
                 round_even(c1.b + double(t) * (m.b - c1.b))};
        } else {
            // Lower part, from the middle colour to the second. The divisor cannot be 0 here: p
            // equals bottom only at a height of 1, and there both rows take the branch above.
            const float t = (static_cast<float>(y) - p) / (static_cast<float>(bottom) - p);
            c = {round_even(m.r + double(t) * (c2.r - m.r)), round_even(m.g + double(t) * (c2.g - m.g)),
                 round_even(m.b + double(t) * (c2.b - m.b))};
        }
        const std::uint32_t colour = RGBToColor(c);
        // At width 0 a line would draw nothing, yet the canvas is still one pixel wide, so that
        // pixel is set directly.
        if (right == 0) win::SetPixel(dc, 0, y, colour);
        else DrawGradientLine(dc, right, y, colour);
    }
    // Has to come before the copy, since clearing afterwards would wipe the gradient.
    step([&] { Cls(); });
    step([&] {
        win::BitBlt(hDC(), 0, 0, canvas_->Width(), canvas_->Height(), dc, 0, 0, win::SRCCOPY);
        Refresh();
    });
}

void USPictureLCD::ApplyTheme() {
    // A number without a preset leaves the present colours alone, and this test also keeps the
    // array access in range.
    if (theme_ < 0 || theme_ > 2) return;
    const Preset& p = presets[theme_];
    // The preset replaces colours that were set one by one; the line keeps its own colour.
    step([&] { title_->ForeColor(p.title); });
    step([&] { description_->ForeColor(p.description); });
    step([&] { GradientColor1(p.gradient1); });
    step([&] { GradientColor2(p.gradient2); });
}

// ---- pictures -----------------------------------------------------------------------------

USAlphaImage* USPictureLCD::target(std::int16_t ActivePicure) const {
    // Counts from 1, with other numbers meaning the active picture. The Index of Picture32Dib and
    // ClearPicture32Dib counts from 0 instead, so picture 1 here is index 0 there. The result is
    // null if active_picture_ itself is neither 1 nor 2.
    const std::int16_t which = (ActivePicure == 1 || ActivePicure == 2) ? ActivePicure : active_picture_;
    return which == 1 ? pic0_ : which == 2 ? pic1_ : nullptr;
}

bool USPictureLCD::LoadImage_FromArray(std::int16_t ActivePicure, vb::ByteArray& Bytes, std::int32_t& desiredIconWidth,
                                       std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromArray");
    USAlphaImage* p = target(ActivePicure);
    // The three loaders share this pattern: no picture or a failed load returns false without an
    // event, and PictureChanged follows success alone. None of them changes active_picture_.
    if (!p || !p->LoadImage_FromArray(Bytes, desiredIconWidth, desiredIconHeight, desiredIconBitDepth)) return false;
    PictureChanged.raise();
    return true;
}

bool USPictureLCD::LoadImage_FromFile(std::int16_t ActivePicure, std::string& FileName, std::int32_t& desiredIconWidth,
                                      std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromFile");
    USAlphaImage* p = target(ActivePicure);
    if (!p || !p->LoadImage_FromFile(FileName, desiredIconWidth, desiredIconHeight, desiredIconBitDepth)) return false;
    PictureChanged.raise();
    return true;
}

bool USPictureLCD::LoadImage_FromResource(std::int16_t ActivePicure, com::Object* VBglobal, vb::Variant& ResSection,
                                          vb::Variant& ResID, std::int32_t& desiredIconWidth,
                                          std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromResource");
    (void)VBglobal;  // the image control reads the library's own resources
    // The same path as the other two loaders; section and ID are passed on as variants.
    USAlphaImage* p = target(ActivePicure);
    if (!p || !p->LoadImage_FromResource(ResSection, ResID, desiredIconWidth, desiredIconHeight, desiredIconBitDepth))
        return false;
    PictureChanged.raise();
    return true;
}

void USPictureLCD::ClearPicture32Dib(std::int16_t Index) {
    require_live("ClearPicture32Dib");
    step([&] {
        if (USAlphaImage* p = picture(Index)) p->ClearImage();
    });
    // Raised even if Index matched no picture, unlike in the loaders, where a failure stays
    // silent.
    PictureChanged.raise();
}

vb::ByteArray USPictureLCD::Picture32Dib(std::int16_t Index) {
    vb::ByteArray bytes;
    step([&] {
        if (USAlphaImage* p = picture(Index)) {
            // A failed save may leave some bytes behind; clearing them gives callers one sign for
            // "no picture", an empty array.
            if (!p->SaveToPNGStream(bytes)) bytes.clear();
        }
    });
    return bytes;
}

void USPictureLCD::Picture32Dib(std::int16_t Index, const vb::ByteArray& Bytes) {
    step([&] {
        if (USAlphaImage* p = picture(Index)) {
            // A working copy, because the caller's array is const and the image control is handed
            // one it may change.
            vb::ByteArray b = Bytes;
            p->LoadImage_FromArray(b);
        }
    });
    PropertyChanged("PICPNG" + std::to_string(Index));
}

void USPictureLCD::ShowActivePicture() {
    // Anything but 1 counts as the second picture, so both indexes are 0 or 1 and exactly one of
    // the two is shown.
    const int shown = active_picture_ == 1 ? 0 : 1;
    USAlphaImage* p = picture(shown);
    USAlphaImage* other = picture(1 - shown);
    step([&] {
        // Loads the picture back from its own PNG form. An empty array, meaning nothing could be
        // saved, skips the load.
        vb::ByteArray b = Picture32Dib(static_cast<std::int16_t>(shown));
        if (!b.empty()) p->LoadImage_FromArray(b);
    });
    step([&] { p->Move(static_cast<float>(picture_left_), static_cast<float>(picture_top_)); });
    step([&] { p->Visible(true); });
    // Hides the other picture after the active one is in place, so the two do not stay on top of
    // each other.
    step([&] { other->Visible(false); });
    PictureChanged.raise();
}

// ---- properties ---------------------------------------------------------------------------

std::int32_t USPictureLCD::hDc() { return static_cast<std::int32_t>(hDC().id); }

bool USPictureLCD::ShowButtonLine() const { return line_->Visible(); }
std::uint32_t USPictureLCD::ButtonLineColor() const { return line_->BorderColor(); }

std::string USPictureLCD::CaptionDescription() const { return description_->Caption(); }
std::string USPictureLCD::CaptionTitle() const { return title_->Caption(); }
std::uint32_t USPictureLCD::DescriptionForeColor() const { return description_->ForeColor(); }
std::uint32_t USPictureLCD::TitleForeColor() const { return title_->ForeColor(); }

// These four getters publish whole numbers, with halves going to even: 72.5 reads as 72. The label
// keeps its exact position, and that is the value the table stores.
std::int16_t USPictureLCD::DescriptionLeft() const { return static_cast<std::int16_t>(round_even(description_->Left())); }
std::int16_t USPictureLCD::DescriptionTop() const { return static_cast<std::int16_t>(round_even(description_->Top())); }
std::int16_t USPictureLCD::TitleLeft() const { return static_cast<std::int16_t>(round_even(title_->Left())); }
std::int16_t USPictureLCD::TitleTop() const { return static_cast<std::int16_t>(round_even(title_->Top())); }

void USPictureLCD::ActivePicture(std::int16_t v) {
    // Clamps first, so 0 becomes 1 and 7 becomes 2, then stores through the table so that the
    // row's follow-up work goes with the change. The type is spelled out because v and the int
    // literals would not agree on one T.
    properties().set(*this, active_picture_, ClampToRange<std::int16_t>(v, 1, 2));
}

com::Ref<com::Font> USPictureLCD::FontDescription() const { return description_->Font(); }
com::Ref<com::Font> USPictureLCD::FontTitle() const { return title_->Font(); }

std::string USPictureLCD::display_name() const {
    std::string n = Ambient().DisplayName;
    // Falls back to the control's own name if the container supplies no display name. The default
    // captions come from here.
    return n.empty() ? Name() : n;
}

// ---- dispatch -----------------------------------------------------------------------------

const com::DispatchTable* USPictureLCD::dispatch_table() const {
    // Built once and shared by all panels; each entry receives its panel as P&. Methods and
    // property groups alternate to keep the order of the interface.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USPictureLCD;
        T t("USPictureLCD");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.get("hWnd", 0x68030014, pb([](P& p, com::Args&) -> vb::Variant { return p.hWnd(); }));
        t.method("LoadImage_FromArray", 0x60030015, pb([](P& p, com::Args& a) -> vb::Variant {
            const auto which = com::arg(a, 0).to_int16();
            // Anything that is not a byte array, or is left out, counts as an empty array.
            vb::ByteArray b = a.size() > 1 && a[1].is_byte_array() ? a[1].to_bytes() : vb::ByteArray{};
            // The 2 is the place of the first size argument, after the picture number and the
            // data.
            return with_icon_size(a, 2, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return p.LoadImage_FromArray(which, b, w, h, d);
            });
        }));
        t.method("LoadImage_FromFile", 0x60030016, pb([](P& p, com::Args& a) -> vb::Variant {
            const auto which = com::arg(a, 0).to_int16();
            std::string name = com::arg(a, 1).to_string();
            return with_icon_size(a, 2, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return p.LoadImage_FromFile(which, name, w, h, d);
            });
        }));
        t.method("LoadImage_FromResource", 0x60030017, pb([](P& p, com::Args& a) -> vb::Variant {
            const auto which = com::arg(a, 0).to_int16();
            // Argument 1 is the VBglobal object, which is passed over, so the section is at 2, the
            // ID at 3 and the sizes start at 4.
            vb::Variant section = com::arg(a, 2), id = com::arg(a, 3);
            return with_icon_size(a, 4, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return p.LoadImage_FromResource(which, nullptr, section, id, w, h, d);
            });
        }));
        // Groups 0, 1 and 2 are first, middle and last in properties(); the numbers have to match
        // there.
        properties().publish_group(t, 0);
        t.method("ClearPicture32Dib", 0x60030019, pb([](P& p, com::Args& a) -> vb::Variant {
            p.ClearPicture32Dib(com::arg(a, 0).to_int16());
            return {};
        }));
        properties().publish_group(t, 1);
        t.get("hDc", 0x68030007, pb([](P& p, com::Args&) -> vb::Variant { return p.hDc(); }));
        t.get("Picture32Dib", 0x68030006, pb([](P& p, com::Args& a) -> vb::Variant {
            return vb::Variant(p.Picture32Dib(com::arg(a, 0).to_int16()));
        }));
        t.let("Picture32Dib", 0x68030006, pb([](P& p, com::Args& a) -> vb::Variant {
            // In a property let the new value is the last argument, after the index: for
            // Picture32Dib(0) = bytes, a[0] is 0 and a[1] holds the bytes.
            const vb::Variant& v = com::arg(a, a.size() - 1);
            p.Picture32Dib(com::arg(a, 0).to_int16(), v.is_byte_array() ? v.to_bytes() : vb::ByteArray{});
            return {};
        }));
        properties().publish_group(t, 2);
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
