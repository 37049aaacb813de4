/*
 * Draws a toolbar in three off-screen strips, gripper left, buttons in the centre and end panel
 * right, and keeps the buttons in an array counted from 1 beside a parallel array of run-time
 * states. Changes that can alter a button's size are measured before painting, because painting
 * uses the positions that MeasureButtons chains from left to right. Arrange is the full pass for a
 * resize or refresh: it sizes the strips, then fits, measures, paints and presents. Control sizes
 * are in twips, strips and buttons in pixels, at 15 twips a pixel.
 */
#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/toolbar_drawing.h"

#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/numeric.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_flags.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// Red goes into the lowest byte, as in a Windows COLORREF: rgb(227, 238, 253) gives 0xFDEEE3.
constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// Start-up values, in the order of USToolBar::Colour.
constexpr std::array<std::uint32_t, USToolBar::ColourCount> startup_colours = {
    rgb(227, 238, 253), rgb(202, 222, 247), rgb(202, 222, 247), rgb(193, 168, 120), rgb(254, 174, 66),
    rgb(254, 216, 112), rgb(202, 222, 247), rgb(227, 238, 253), rgb(255, 228, 127), rgb(253, 194, 104),
    rgb(255, 211, 73),  rgb(255, 230, 146), rgb(202, 222, 247), rgb(227, 238, 253)};

struct ToolbarPalette {
    std::uint32_t dark, light, background;
};
// Indexed directly by theme_. ApplyThemeColors holds the bounds 0 to 2, so a row added here needs
// that test widened too.
constexpr ToolbarPalette palettes[] = {
    {rgb(202, 222, 247), rgb(227, 238, 253), rgb(129, 169, 226)},
    {rgb(214, 220, 231), rgb(241, 244, 248), rgb(190, 190, 190)},
    {rgb(236, 240, 241), rgb(244, 249, 254), rgb(186, 201, 219)},
};

constexpr std::uint32_t default_fore = rgb(49, 95, 183);
constexpr std::uint32_t magenta = rgb(255, 0, 255);

// Halves go to the even neighbour: 214.5 becomes 214 and 253.5 becomes 254.
int round_even(double v) { return static_cast<int>(vb::round_half_even(v)); }

}  // namespace

// Indexed by Colour, like startup_colours, so the order must follow the enum. The names also serve
// to look up rows in the property table; an entry left out would still compile and leave a null
// pointer at the end.
const char* const USToolBar::colour_names[ColourCount] = {
    "RightColor1", "RightColor2", "GripperColor", "BorderPicture", "GradientColorPressRight1",
    "GradientColorPressRight2", "GradientColorOverRight2", "GradientColorOverRight1", "GradientColorDown1",
    "GradientColorDown2", "GradientColorOver1", "GradientColorOver2", "GradientColor2", "GradientColor1"};

// ---- strips ---------------------------------------------------------------------------------

void ToolbarStrip::release() {
    // The first bitmap is selected back before the context goes, because GDI does not delete a
    // bitmap that is still selected into a context.
    if (dc) {
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
    }
    if (bitmap) win::DeleteObject(bitmap);
    if (stored) win::DeleteObject(stored);
    // Cleared handles make a second release harmless. The sizes w and h keep their old values,
    // which is why resize tests dc before comparing them.
    dc = win::HDC{};
    bitmap = stored = win::HBITMAP{};
    old = win::HGDIOBJ{};
}

void ToolbarStrip::resize(int width, int height) {
    // A narrow window can ask for less than nothing: at a client width of 10, Arrange asks for 10
    // - 21 = -11 for the centre, and the strip becomes 1 pixel wide.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size keeps both the picture and the stored copy. Any other size drops both, so
    // the caller has to draw the strip again.
    if (dc && width == w && height == h) return;
    release();
    w = width;
    h = height;
    win::HDC screen = win::GetDC(win::HWND{});
    dc = win::CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context, not from the new memory context, which starts
    // with a monochrome bitmap and would yield another monochrome one.
    bitmap = win::CreateCompatibleBitmap(screen, w, h);
    old = win::SelectObject(dc, bitmap);
    win::ReleaseDC(win::HWND{}, screen);
}

void ToolbarStrip::store() {
    if (!dc) return;
    win::HDC screen = win::GetDC(win::HWND{});
    // Created at the first store and then reused. It cannot differ in size from the strip, since
    // resize releases it together with the strip's own bitmap.
    if (!stored) stored = win::CreateCompatibleBitmap(screen, w, h);
    win::ReleaseDC(win::HWND{}, screen);
    win::HDC mem = win::CreateCompatibleDC(dc);
    win::HGDIOBJ o = win::SelectObject(mem, stored);
    win::BitBlt(mem, 0, 0, w, h, dc, 0, 0, win::SRCCOPY);
    // The copy must leave the temporary context before that is deleted: a bitmap can be selected
    // into only one context at a time, and restore selects it again.
    win::SelectObject(mem, o);
    win::DeleteDC(mem);
}

