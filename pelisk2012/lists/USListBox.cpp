// USListBox: creation, the persisted properties, the layout in whole rows, the theme
// palettes and the lets of the look and control properties.
#include "pelisk2012/lists/USListBox.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/lists/variant_values.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"

namespace pelisk {

namespace {

// The four colours that differ from theme to theme. Values are 0xBBGGRR, red in the low byte, as
// ColorToComponents splits them: 0xF2CEB3 is red B3, green CE, blue F2.
struct Palette {
    std::uint32_t border, sel1, sel2, sel_border;
};
// The theme's number picks the row directly, so the rows must stay in the order of ENUM_THEME.
// ApplyThemeColors tests for 0 to 2 with fixed numbers; a row added here stays out of reach until
// that test is widened.
constexpr Palette palettes[] = {
    {0xF2CEB3, 0xFDE6CF, 0xFDE6CF, 0xE7A665},  // Office Blue
    {0xBEBEBE, 0xE0E0E0, 0xE0E0E0, 0x404040},  // Office Silver
    {0xDBC9BA, 0xFDE6CF, 0xFDE6CF, 0xE7A665},  // Windows 8
};

}  // namespace

// 0x80000005 has the top bit set, so the mask leaves index 5 and the system's window background
// comes back, cut to 24 bits. A value without the top bit is returned untouched.
std::uint32_t TranslateSysColor(std::uint32_t c) {
    if (c & 0x80000000u) return win::GetSysColor(static_cast<int>(c & 0x7FFFFFFFu)) & 0xFFFFFF;
    return c;
}

// 0xFDE6CF gives CF, E6, FD. The channels stay in the range 0 to 255 although their type is 16
// bits wide; they are not shifted into the high byte.
void ColorToComponents(std::uint32_t c, std::uint16_t (&rgb)[3]) {
    rgb[0] = static_cast<std::uint16_t>(c & 0xFF);
    rgb[1] = static_cast<std::uint16_t>((c >> 8) & 0xFF);
    rgb[2] = static_cast<std::uint16_t>((c >> 16) & 0xFF);
}

USListBox::USListBox() = default;
USListBox::~USListBox() = default;

// The scroll bar is registered along with the list because UserControl_Initialize loads its bar by
// the class name "USScrollBar".
void USListBox::register_class() {
    USScrollBar::register_class();
    vb::register_control("USListBox", [] { return com::Ref<vb::Control>(com::make_ref<USListBox>()); });
}

// A client rectangle starts at 0,0, so its right edge is the width. Before the window exists the
// zeroed rectangle gives 0.
int USListBox::inner_width() const {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    return rc.right;
}

// Gives 0 without a window, as inner_width does. The layout divides this height into rows and
// compares it again after snapping.
int USListBox::inner_height() const {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    return rc.bottom;
}

// ---- creation -----------------------------------------------------------------------------

void USListBox::UserControl_Initialize() {
    // The layout, the row rectangles and the mouse positions are all worked out in pixels, so the
    // control and its surface both use that scale.
    ScaleMode(vb::ScaleMode::Pixels);
    // The list's key handling sees the keys typed into its surface first.
    KeyPreview(true);
    // Taken before the surface is created, which is given this font in the next step.
    m_Font = com::Font::default_font();
    // Each constituent is created in a step of its own, so a failure in one leaves only its
    // pointer null and the others are still made. That is why the connections below test each
    // pointer first.
    step([&] {
        iScr = static_cast<vb::PictureBox*>(&controls().Add("VB.PictureBox", "iScr"));
        iScr->BorderStyle(0);
        iScr->ScaleMode(vb::ScaleMode::Pixels);
        iScr->BackColor(back_normal_);
        iScr->Font(m_Font);
        iScr->Visible(true);
    });
    step([&] {
        // The bar as the list was designed with it: vertical, empty, hidden.
        com::PropertyBag design;
        design.put("Width", vb::Variant(scroll_bar_width_));
        design.put("Height", vb::Variant(100));
        design.put("Visible", vb::Variant(false));
        design.put("Max", vb::Variant(0));
        design.put("LargeChange", vb::Variant(1));
        Bar = static_cast<USScrollBar*>(&controls().load("USScrollBar", "Bar", -1, nullptr, design));
    });
    step([&] {
        txtEdit = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "txtEdit"));
        txtEdit->BorderStyle(0);
    });
    step([&] {
        tmrDragScroll = static_cast<vb::TimerControl*>(&controls().Add("VB.Timer", "tmrDragScroll"));
        // The timer stays off until a drag needs scrolling; each tick then goes to
        // drag_scroll_tick.
        tmrDragScroll->Enabled(false);
    });
    // The handlers capture this, so their connections are kept in links_ and must be dropped
    // before the control goes; UserControl_Terminate clears them.
    if (iScr) {
        links_.emplace_back(iScr->Paint.connect([this] { step([&] { iScr_Paint(); }); }));
        links_.emplace_back(iScr->MouseDown.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { iScr_MouseDown(b, s, x, y); }));
        links_.emplace_back(iScr->MouseMove.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { iScr_MouseMove(b, s, x, y); }));
        links_.emplace_back(iScr->MouseUp.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { iScr_MouseUp(b, s, x, y); }));
        // A click is passed on only while some row is current, so clicking in a list without a
        // current row raises nothing for the caller.
        links_.emplace_back(iScr->Click.connect([this] {
            if (list_index_ > -1) Click.raise();
        }));
        links_.emplace_back(iScr->DblClick.connect([this] {
            if (list_index_ > -1) DblClick.raise();
        }));
        links_.emplace_back(iScr->GotFocus.connect([this] { iScr_GotFocus(); }));
        links_.emplace_back(iScr->LostFocus.connect([this] { iScr_LostFocus(); }));
    }
    if (Bar) {
        links_.emplace_back(Bar->Change.connect([this] { step([&] { Bar_Change(); }); }));
        links_.emplace_back(Bar->Scroll.connect([this] { step([&] { Bar_Scroll(); }); }));
    }
    if (txtEdit) {
        links_.emplace_back(txtEdit->KeyPress.connect([this](std::int16_t& k) { txtEdit_KeyPress(k); }));
        // Leaving the edit box closes it without storing the text. The test for visibility ignores
        // a focus loss that arrives when the box is already hidden.
        links_.emplace_back(txtEdit->LostFocus.connect([this] {
            if (txtEdit->Visible()) step([&] { close_editor(false); });
        }));
    }
    if (tmrDragScroll) links_.emplace_back(tmrDragScroll->TimerEvent.connect([this] { step([&] { drag_scroll_tick(); }); }));
    m_ScrollIntoView = true;
    m_PrevIndex = -1;
    m_SelectY = -1;
}

// Runs for a newly placed control in place of UserControl_ReadProperties. The table fills the
// members with their starting values, then the surface, the stripe channels and the theme are
// brought into line with them, and the list starts with no current row and the first item on top.
void USListBox::UserControl_InitProperties() {
    properties().init(*this, com::each_step);
    // The surface got the default font at creation, but the table may since have put the
    // container's font into m_Font, so it is handed over again.
    step([&] {
        if (iScr) iScr->Font(m_Font);
    });
    step([&] { iScr->BackColor(back_normal_); });
    rebuild_vertices();
    step([&] { Theme(theme_); });
    list_index_ = -1;
    m_TopIndex = 0;
}

// Scrolling stops first, so no tick works on a store being emptied. The subclassing is ended while
// cSub still holds its object, and m_Subclassed keeps that from happening twice. The event
// connections go last.
void USListBox::UserControl_Terminate() {
    stop_drag_scroll();
    store_.clear();
    m_ImageList = nullptr;
    m_MouseDown = false;
    if (m_Subclassed) {
        step([&] { cSub->sc_Terminate(); });
        m_Subclassed = false;
    }
    cSub = nullptr;
    links_.clear();
}

void USListBox::UserControl_EnterFocus() {
    // The focus that reaches the control itself belongs to its drawing surface.
    if (iScr && win::GetFocus() == hWnd()) step([&] { win::SetFocus(iScr->hWnd()); });
}

// ---- colours and theme --------------------------------------------------------------------

void USListBox::rebuild_vertex(std::uint32_t colour, std::uint16_t (&rgb)[3]) {
    // A system colour is resolved here, so the stored channels are a snapshot: they keep the old
    // shade until they are rebuilt, even if the system's colour changes.
    ColorToComponents(TranslateSysColor(colour), rgb);
}