void ToolbarStrip::restore() {
    // Without a stored copy the strip keeps what is drawn on it.
    if (!dc || !stored) return;
    win::HDC mem = win::CreateCompatibleDC(dc);
    win::HGDIOBJ o = win::SelectObject(mem, stored);
    win::BitBlt(dc, 0, 0, w, h, mem, 0, 0, win::SRCCOPY);
    win::SelectObject(mem, o);
    win::DeleteDC(mem);
}

void ToolbarStrip::drop_stored() {
    if (stored) win::DeleteObject(stored);
    stored = win::HBITMAP{};
}

// ---- life cycle -----------------------------------------------------------------------------

USToolBar::USToolBar() {
    // Both arrays hold count_ + 1 entries from the start, so the button index is used without an
    // offset and buttons_[i - 1] exists for the first button.
    buttons_.resize(1);
    states_.resize(1);
    colours_ = startup_colours;
}

USToolBar::~USToolBar() = default;

void USToolBar::register_class() {
    vb::register_control("USToolBar", [] { return com::Ref<vb::Control>(com::make_ref<USToolBar>()); });
}

const com::PropertyTable<USToolBar>& USToolBar::properties() {
    // Built once, on the first call, and shared by all bars. The actions therefore get the bar as
    // an argument instead of capturing one.
    static const com::PropertyTable<USToolBar> table = [] {
        using P = USToolBar;
        namespace after = com::after;
        // Each follow-up is one bit, combined with | in the rows below; a new one has to take the
        // next free shift.
        constexpr std::uint32_t theme_colours = after::own;  // the theme's colours taken
        constexpr std::uint32_t redraw = after::own << 1;    // measured and drawn again
        constexpr std::uint32_t end_panel = after::own << 2;
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& r) { p.PropertyChanged(r.name); })
            .on(theme_colours, [](P& p, const auto&) { p.ApplyThemeColors(); })
            .on(redraw, [](P& p, const auto&) { p.RelayoutAndRepaint(); })
            .on(end_panel, [](P& p, const auto&) { p.PaintEndPanel(p.colours_[RightColor2], p.colours_[RightColor1]); });
        // In the interface's order; the buttons' members between them are the bar's own.
        com::DispId id = 0x68030000;
        // Theme takes the first id and the colours the ones after it in Colour order, so a colour
        // inserted in the middle of the enum would renumber those behind it.
        t.member(&P::theme_, "Theme", id++, 2, after::changed | theme_colours).with(com::stored::init_by_let);
        // The lambdas copy c, because the table outlives the loop.
        for (int c = 0; c < ColourCount; ++c) {
            auto& row = t.accessor<std::uint32_t>(
                colour_names[c], id++, [c](const P& p) { return p.colours_[c]; },
                [c](P& p, std::uint32_t v) { p.colours_[c] = v; }, startup_colours[c], after::changed | redraw);
            // The end-panel pair is stored crossed; stored forms carry it that way.
            if (c == RightColor1) row.stored_as("RightColor2");
            // So the value of colours_[RightColor1] is saved under the key RightColor2, and the
            // other way round. Straightening only one side would swap the two colours of bars
            // already saved.
            if (c == RightColor2) row.stored_as("RightColor1");
        }
        // Written from the buttons, which are read and written by the bar's own step.
        t.published("ButtonCount", 0x68030012, [](const P& p) { return vb::Variant(p.ButtonCount()); });
        t.published("hDc", 0x68030026, [](const P& p) { return vb::Variant(p.hDc()); });
        t.published("hWnd", 0x68030027, [](const P& p) { return vb::Variant(p.hWnd()); });
        t.member(&P::is_strech_, "IsStrech", 0x68030028, false, end_panel);
        t.member(&P::show_end_panel_, "ShowEndPanel", 0x6803002C, true, end_panel);
        t.member(&P::show_gripper_, "ShowGripper", 0x6803002E, true, after::nothing).and_then([](P& p) {
            // Hiding the gripper means copying the stored picture of the left strip back over it;
            // the strip is not drawn anew here.
            if (!p.show_gripper_) p.left_.restore();
            p.PaintGripper();
        });
        // A new bar: shown strips, the start-up colours, then the theme's colours over them.
        std::vector<std::string> init{"ShowEndPanel", "ShowGripper"};
        // The order is given in keys, which differ from the names for the crossed pair, so each
        // key is looked up.
        for (const char* name : colour_names) init.push_back(t.find(name)->key);
        init.push_back("Theme");
        t.init_order(std::move(init));
        // Theme leads here, though it comes last in the start-up order: the colours saved with a
        // bar are read after it and so have the last word over the theme's.
        std::vector<std::string> read{"Theme", "ShowEndPanel", "ButtonCount", "ShowGripper"};
        std::vector<std::string> write{"Theme", "IsStrech", "ShowEndPanel", "ButtonCount", "ShowGripper"};
        for (const char* key : {"RightColor1", "RightColor2"}) {
            read.push_back(key);
            write.push_back(key);
        }
        // Starts at GripperColor because the two right colours, which precede it in the enum, were
        // listed by key just above.
        for (int c = GripperColor; c < ColourCount; ++c) {
            read.push_back(colour_names[c]);
            write.push_back(colour_names[c]);
        }
        read.push_back("IsStrech");
        t.read_order(std::move(read));
        t.write_order(std::move(write));
        return t;
    }();
    return table;
}