void USListBox::rebuild_vertices() {
    rebuild_vertex(back_g1_, g1_rgb_);
    rebuild_vertex(back_g2_, g2_rgb_);
}

// Follows each let of Theme from the property table. It goes through the public setters so that
// every colour has its own notification and follow-up, and it overwrites colours the caller chose
// before. Only the four palette colours depend on the theme; the others are the same for all, and
// the two stripe colours are left alone.
void USListBox::ApplyThemeColors() {
    step([&] { BorderStyle(ENUM_BORDER_STYLE::Fixed_Single); });
    const int t = static_cast<int>(theme_);
    // Keeps the index inside the palette table. The border style has already been set by then, so
    // a theme number outside the range changes the border but no colour.
    if (t < 0 || t > 2) return;
    const Palette& p = palettes[t];
    step([&] { BackNormal(0x80000005u); });
    step([&] { BackSelected(0xC0FFFF); });
    step([&] { ForeColorNormal(0); });
    step([&] { ForeColorSelected(0x004080); });
    step([&] { BorderColor(p.border); });
    step([&] { SelectedListColor1(p.sel1); });
    step([&] { SelectedListColor2(p.sel2); });
    step([&] { SelectedListBorderColor(p.sel_border); });
    step([&] { ShadowColorText(0x80000015u); });
    step([&] { ListGradient(true); });
}

// The surface has a background colour of its own that must follow, so this setter is written by
// hand. Its table row asks for no follow-up, which leaves the notification and the repaint to be
// done here.
void USListBox::BackNormal(std::uint32_t v) {
    back_normal_ = v;
    notify("BackNormal");
    step([&] { iScr->BackColor(v); });
    step([&] { repaint(); });
}

// ---- look and control properties ---------------------------------------------------------

void USListBox::Enabled(bool v) {
    // Keeps a reference to the control while the calls below run, since the notification may reach
    // code that lets go of the list.
    const auto keep = com::hold(this);
    // The base class is named explicitly because a plain Enabled(v) would call this override again
    // without end.
    step([&] { vb::UserControl::Enabled(v); });
    notify("Enabled");
    step([&] { iScr->Enabled(v); });
    step([&] { Bar->Enabled(v); });
}

// A null font is turned away before anything changes, so m_Font keeps its last font and no
// notification goes out.
void USListBox::Font(com::Ref<com::Font> f) {
    if (!f) return;
    m_Font = f;
    notify("Font");
    step([&] { iScr->Font(f); });
    step([&] { repaint(); });
}

// Like BackNormal, it stores, notifies, passes the colour to the surface and repaints, because its
// table row does none of this itself.
void USListBox::ForeColorNormal(std::uint32_t v) {
    fore_normal_ = v;
    notify("ForeColorNormal");
    step([&] { iScr->ForeColor(v); });
    step([&] { repaint(); });
}

// Follow-up of ItemOffset and ItemTextLeft. The rows are measured first, so the right edges set
// afterwards for a visible bar are not overwritten by the measuring.
void USListBox::remeasure_rows() {
    step([&] { MeasureItems(); });
    step([&] {
        if (Bar->Visible()) SetRowRightEdges(bar_width());
    });
    step([&] { repaint(); });
}

// The list keeps no copy of the pointer; it is read from the surface, and 0 stands in when there
// is none.
std::int16_t USListBox::MousePointer() const { return iScr ? iScr->MousePointer() : 0; }

void USListBox::MousePointer(std::int16_t v) {
    step([&] { iScr->MousePointer(v); });
    notify("MousePointer");
}

com::Ref<com::Picture> USListBox::MouseIcon() const { return iScr ? iScr->MouseIcon() : nullptr; }

void USListBox::MouseIcon(com::Ref<com::Picture> p) {
    step([&] { iScr->MouseIcon(std::move(p)); });
    notify("MouseIcon");
}

// A null object, one that is not a control, or a control of another class leaves the earlier
// binding as it was. The key is stored without a check, since the image list is looked up only
// when drawing. The reference is held until another control is bound or the list terminates.
void USListBox::SetUSImageList(com::Object* ImageListControl, const vb::Variant& Key) {
    require_live("SetUSImageList");
    auto* c = dynamic_cast<vb::Control*>(ImageListControl);
    if (!c || !vb::ascii_iequal(c->class_name(), "USImageList")) return;
    m_ImageList = com::Ref<com::Object>(ImageListControl);
    m_ImageListKey = Key;
    step([&] { repaint(); });
}

void USListBox::Refresh() {
    require_live("Refresh");
    step([&] { UpdateScrollBar(); });
    step([&] { RedrawList(); });
}

// ---- layout -------------------------------------------------------------------------------

void USListBox::UserControl_Resize() { step([&] { layout(); }); }

// Fits everything to the control's size in a fixed order: row height, number of whole rows, the
// control's own height, the constituents, the row rectangles, then the bar and the drawing. Each
// stage uses the results of the one before, so they cannot be swapped freely.
void USListBox::layout() {
    // A resize can arrive before the surface and the bar have been created; there is nothing to
    // lay out then.
    if (!iScr || !Bar) return;
    ++layout_depth_;
    // Lowers the depth count on every way out of the method. The count goes above 1 when the
    // height change below brings the layout back into itself.
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{layout_depth_};
    const int b = border_style_ == ENUM_BORDER_STYLE::Fixed_Single ? 1 : 0;
    // Row height: one line of the surface's font, or ItemHeight when that is taller.
    int text_height = 0;
    // Measures on the screen's device context. The old font is selected back before the context is
    // released, and text_height stays 0 if the measuring fails.
    step([&] {
        win::HDC dc = win::GetDC(win::HWND{});
        win::HGDIOBJ old = win::SelectObject(dc, iScr->Font()->handle());
        win::TEXTMETRIC tm{};
        win::GetTextMetrics(dc, &tm);
        win::SelectObject(dc, old);
        win::ReleaseDC(win::HWND{}, dc);
        text_height = tm.tmHeight;
    });
    // With ItemHeight 21, a 16-pixel font gives rows of 21 and a 24-pixel font rows of 24. In
    // automatic mode ItemHeight is ignored and the text alone decides.
    m_RowHeight = item_height_auto_ ? text_height : std::max(item_height_, text_height);
    // The division drops a partly visible row. With a row height of 0 it is skipped, and the
    // earlier row count stays.
    if (m_RowHeight > 0) visible_rows_ = inner_height() / m_RowHeight;
    // The control's height snaps to whole rows; the size change comes back here and finds
    // the same numbers.
    step([&] {
        // With a border, rows of 21 and an inner height of 100, four rows fit and want is 4 * 21 +
        // 1 = 85. The nested pass finds 85 / 21 = 4 rows and 85 again, so it changes nothing and
        // the recursion ends.
        const int want = visible_rows_ * m_RowHeight + b;
        if (want != inner_height() && want >= 0) {
            win::RECT r = bounds();
            // The bounds are outer measures while want is an inner one, so the difference between
            // the two heights is added back. An outer height of 104 around an inner 100 becomes 85
            // + 4 = 89.
            r.bottom = r.top + want + (r.bottom - r.top - inner_height());
            set_bounds(r);
        }
    });
    // Read only now, because the snapping may have changed the size.
    const int w = inner_width(), h = inner_height();
    // The surface gives up the bar's width only if the bar was showing before this pass; the bar
    // itself is hidden just below and updated later.
    step([&] { iScr->set_bounds(win::RECT{0, 0, w - (Bar->Visible() ? bar_width() : 0), h}); });
    // Stays set through the measuring and the first bar update. The second update runs with it
    // cleared, so the two calls are not duplicates for code that tests the flag.
    m_Resizing = true;
    step([&] {
        const int bw = std::max(1, scroll_bar_width_);
        // Places the bar at the right, inside the border. For a width of 200, a bar of 13 and a
        // border of 1 it spans 186 to 199. The width is at least 1, even if ScrollBarWidth is 0 or
        // negative.
        Bar->set_bounds(win::RECT{w - bw - b, b, w - b, h - b});
        Bar->Visible(false);
    });
    // A negative count is raised to 0 first, since converting it to an unsigned size would ask for
    // an enormous vector. Both vectors get one empty rectangle for each visible row, so the same
    // row number indexes either of them.
    m_RowRects.assign(static_cast<std::size_t>(std::max(0, visible_rows_)), win::RECT{});
    m_TextRects.assign(m_RowRects.size(), win::RECT{});
    step([&] { MeasureItems(); });
    step([&] { UpdateScrollBar(); });
    m_Resizing = false;
    step([&] { UpdateScrollBar(); });
    step([&] { RedrawList(); });
}