void USToolBar::UserControl_Initialize() {
    step([&] { ScaleMode(vb::ScaleMode::Pixels); });
    // Gives MeasureButtons a device context to measure captions in until Arrange has created the
    // centre strip.
    scratch_.resize(80, 31);
    properties().init(*this);
}

void USToolBar::UserControl_InitProperties() {
    step([&] { Align(1); });
    MeasureButtons(1, false);
    base_height_ = 435;
}

void USToolBar::UserControl_ReadProperties(com::PropertyBag& bag) {
    run_mode_ = Ambient().UserMode;
    com::Ref<com::Font> ambient = Ambient().Font ? Ambient().Font : com::Font::default_font();
    std::int32_t count = 0;
    // The callback only notes the number of buttons. The buttons themselves are read further down,
    // once the table's properties are in.
    properties().read(
        *this, bag, [&](const std::string& key) { count = bag.read_long(key, 0); }, com::each_step);
    // Button indexes are 16-bit, so 32767 is the highest usable one. A saved -5 becomes 0 and
    // 40000 becomes 32767.
    count = std::clamp(count, 0, 32767);
    // Reset before growing, because grow adds to count_: reading 3 buttons into a bar that has 2
    // would otherwise end with 5.
    count_ = 0;
    buttons_.assign(1, ToolbarButton{});
    states_.assign(1, ButtonRuntimeState{});
    grow(count);
    for (std::int32_t i = 1; i <= count; ++i) {
        ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        step([&] { b.Font = bag.read_font("ButtonFont" + n, ambient); });
        step([&] { b.Caption = bag.read_string("ButtonCaption" + n, ""); });
        step([&] { b.Enabled = bag.read_bool("ButtonEnabled" + n, true); });
        step([&] { b.Icon = bag.read_picture("ButtonIcon" + n); });
        step([&] { PrepareButtonIcon(static_cast<std::int16_t>(i)); });
        step([&] { b.IconSize = bag.read_integer("ButtonIconSize" + n, 16); });
        step([&] { b.ToolTipText = bag.read_string("ButtonToolTipText" + n, ""); });
        step([&] { b.Key = bag.read_string("ButtonKey" + n, ""); });
        step([&] { b.Alignment = bag.read_long("ButtonAlignment" + n, 0); });
        step([&] { b.Type = bag.read_long("ButtonType" + n, 0); });
        step([&] { b.Style = bag.read_long("ButtonStyle" + n, 0); });
        step([&] { b.ForeColor = bag.read_color("ButtonForeColor" + n, default_fore); });
        step([&] { b.State = bag.read_long("ButtonState" + n, 0); });
        step([&] { b.Value = bag.read_bool("ButtonValue" + n, false); });
        step([&] { b.UseMaskColor = bag.read_bool("ButtonUseMaskColor" + n, true); });
        step([&] { b.MaskColor = bag.read_color("ButtonMaskColor" + n, magenta); });
        ButtonRuntimeState& s = states_[static_cast<std::size_t>(i)];
        // Run-time state is not saved. It is derived from the saved State and Value, and each
        // button counts as shown until FitButtons finds that it does not fit.
        s.CurrentState = b.State;
        s.IsDown = b.Value;
        s.IsShown = true;
    }
    MeasureButtons(1, false);
    PaintAllButtons(false, 1, -1);
    // The same -1 that HitTestButton returns when no button is under the point.
    hot_index_ = -1;
}

void USToolBar::UserControl_WriteProperties(com::PropertyBag& bag) {
    // The bag leaves out a value equal to its default, so the defaults here and in ReadProperties
    // must agree. If 16 became 24 on one side only, icon sizes would come back changed.
    auto put = [&](const std::string& key, vb::Variant v, vb::Variant def) { step([&] { bag.WriteProperty(key, v, def); }); };
    // Colours are written as signed 32-bit numbers; the bits stay the same.
    auto ocol = [](std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); };
    com::Ref<com::Font> ambient = Ambient().Font;
    properties().write(
        *this, bag, [&](const std::string& key) { bag.WriteProperty(key, count_, 0); }, com::each_step);
    for (std::int32_t i = 1; i <= count_; ++i) {
        const ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        put("ButtonCaption" + n, b.Caption, vb::Variant());
        put("ButtonEnabled" + n, b.Enabled, true);
        put("ButtonIcon" + n, b.Icon ? vb::Variant(b.Icon) : vb::Variant::nothing(), vb::Variant::nothing());
        put("ButtonIconSize" + n, b.IconSize, std::int16_t{16});
        put("ButtonToolTipText" + n, b.ToolTipText, std::string());
        put("ButtonKey" + n, b.Key, vb::Variant());
        put("ButtonAlignment" + n, b.Alignment, 0);
        put("ButtonType" + n, b.Type, 0);
        put("ButtonStyle" + n, b.Style, 0);
        put("ButtonForeColor" + n, ocol(b.ForeColor), ocol(default_fore));
        put("ButtonFont" + n, b.Font ? vb::Variant(b.Font) : vb::Variant::nothing(),
            ambient ? vb::Variant(ambient) : vb::Variant::nothing());
        put("ButtonState" + n, b.State, 0);
        put("ButtonValue" + n, b.Value, false);
        // The four geometry values are written but not read back: ReadProperties measures the
        // buttons afresh after loading them.
        put("ButtonLeft" + n, b.Left, std::int16_t{0});
        put("ButtonTop" + n, b.Top, std::int16_t{0});
        put("ButtonWidth" + n, b.Width, std::int16_t{0});
        put("ButtonHeight" + n, b.Height, std::int16_t{0});
        put("ButtonUseMaskColor" + n, b.UseMaskColor, true);
        put("ButtonMaskColor" + n, ocol(b.MaskColor), ocol(magenta));
    }
}

void USToolBar::UserControl_Resize() { Arrange(); }

void USToolBar::UserControl_Paint() { present_all(); }

// ---- theme and colours ---------------------------------------------------------------------

void USToolBar::ApplyThemeColors() {
    // An unknown theme number leaves the colours and the background as they are.
    if (theme_ < 0 || theme_ > 2) return;
    const ToolbarPalette& p = palettes[theme_];
    // A theme sets seven of the colours; the border, press, down and centre hover colours keep
    // their values.
    colour(GripperColor, p.dark);
    colour(GradientColorOverRight1, p.light);
    colour(GradientColorOverRight2, p.dark);
    colour(GradientColor1, p.light);
    colour(GradientColor2, p.dark);
    colour(RightColor1, p.light);
    colour(RightColor2, p.dark);
    step([&] { vb::UserControl::BackColor(p.background); });
}

void USToolBar::colour(Colour c, std::uint32_t v) {
    // Goes through the property table, not straight into the array, so that the row's change
    // notice and redraw take part.
    properties().let(*this, colour_names[c], com::PropertyValue<std::uint32_t>::to(v));
}

void USToolBar::RelayoutAndRepaint() {
    MeasureButtons(1, false);
    step([&] { RepaintStripBackground(); });
    PaintAllButtons(false, 1, -1);
}

// ---- buttons --------------------------------------------------------------------------------

void USToolBar::grow(std::int32_t count) {
    // The argument is the number of buttons to add, not the new total. The resize can move the
    // arrays, so references to a button must be taken afterwards, as AddButton does.
    count_ += count;
    buttons_.resize(static_cast<std::size_t>(count_) + 1);
    states_.resize(static_cast<std::size_t>(count_) + 1);
}

std::int16_t USToolBar::AddButton(const AddButtonArgs& a) {
    require_live("AddButton");
    // A full bar adds nothing and returns the index of its last button, so the result alone does
    // not tell a caller that the button was refused.
    if (count_ >= 32767) return static_cast<std::int16_t>(count_);
    grow(1);
    const auto i = static_cast<std::int16_t>(count_);
    ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
    b.Type = static_cast<std::int32_t>(a.TypeAdd);
    b.Font = a.FontAdd ? a.FontAdd : (Ambient().Font ? Ambient().Font : com::Font::default_font());
    b.Caption = a.CaptionAdd;
    b.Key = a.KeyAdd;
    if (a.IconAdd) {
        b.Icon = a.IconAdd;
        step([&] { PrepareButtonIcon(i); });
    }
    b.IconSize = a.IconSizeAdd;
    b.Alignment = static_cast<std::int32_t>(a.ButtonAlignmentAdd);
    b.ToolTipText = a.ToolTipTextAdd;
    b.ForeColor = a.ForeColorAdd;
    b.Style = static_cast<std::int32_t>(a.StyleAdd);
    b.State = static_cast<std::int32_t>(a.StateAdd);
    b.UseMaskColor = a.UseMaskColorAdd;
    b.MaskColor = a.MaskColorAdd;
    MeasureButtons(1, false);
    set_width_twips(required_width_);
    return i;
}

void USToolBar::set_width_twips(std::int32_t twips) {
    step([&] {
        // The width is a float, so it is rounded before comparing: 1500.4 counts as 1500, and an
        // equal width is not assigned again.
        if (static_cast<std::int32_t>(std::lround(UserWidth())) != twips) UserWidth(static_cast<float>(twips));
    });
}