// ---- persistence --------------------------------------------------------------------------

// Keys of the reading's order that name no row: the surface takes the font and the back
// colour once more, and the colours the drawing works with are taken before the rest is read.
constexpr const char* font_again_key = "Font (surface)";
// These keys are compared by value in UserControl_ReadProperties. One added to the reading order
// without a branch there has no effect.
constexpr const char* back_again_key = "BackNormal (surface)";
constexpr const char* drawing_colours_key = "(drawing colours)";

// The table is built once, on the first call, and shared by all list boxes. Its functions
// therefore receive the instance as p and must not capture anything from a particular list.
const com::PropertyTable<USListBox>& USListBox::properties() {
    static const com::PropertyTable<USListBox> table = [] {
        using P = USListBox;
        using com::after::changed;
        using com::after::nothing;
        using com::after::repaint;
        com::PropertyTable<P> t;
        constexpr std::uint32_t relayout = com::after::relayout;
        // The three follow-ups a row can ask for are defined here once; rows combine them as
        // flags, for example changed | repaint.
        t.on(changed, [](P& p, const com::PropertyRow<P>& r) { p.notify(r.name.c_str()); });
        t.on(relayout, [](P& p, const com::PropertyRow<P>&) { step([&] { p.layout(); }); });
        t.on(repaint, [](P& p, const com::PropertyRow<P>&) { step([&] { p.repaint(); }); });
        // In the interface's order, in its runs; a setter that does more than store and follow
        // up is the list's own.
        t.member(&P::theme_, "Theme", 0x68030033, ENUM_THEME::Windows_8).and_then(&P::ApplyThemeColors).in_group(look);
        t.member(&P::sel_border_color_, "SelectedListBorderColor", 0x68030032, 0xE7A665u).in_group(look);
        t.member(&P::sel_color1_, "SelectedListColor1", 0x68030031, 0xFDE6CFu).in_group(look);
        t.member(&P::sel_color2_, "SelectedListColor2", 0x68030030, 0xFDE6CFu).in_group(look);
        // The row asks for nothing after a let because the named setter already notifies and
        // repaints; flags here would make both happen twice. The other rows that pair nothing with
        // let_by work the same way.
        t.member(&P::back_normal_, "BackNormal", 0x6803002C, 0x80000005u, nothing).let_by(&P::BackNormal).in_group(look);
        t.member(&P::back_selected_, "BackSelected", 0x6803002B, 0xC0FFFFu, changed | repaint).in_group(look);
        // The stripes' two colours are drawn from their vertex channels.
        t.member(&P::back_g1_, "BackSelectedG1", 0x6803002A, 0xF9F9F9u, changed | repaint)
            .and_then([](P& p) { p.rebuild_vertex(p.back_g1_, p.g1_rgb_); })
            .in_group(look);
        t.member(&P::back_g2_, "BackSelectedG2", 0x68030029, 0xF9F9F9u, changed | repaint)
            .and_then([](P& p) { p.rebuild_vertex(p.back_g2_, p.g2_rgb_); })
            .in_group(look);
        t.member(&P::fore_normal_, "ForeColorNormal", 0x68030025, 0u, nothing).let_by(&P::ForeColorNormal).in_group(look);
        t.member(&P::fore_selected_, "ForeColorSelected", 0x68030024, 0x4080u, changed | repaint).in_group(look);
        t.member(&P::border_color_, "BorderColor", 0x68030007, 0xDBC9BAu).in_group(look);
        t.member(&P::shadow_color_, "ShadowColorText", 0x68030003, 0x80000015u).in_group(look);
        // Not kept in a form.
        t.member(&P::gradient_mode_, "GradientMode", 0x6803002F, ENUM_POSITION::Horizontal).not_stored().in_group(look);
        t.member(&P::border_style_, "BorderStyle", 0x6803002E, ENUM_BORDER_STYLE::Fixed_Single)
            .and_then([](P& p) { step([&] { p.RedrawList(); }); })
            .in_group(look);
        t.member(&P::alignment_, "Alignment", 0x6803002D, ENUM_ALIGNMENTS::To_Left_Justify, changed | repaint)
            .in_group(look);
        t.member(&P::select_mode_, "SelectMode", 0x68030004, ENUM_SELECT_MODE::Single, nothing)
            .let_by(&P::SelectMode)
            .in_group(selection);
        t.member(&P::order_type_, "OrderType", 0x68030009, ENUM_ORDER_TYPE::Ascendent).in_group(ordering);
        t.member(&P::visible_rows_, "VisibleRows", 0x68030001, 8).in_group(rows);
        t.member(&P::scroll_bar_width_, "ScrollBarWidth", 0x68030008, 13, nothing)
            .let_by(&P::ScrollBarWidth)
            .in_group(rows);
        t.member(&P::word_wrap_, "WordWrap", 0x68030000, false, changed | repaint).in_group(editing);
        // Stored as set on the window; a new list leaves it as it is.
        t.accessor<bool>(
             "Enabled", 0x68030028, [](const P& p) { return p.Enabled(); },
             [](P& p, bool v) { p.vb::UserControl::Enabled(v); }, true, nothing)
            .let_by(&P::Enabled)
            .with(com::stored::init_skipped)
            .in_group(control);
        // The current row drawn again, with its frame or without.
        t.member(&P::focus_, "Focus", 0x68030027, true)
            .and_then([](P& p) {
                step([&] {
                    if (p.focus_) p.DrawSelectionFrame(p.list_index_);
                    else p.DrawItem(p.list_index_);
                });
            })
            .in_group(control);
        // Written against the container's font (or none), read against it or the default font;
        // a font that is no object is not taken.
        t.member(&P::m_Font, "Font", 0x68030026, 0, nothing)
            .default_from([](const P& p) {
                const com::Ref<com::Font> a = p.Ambient().Font;
                return a ? vb::Variant(a) : vb::Variant::nothing();
            })
            .starts_from([](const P& p) { return vb::Variant(lists::container_font(p)); })
            .read_by([](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant&) {
                p.m_Font = bag.read_font(key, lists::container_font(p));
            })
            .shown_by([](const P& p) { return p.m_Font ? vb::Variant(p.m_Font) : vb::Variant::nothing(); })
            .let_with([](P& p, const vb::Variant& v) {
                if (v.is_object() && !v.is_nothing()) p.Font(vb::ref_cast<com::Font>(v.to_object()));
            })
            .in_group(control);
        t.member(&P::hover_selection_, "HoverSelection", 0x68030023, false)
            .and_then([](P& p) {
                // The row is drawn before the frame, since drawing the row afterwards would paint
                // over it.
                step([&] { p.DrawItem(p.list_index_); });
                step([&] { p.DrawSelectionFrame(p.list_index_); });
            })
            .in_group(control);
        // Both height properties need a full layout, because the row height decides how many rows
        // fit and what height the control snaps to. ItemOffset and ItemTextLeft only move content
        // inside the rows, so remeasuring is enough for them.
        t.member(&P::item_height_, "ItemHeight", 0x68030020, 21, changed | relayout | repaint).in_group(items);
        t.member(&P::item_height_auto_, "ItemHeightAuto", 0x6803001F, false, changed | relayout | repaint)
            .in_group(items);
        t.member(&P::item_offset_, "ItemOffset", 0x6803001E, 0).and_then(&P::remeasure_rows).in_group(items);
        t.member(&P::item_text_left_, "ItemTextLeft", 0x6803000F, 3).and_then(&P::remeasure_rows).in_group(items);
        t.member(&P::list_gradient_, "ListGradient", 0x6803000D, true).in_group(items);
        // The pointer and its icon live on the drawing surface.
        t.accessor<std::int16_t>(
             "MousePointer", 0x6803000A, [](const P& p) { return p.MousePointer(); },
             [](P& p, std::int16_t v) { p.iScr->MousePointer(v); }, std::int16_t{0}, nothing)
            .let_by(&P::MousePointer)
            .in_group(items);
        t.accessor<com::Ref<com::Picture>>(
             "MouseIcon", 0x6803000B, [](const P& p) { return p.MouseIcon(); },
             [](P& p, com::Ref<com::Picture> v) { p.iScr->MouseIcon(std::move(v)); }, vb::Variant::nothing(),
             nothing)
            .let_by(&P::MouseIcon)
            .with(com::stored::init_skipped)
            .in_group(items);
        t.member(&P::selection_picture_, "SelectionPicture", 0x68030005, vb::Variant::nothing(), changed | repaint)
            .with(com::stored::init_skipped)
            .in_group(items);
        // The order matters: Theme comes before the colours and the border style it can overwrite,
        // so values read later have the last word. The drawing colours come after BackSelectedG1
        // and BackSelectedG2, from which they are built.
        t.read_order({"Font", font_again_key, "Theme", "BorderStyle", "ForeColorNormal", "ForeColorSelected",
                      "ScrollBarWidth", "Enabled", "BackNormal", back_again_key, "BackSelected", "BackSelectedG1",
                      "BackSelectedG2", "Alignment", "Focus", "HoverSelection", "WordWrap", "ItemOffset", "ItemHeight",
                      "ItemHeightAuto", "ItemTextLeft", "OrderType", "SelectionPicture", "SelectMode", "MousePointer",
                      "MouseIcon", drawing_colours_key, "BorderColor", "SelectedListColor1", "SelectedListColor2",
                      "SelectedListBorderColor", "ShadowColorText", "ListGradient", "VisibleRows"});
        // Differs from the reading order in places and has none of the extra keys, which carry no
        // value to store. GradientMode is absent from both orders because it is not kept in a
        // form.
        t.write_order({"Font", "Theme", "BorderStyle", "Enabled", "ScrollBarWidth", "ForeColorNormal",
                       "ForeColorSelected", "BackNormal", "BackSelected", "BackSelectedG1", "BackSelectedG2",
                       "Alignment", "Focus", "HoverSelection", "WordWrap", "ItemHeight", "ItemHeightAuto", "ItemOffset",
                       "ItemTextLeft", "OrderType", "SelectionPicture", "SelectMode", "MousePointer", "MouseIcon",
                       "BorderColor", "SelectedListColor1", "SelectedListColor2", "SelectedListBorderColor",
                       "ShadowColorText", "ListGradient", "VisibleRows"});
        return t;
    }();
    return table;
}