// An index that valid rejects yields the type's empty value (0, false, an empty string or a null
// reference) and raises no error. The cast turns the stored number into the enum that the
// interface shows.
#define TB_GET(name, field, type)                                                            \
    type USToolBar::name(std::int16_t i) const {                                             \
        return valid(i) ? static_cast<type>(buttons_[static_cast<std::size_t>(i)].field) : type{}; \
    }
TB_GET(ButtonAlignment, Alignment, ENUM_ICON_ALIGNMENT)
TB_GET(ButtonCaption, Caption, std::string)
TB_GET(ButtonEnabled, Enabled, bool)
TB_GET(ButtonFont, Font, com::Ref<com::Font>)
TB_GET(ButtonForeColor, ForeColor, std::uint32_t)
TB_GET(ButtonHeight, Height, std::int16_t)
TB_GET(ButtonIcon, Icon, com::Ref<com::Picture>)
TB_GET(ButtonIconSize, IconSize, std::int16_t)
TB_GET(ButtonKey, Key, std::string)
TB_GET(ButtonLeft, Left, std::int16_t)
TB_GET(ButtonMaskColor, MaskColor, std::uint32_t)
TB_GET(ButtonRHeight, RHeight, std::int16_t)
TB_GET(ButtonState, State, std::int16_t)
TB_GET(ButtonStyle, Style, pelisk::ButtonStyle)
TB_GET(ButtonToolTipText, ToolTipText, std::string)
TB_GET(ButtonTop, Top, std::int16_t)
TB_GET(ButtonType, Type, ENUM_BUTTON_TYPE)
TB_GET(ButtonUseMaskColor, UseMaskColor, bool)
TB_GET(ButtonValue, Value, bool)
TB_GET(ButtonWidth, Width, std::int16_t)
#undef TB_GET

// A setter that compares first: an equal value changes nothing.
#define TB_SET(name, field, type, id, conv)                                  \
    void USToolBar::name(std::int16_t i, type v) {                           \
        if (!valid(i)) return;                                               \
        auto& f = buttons_[static_cast<std::size_t>(i)].field;               \
        if (f == conv(v)) return;                                            \
        f = conv(v);                                                         \
        ButtonPropertyChanged(id, i);                                        \
    }
#define TB_SAME(v) (v)
#define TB_INT(v) static_cast<std::int32_t>(v)
TB_SET(ButtonCaption, Caption, const std::string&, 1, TB_SAME)
TB_SET(ButtonEnabled, Enabled, bool, 2, TB_SAME)
TB_SET(ButtonKey, Key, const std::string&, 3, TB_SAME)
TB_SET(ButtonIconSize, IconSize, std::int16_t, 5, TB_SAME)
TB_SET(ButtonToolTipText, ToolTipText, const std::string&, 6, TB_SAME)
TB_SET(ButtonForeColor, ForeColor, std::uint32_t, 7, TB_SAME)
TB_SET(ButtonStyle, Style, pelisk::ButtonStyle, 8, TB_INT)
TB_SET(ButtonState, State, std::int16_t, 9, TB_INT)
TB_SET(ButtonValue, Value, bool, 10, TB_SAME)
TB_SET(ButtonAlignment, Alignment, ENUM_ICON_ALIGNMENT, 12, TB_INT)
TB_SET(ButtonType, Type, ENUM_BUTTON_TYPE, 13, TB_INT)
TB_SET(ButtonUseMaskColor, UseMaskColor, bool, 14, TB_SAME)
TB_SET(ButtonMaskColor, MaskColor, std::uint32_t, 15, TB_SAME)
#undef TB_SET
#undef TB_SAME
#undef TB_INT

void USToolBar::ButtonIcon(std::int16_t i, const com::Ref<com::Picture>& v) {
    if (!valid(i)) return;
    // Pictures are not compared, so assigning the same one again still prepares the icon and
    // repaints the button.
    buttons_[static_cast<std::size_t>(i)].Icon = v;
    ButtonPropertyChanged(4, i);
}

void USToolBar::ButtonFont(std::int16_t i, const com::Ref<com::Font>& v) {
    if (!valid(i)) return;
    com::Ref<com::Font>& f = buttons_[static_cast<std::size_t>(i)].Font;
    // Fonts are compared by their attributes: a different object that looks the same is ignored,
    // and the button keeps the font object it has.
    if (f && v && f->Name() == v->Name() && f->Bold() == v->Bold() && f->Italic() == v->Italic() && f->Size() == v->Size() &&
        f->Strikethrough() == v->Strikethrough() && f->Underline() == v->Underline() && f->Weight() == v->Weight())
        return;
    // Catches a null assigned over a null, which the comparison above cannot see because it needs
    // both fonts.
    if (f == v) return;
    f = v;
    ButtonPropertyChanged(11, i);
}

// The geometry setters only store: the next measure puts the computed values back.
void USToolBar::ButtonHeight(std::int16_t i, std::int16_t v) { if (valid(i)) buttons_[static_cast<std::size_t>(i)].Height = v; }
void USToolBar::ButtonLeft(std::int16_t i, std::int16_t v) { if (valid(i)) buttons_[static_cast<std::size_t>(i)].Left = v; }
void USToolBar::ButtonRHeight(std::int16_t i, std::int16_t v) { if (valid(i)) buttons_[static_cast<std::size_t>(i)].RHeight = v; }
void USToolBar::ButtonTop(std::int16_t i, std::int16_t v) { if (valid(i)) buttons_[static_cast<std::size_t>(i)].Top = v; }
void USToolBar::ButtonWidth(std::int16_t i, std::int16_t v) { if (valid(i)) buttons_[static_cast<std::size_t>(i)].Width = v; }

// Does only the work that the changed property needs. The ids are the ones the setters pass. Where
// the width can change, measuring starts at button i, since the positions of the buttons after it
// depend on it; a colour or tooltip repaints just that button. The index is not checked here, so
// callers must have validated it.
void USToolBar::ButtonPropertyChanged(std::int32_t id, std::int16_t i) {
    ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
    ButtonRuntimeState& s = states_[static_cast<std::size_t>(i)];
    const auto last = static_cast<std::int16_t>(count_);
    switch (id) {
    case 1:
        MeasureButtons(i, false);
        PaintAllButtons(true, i, last);
        PaintAllButtons(false, 1, -1);
        break;
    case 2:
        // Enabling overwrites the state: a button in state 2 that is disabled goes to 5, and
        // enabling it again gives 0, not 2.
        b.State = s.CurrentState = b.Enabled ? 0 : 5;
        PaintAllButtons(true, 1, last);
        break;
    case 3: break;
    case 4:
        step([&] { PrepareButtonIcon(i); });
        PaintAllButtons(true, i, i);
        PaintAllButtons(false, 1, -1);
        break;
    case 5:
        MeasureButtons(i, true);
        set_width_twips(required_width_);
        PaintAllButtons(false, 1, last);
        PaintAllButtons(false, 1, -1);
        break;
    case 6:
    case 7:
    case 14:
    case 15: PaintAllButtons(true, i, i); break;
    case 8:
        MeasureButtons(i, false);
        set_width_twips(required_width_);
        PaintAllButtons(true, i, last);
        break;
    case 9:
        s.CurrentState = b.State;
        PaintAllButtons(true, i, i);
        break;
    case 10:
        // Value carries State, CurrentState and IsDown along with it. Setting State (case 9) does
        // not work the other way: it leaves Value and IsDown alone.
        b.State = s.CurrentState = b.Value ? 2 : 0;
        s.IsDown = b.Value;
        PaintAllButtons(true, i, i);
        break;
    case 11:
    case 13:
        MeasureButtons(i, false);
        set_width_twips(required_width_);
        PaintAllButtons(false, 1, last);
        break;
    case 12:
        MeasureButtons(i, false);
        PaintAllButtons(false, 1, last);
        break;
    default: break;
    }
}

// ---- layout ---------------------------------------------------------------------------------

com::Ref<com::Font> USToolBar::measuring_font(const ToolbarButton& b) const {
    // The fallback order is the same as in AddButton: the button's own font, the container's, then
    // the default.
    if (b.Font) return b.Font;
    return Ambient().Font ? Ambient().Font : com::Font::default_font();
}