// The table reads the properties in its own order and calls the lambda for keys that name no row.
// Only afterwards is the surface subclassed and the border drawn.
void USListBox::UserControl_ReadProperties(com::PropertyBag& bag) {
    m_UserMode = Ambient().UserMode;
    properties().read(
        *this, bag,
        [&](const std::string& key) {
            if (key == font_again_key) {
                iScr->Font(bag.read_font("Font", lists::container_font(*this)));
            } else if (key == back_again_key) {
                // The lookup result is used without a check, so the table must keep a row with the
                // key BackNormal. If the bag holds no such colour, the row's own default is used.
                const auto& row = *properties().find_key("BackNormal");
                iScr->BackColor(bag.read_color(row.key, com::PropertyValue<std::uint32_t>::from(row.fallback(*this))));
            } else if (key == drawing_colours_key) {
                // Clears the selection and the scroll position before the remaining properties are
                // read. Both stripe colours have been read by this point, so the channels built
                // here match them.
                list_index_ = -1;
                m_TopIndex = -1;
                rebuild_vertices();
            }
        },
        com::each_step);
    // Only a running form hooks the surface's window procedure; in design mode cSub stays null and
    // m_Subclassed stays false.
    if (m_UserMode && iScr) {
        step([&] {
            cSub = com::make_ref<cSelfSub>();
            cSub->sc_Subclass(iScr->hWnd(), 0, 1, this, false);
            // Each message is registered to be reported after the window has handled it; the list
            // receives it in zWndProc, as the callback passed to sc_Subclass.
            for (win::UINT msg : {win::WM_MOUSEWHEEL, win::UINT(0x100E), win::UINT(0x0282), win::WM_NCPAINT})
                cSub->sc_AddMsg(iScr->hWnd(), static_cast<std::int32_t>(msg), eMsgWhen::MSG_AFTER);
            // Set last, so it is true only when every call before it went through.
            // UserControl_Terminate relies on it to decide whether there is a subclassing to end.
            m_Subclassed = true;
        });
    }
    step([&] { draw_border(); });
}

void USListBox::UserControl_WriteProperties(com::PropertyBag& bag) {
    // The callback is empty because the writing order names only real properties. Each one is
    // written as a step of its own, so one that fails does not keep the rest from being saved.
    properties().write(*this, bag, [](const std::string&) {}, com::each_step);
}

}  // namespace pelisk