// Lays the buttons out from left to right. Each Left comes from the button before, so everything
// before from must already be measured. The result is in the buttons' geometry and in
// required_width_, which callers apply to the control themselves.
void USToolBar::MeasureButtons(std::int16_t from, bool then_resize) {
    require_live("MeasureButtons");
    // An empty bar returns with these values. 435 twips are the 29 pixels that RequiredHeight also
    // starts from.
    required_width_ = 400;
    base_height_ = 435;
    if (count_ < 1) return;
    win::HDC dc = center_.dc ? center_.dc : scratch_.dc;
    const int strip_h = center_.h;
    int w = 0, h = 0;  // kept from the button before, as an unknown alignment leaves them
    for (std::int32_t i = std::max<std::int32_t>(from, 0); i <= count_; ++i) {
        ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        step([&] {
            // Two pixels separate neighbours: after a button at Left 31 with Width 24, the next
            // starts at 31 + 24 + 2 = 57.
            int left = i > 0 ? buttons_[static_cast<std::size_t>(i - 1)].Left + buttons_[static_cast<std::size_t>(i - 1)].Width + 2
                             : (i + 1 <= count_ ? buttons_[static_cast<std::size_t>(i + 1)].Left : 0);
            int top;
            if (b.Type == static_cast<std::int32_t>(ENUM_BUTTON_TYPE::Separator)) {
                top = 4;
                w = 2;
                h = strip_h - 9;
                b.RHeight = static_cast<std::int16_t>(h);
            } else {
                top = 2;
                int tw = 0, th = 0;
                if (!b.Caption.empty()) {
                    com::Ref<com::Font> f = measuring_font(b);
                    win::HGDIOBJ old = win::SelectObject(dc, f->handle());
                    win::RECT r{0, 0, 0, 0};
                    // DT_CALCRECT makes the call fill r with the size of the text and draw
                    // nothing. The old font goes back afterwards, so the strip's context does not
                    // hold on to the button's font.
                    DrawTextAuto(dc, b.Caption, -1, r, win::DT_CALCRECT | win::DT_SINGLELINE);
                    win::SelectObject(dc, old);
                    tw = r.right - r.left;
                    th = r.bottom - r.top;
                }
                const int s = b.IconSize;
                const bool icon = b.Icon != nullptr, caption = !b.Caption.empty();
                if (icon && !caption) {
                    // An icon of 16 gives a square of 24, the same size that a button with neither
                    // icon nor caption gets below.
                    w = h = s + 8;
                } else if (icon) {
                    if (b.Alignment == 0 || b.Alignment == 1) {
                        // Caption beside the icon: with text 40 by 13 and an icon of 16, the width
                        // is 40 + 16 + 12 = 68 and the height 16 + 8 = 24.
                        w = tw + s + 12;
                        h = th <= s ? s + 8 : th + 8;
                    } else if (b.Alignment == 2 || b.Alignment == 3) {
                        // Caption and icon stacked: the same text and icon give a width of 40 + 8
                        // = 48 and a height of 13 + 16 + 13 = 42.
                        w = tw <= s ? s + 8 : tw + 8;
                        h = th + s + 13;
                    }
                } else if (!caption) {
                    w = h = 24;
                } else {
                    w = tw + 8;
                    h = th + 8;
                }
                // Added after the shape is chosen, so an icon-only button of 24 by 24 becomes 37
                // wide and stays 24 high.
                if (b.Style == static_cast<std::int32_t>(ButtonStyle::Dropdown_button)) w += 13;
                // RHeight follows the strip and is what gets painted and hit-tested, while Height
                // follows the content and feeds RequiredHeight. A strip of 31 gives 31 - 4 - 1 =
                // 26.
                b.RHeight = static_cast<std::int16_t>(strip_h - 2 * top - 1);
            }
            b.Left = static_cast<std::int16_t>(left);
            b.Top = static_cast<std::int16_t>(top);
            b.Width = static_cast<std::int16_t>(w);
            b.Height = static_cast<std::int16_t>(h);
        });
    }
    const ToolbarButton& last = buttons_[static_cast<std::size_t>(count_)];
    // The gap, the left strip (9) and the right strip (13) are added before converting to twips: a
    // last button at Left 60 with Width 24 needs (84 + 24) * 15 = 1620.
    std::int64_t need = (static_cast<std::int64_t>(last.Left) + last.Width + 2 + 9 + 13) * 15;
    // The width has to fit 16 bits. At 2185 pixels, 32775 twips no longer do, and the result falls
    // back to 400.
    required_width_ = need <= 32767 && need >= -32768 ? static_cast<std::int16_t>(need) : 400;
    if (then_resize) Arrange();
}

std::int32_t USToolBar::RequiredHeight() const {
    int h = 29;
    for (std::int32_t i = 1; i <= count_; ++i) {
        const ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        // Only the tallest button of type 0 counts: a Height of 42 gives 47 pixels, or 705 twips.
        // Heights must be measured beforehand.
        if (b.Type == 0 && b.Height + 5 > h) h = b.Height + 5;
    }
    return h * 15;
}

void USToolBar::Arrange() {
    // Changing the control's size below can raise a resize, which leads back here; the flag ends
    // that recursion.
    if (arranging_) return;
    arranging_ = true;
    step([&] {
        if (UserWidth() < 400) UserWidth(400);
        if (UserHeight() < static_cast<float>(RequiredHeight())) UserHeight(static_cast<float>(RequiredHeight()));
    });
    step([&] {
        win::RECT c{};
        win::GetClientRect(vb::Control::hWnd(), &c);
        const int w = c.right, h = c.bottom;
        left_.x = 0;
        left_.resize(9, h - 2);
        center_.x = 9;
        center_.resize(w - 21, h - 2);
        // At a client width of 200 the centre is 179 wide and covers columns 9 to 187, and the
        // right strip starts at 187, so the two share one column.
        right_.x = w - 13;
        right_.resize(13, h - 2);
        for (std::int32_t i = 1; i <= count_; ++i) {
            ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
            // FitButtons paints with RHeight before the buttons are measured again, so the new
            // strip height has to be put in first.
            b.RHeight = static_cast<std::int16_t>(b.Type == 1 ? center_.h - 9 : center_.h - 2 * b.Top - 1);
        }
        FitButtons();
        PaintEndPanel(colours_[RightColor2], colours_[RightColor1]);
        MeasureButtons(1, false);
        RepaintStripBackground();
        PaintAllButtons(false, 1, -1);
    });
    arranging_ = false;
    present_all();
}

bool USToolBar::FitButtons() {
    require_live("FitButtons");
    bool hidden = false;
    // This comes to one pixel less than the centre strip: a strip of 179 gives 178. A button of
    // Width 24 at Left 150 ends at 174 and is shown; at Left 160 it ends at 184 and is hidden.
    const float visible = static_cast<float>(center_.w + 21 - 9 - 13);
    for (std::int32_t i = count_; i >= 1; --i) {
        ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        ButtonRuntimeState& s = states_[static_cast<std::size_t>(i)];
        step([&] {
            if (b.Left + b.Width <= visible) {
                s.IsShown = true;
                if (b.Type == 1) PaintSeparator(colours_[GripperColor], b.Left, b.Top, b.RHeight);
                else PaintButton(center_, s.CurrentState, b.Left, b.Top, b.Width, b.RHeight, static_cast<std::int16_t>(i));
            } else {
                s.IsShown = false;
                hidden = true;
                // A button that does not fit is covered with the background gradient, in the
                // scratch strip as well as in the centre, so no part of it remains visible.
                PaintGradientBox(center_.dc, colours_[GradientColor1], colours_[GradientColor2], b.Left, 0,
                                             b.Width + 1, center_.h - 2, false, 0);
                PaintGradientBox(scratch_.dc, colours_[GradientColor1], colours_[GradientColor2], b.Left, 0,
                                             b.Width + 1, center_.h - 2, false, 0);
            }
        });
    }
    present(center_);
    // Stored after the loop, so that a later restore brings back the strip with the fitted buttons
    // on it.
    center_.store();
    return hidden;
}

std::int16_t USToolBar::DeleteButton(std::int16_t i) {
    require_live("DeleteButton");
    if (i > count_ || i < 0) return -1;
    // Reached on an empty bar only with index 0, since any higher index has already returned -1.
    if (count_ < 1) return 0;
    // Slot 0 is never a button: deleting it would shift the first button into it.
    if (i == 0) return -1;
    // The room the button took, gap included. It is read now because the loop overwrites this
    // slot.
    const int shift = buttons_[static_cast<std::size_t>(i)].Width + 2;
    for (std::int32_t j = i; j < count_; ++j) {
        // Buttons and states move together, or a button would take on its neighbour's state. Every
        // later button's index drops by one, so indexes held by callers go out of date.
        buttons_[static_cast<std::size_t>(j)] = buttons_[static_cast<std::size_t>(j + 1)];
        states_[static_cast<std::size_t>(j)] = states_[static_cast<std::size_t>(j + 1)];
        buttons_[static_cast<std::size_t>(j)].Left = static_cast<std::int16_t>(buttons_[static_cast<std::size_t>(j)].Left - shift);
    }
    --count_;
    buttons_.resize(static_cast<std::size_t>(count_) + 1);
    states_.resize(static_cast<std::size_t>(count_) + 1);
    step([&] {
        const ToolbarButton& last = buttons_[static_cast<std::size_t>(count_)];
        set_width_twips((last.Left + last.Width + 2 + 9 + 13) * 15);
    });
    MeasureButtons(1, false);
    set_width_twips(required_width_);
    // Goes back to the base height; Arrange raises it again when a remaining button needs more.
    step([&] { UserHeight(base_height_); });
    step([&] { RepaintStripBackground(); });
    PaintAllButtons(true, 1, -1);
    step([&] { PaintGripper(); });
    return static_cast<std::int16_t>(count_);
}

std::int16_t USToolBar::HitTestButton(std::int16_t x, std::int16_t y) const {
    for (std::int32_t i = 0; i <= count_; ++i) {
        const ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        // Coordinates are those of the centre strip, as Left and Top are. Edges do not count: with
        // Left 10 and Width 24, x hits from 11 to 33. Separators and hidden buttons are passed
        // over.
        if (states_[static_cast<std::size_t>(i)].IsShown && b.Type == 0 && b.Left < x && x < b.Left + b.Width && b.Top < y &&
            y < b.Top + b.RHeight)
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

std::uint32_t USToolBar::MixColors(std::uint32_t a, std::uint32_t b) {
    auto ch = [&](int shift) {
        // Averages one channel and shifts it back into place. 202 and 227 give 214.5, which rounds
        // to 214; an average cannot exceed 255, so nothing spills into the next channel.
        return static_cast<std::uint32_t>(round_even((((a >> shift) & 255) + ((b >> shift) & 255)) / 2.0)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

void USToolBar::Refresh() {
    require_live("Refresh");
    Arrange();
}

}  // namespace pelisk
