// USListBox: creation, the persisted properties, the layout in whole rows, the theme
// palettes and the lets of the look and control properties.
#include "pelisk2012/lists/USListBox.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/gdi/text.h"

namespace pelisk {

namespace {

struct Palette {
    std::uint32_t border, sel1, sel2, sel_border;
};
constexpr Palette palettes[] = {
    {0xF2CEB3, 0xFDE6CF, 0xFDE6CF, 0xE7A665},  // Office Blue
    {0xBEBEBE, 0xE0E0E0, 0xE0E0E0, 0x404040},  // Office Silver
    {0xDBC9BA, 0xFDE6CF, 0xFDE6CF, 0xE7A665},  // Windows 8
};

}  // namespace

std::uint32_t TranslateSysColor(std::uint32_t c) {
    if (c & 0x80000000u) return win::GetSysColor(static_cast<int>(c & 0x7FFFFFFFu)) & 0xFFFFFF;
    return c;
}

void ColorToComponents(std::uint32_t c, std::uint16_t (&rgb)[3]) {
    rgb[0] = static_cast<std::uint16_t>(c & 0xFF);
    rgb[1] = static_cast<std::uint16_t>((c >> 8) & 0xFF);
    rgb[2] = static_cast<std::uint16_t>((c >> 16) & 0xFF);
}

USListBox::USListBox() = default;
USListBox::~USListBox() = default;

void USListBox::register_class() {
    USScrollBar::register_class();
    vb::register_control("USListBox", [] { return com::Ref<vb::Control>(com::make_ref<USListBox>()); });
}

int USListBox::inner_width() const {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    return rc.right;
}

int USListBox::inner_height() const {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    return rc.bottom;
}

// ---- creation -----------------------------------------------------------------------------

void USListBox::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    // The list's key handling sees the keys typed into its surface first.
    KeyPreview(true);
    m_Font = com::Font::default_font();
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
        tmrDragScroll->Enabled(false);
    });
    if (iScr) {
        links_.emplace_back(iScr->Paint.connect([this] { step([&] { iScr_Paint(); }); }));
        links_.emplace_back(iScr->MouseDown.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { iScr_MouseDown(b, s, x, y); }));
        links_.emplace_back(iScr->MouseMove.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { iScr_MouseMove(b, s, x, y); }));
        links_.emplace_back(iScr->MouseUp.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { iScr_MouseUp(b, s, x, y); }));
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
        links_.emplace_back(txtEdit->LostFocus.connect([this] {
            if (txtEdit->Visible()) step([&] { close_editor(false); });
        }));
    }
    if (tmrDragScroll) links_.emplace_back(tmrDragScroll->TimerEvent.connect([this] { step([&] { drag_scroll_tick(); }); }));
    m_ScrollIntoView = true;
    m_PrevIndex = -1;
    m_SelectY = -1;
}

void USListBox::UserControl_InitProperties() {
    vb::AmbientProperties amb = Ambient();
    step([&] {
        m_Font = amb.Font ? amb.Font : com::Font::default_font();
        if (iScr) iScr->Font(m_Font);
    });
    border_style_ = ENUM_BORDER_STYLE::Fixed_Single;
    scroll_bar_width_ = 13;
    fore_normal_ = 0;
    fore_selected_ = 0x4080;
    back_normal_ = 0x80000005u;
    step([&] { iScr->BackColor(back_normal_); });
    back_selected_ = 0xC0FFFF;
    back_g1_ = back_g2_ = 0xF9F9F9;
    alignment_ = ENUM_ALIGNMENTS::To_Left_Justify;
    focus_ = true;
    hover_selection_ = false;
    word_wrap_ = false;
    item_height_ = 21;
    item_height_auto_ = false;
    item_offset_ = 0;
    item_text_left_ = 3;
    order_type_ = ENUM_ORDER_TYPE::Ascendent;
    select_mode_ = ENUM_SELECT_MODE::Single;
    step([&] { iScr->MousePointer(0); });
    border_color_ = 0xDBC9BA;
    sel_color1_ = sel_color2_ = 0xFDE6CF;
    sel_border_color_ = 0xE7A665;
    shadow_color_ = 0x80000015u;
    list_gradient_ = true;
    visible_rows_ = 8;
    CacheDrawColors();
    step([&] { Theme(ENUM_THEME::Windows_8); });
    list_index_ = -1;
    m_TopIndex = 0;
}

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
    ColorToComponents(TranslateSysColor(colour), rgb);
}

void USListBox::CacheDrawColors() {
    cache_back_normal_ = back_normal_;
    cache_back_selected_ = back_selected_;
    cache_fore_normal_ = fore_normal_;
    cache_fore_selected_ = fore_selected_;
    rebuild_vertex(back_g1_, g1_rgb_);
    rebuild_vertex(back_g2_, g2_rgb_);
}

void USListBox::ApplyThemeColors() {
    step([&] { BorderStyle(ENUM_BORDER_STYLE::Fixed_Single); });
    const int t = static_cast<int>(theme_);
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

void USListBox::Theme(ENUM_THEME v) {
    theme_ = v;
    notify("Theme");
    ApplyThemeColors();
}

void USListBox::SelectedListBorderColor(std::uint32_t v) {
    sel_border_color_ = v;
    notify("SelectedListBorderColor");
}

void USListBox::SelectedListColor1(std::uint32_t v) {
    sel_color1_ = v;
    notify("SelectedListColor1");
}

void USListBox::SelectedListColor2(std::uint32_t v) {
    sel_color2_ = v;
    notify("SelectedListColor2");
}

void USListBox::GradientMode(ENUM_POSITION v) {
    gradient_mode_ = v;
    notify("GradientMode");
}

void USListBox::BorderStyle(ENUM_BORDER_STYLE v) {
    border_style_ = v;
    notify("BorderStyle");
    step([&] { RedrawList(); });
}

void USListBox::Alignment(ENUM_ALIGNMENTS v) {
    alignment_ = v;
    notify("Alignment");
    step([&] { repaint(); });
}

void USListBox::BackNormal(std::uint32_t v) {
    back_normal_ = v;
    cache_back_normal_ = v;
    notify("BackNormal");
    step([&] { iScr->BackColor(v); });
    step([&] { repaint(); });
}

void USListBox::BackSelected(std::uint32_t v) {
    back_selected_ = v;
    cache_back_selected_ = v;
    notify("BackSelected");
    step([&] { repaint(); });
}

void USListBox::BackSelectedG1(std::uint32_t v) {
    back_g1_ = v;
    notify("BackSelectedG1");
    rebuild_vertex(v, g1_rgb_);
    step([&] { repaint(); });
}

void USListBox::BackSelectedG2(std::uint32_t v) {
    back_g2_ = v;
    notify("BackSelectedG2");
    rebuild_vertex(v, g2_rgb_);
    step([&] { repaint(); });
}

// ---- look and control properties ---------------------------------------------------------

void USListBox::Enabled(bool v) {
    step([&] { vb::UserControl::Enabled(v); });
    notify("Enabled");
    step([&] { iScr->Enabled(v); });
    step([&] { Bar->Enabled(v); });
}

void USListBox::Focus(bool v) {
    focus_ = v;
    notify("Focus");
    step([&] {
        if (v) DrawSelectionFrame(list_index_);
        else DrawItem(list_index_);
    });
}

void USListBox::Font(com::Ref<com::Font> f) {
    if (!f) return;
    m_Font = f;
    notify("Font");
    step([&] { iScr->Font(f); });
    step([&] { repaint(); });
}

void USListBox::ForeColorNormal(std::uint32_t v) {
    fore_normal_ = v;
    cache_fore_normal_ = v;
    notify("ForeColorNormal");
    step([&] { iScr->ForeColor(v); });
    step([&] { repaint(); });
}

void USListBox::ForeColorSelected(std::uint32_t v) {
    fore_selected_ = v;
    cache_fore_selected_ = v;
    notify("ForeColorSelected");
    step([&] { repaint(); });
}

void USListBox::HoverSelection(bool v) {
    hover_selection_ = v;
    notify("HoverSelection");
    step([&] { DrawItem(list_index_); });
    step([&] { DrawSelectionFrame(list_index_); });
}

void USListBox::ItemHeight(std::int32_t v) {
    item_height_ = v;
    notify("ItemHeight");
    step([&] { layout(); });
    step([&] { repaint(); });
}

void USListBox::ItemHeightAuto(bool v) {
    item_height_auto_ = v;
    notify("ItemHeightAuto");
    step([&] { layout(); });
    step([&] { repaint(); });
}

void USListBox::ItemOffset(std::int32_t v) {
    item_offset_ = v;
    notify("ItemOffset");
    remeasure_rows();
}

void USListBox::ItemTextLeft(std::int32_t v) {
    item_text_left_ = v;
    notify("ItemTextLeft");
    remeasure_rows();
}

void USListBox::remeasure_rows() {
    step([&] { MeasureItems(); });
    step([&] {
        if (Bar->Visible()) SetRowRightEdges(bar_width());
    });
    step([&] { repaint(); });
}

void USListBox::WordWrap(bool v) {
    word_wrap_ = v;
    notify("WordWrap");
    step([&] { repaint(); });
}

void USListBox::ListGradient(bool v) {
    list_gradient_ = v;
    notify("ListGradient");
}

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

void USListBox::BorderColor(std::uint32_t v) {
    border_color_ = v;
    notify("BorderColor");
}

void USListBox::SelectionPicture(com::Ref<com::Picture> p) {
    selection_picture_ = std::move(p);
    notify("SelectionPicture");
    step([&] { repaint(); });
}

void USListBox::ShadowColorText(std::uint32_t v) {
    shadow_color_ = v;
    notify("ShadowColorText");
}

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

void USListBox::layout() {
    if (!iScr || !Bar) return;
    ++layout_depth_;
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{layout_depth_};
    const int b = border_style_ == ENUM_BORDER_STYLE::Fixed_Single ? 1 : 0;
    // Row height: one line of the surface's font, or ItemHeight when that is taller.
    int text_height = 0;
    step([&] {
        win::HDC dc = win::GetDC(win::HWND{});
        win::HGDIOBJ old = win::SelectObject(dc, iScr->Font()->handle());
        win::TEXTMETRIC tm{};
        win::GetTextMetrics(dc, &tm);
        win::SelectObject(dc, old);
        win::ReleaseDC(win::HWND{}, dc);
        text_height = tm.tmHeight;
    });
    m_RowHeight = item_height_auto_ ? text_height : std::max(item_height_, text_height);
    if (m_RowHeight > 0) visible_rows_ = inner_height() / m_RowHeight;
    // The control's height snaps to whole rows; the size change comes back here and finds
    // the same numbers.
    step([&] {
        const int want = visible_rows_ * m_RowHeight + b;
        if (want != inner_height() && want >= 0) {
            win::RECT r = bounds();
            r.bottom = r.top + want + (r.bottom - r.top - inner_height());
            set_bounds(r);
        }
    });
    const int w = inner_width(), h = inner_height();
    step([&] { iScr->set_bounds(win::RECT{0, 0, w - (Bar->Visible() ? bar_width() : 0), h}); });
    m_Resizing = true;
    step([&] {
        const int bw = std::max(1, scroll_bar_width_);
        Bar->set_bounds(win::RECT{w - bw - b, b, w - b, h - b});
        Bar->Visible(false);
    });
    m_RowRects.assign(static_cast<std::size_t>(std::max(0, visible_rows_)), win::RECT{});
    m_TextRects.assign(m_RowRects.size(), win::RECT{});
    step([&] { MeasureItems(); });
    step([&] { UpdateScrollBar(); });
    m_Resizing = false;
    step([&] { UpdateScrollBar(); });
    step([&] { RedrawList(); });
}

// ---- persistence --------------------------------------------------------------------------

void USListBox::UserControl_ReadProperties(com::PropertyBag& bag) {
    vb::AmbientProperties amb = Ambient();
    m_UserMode = amb.UserMode;
    const com::Ref<com::Font> ambient_font = amb.Font ? amb.Font : com::Font::default_font();
    step([&] { m_Font = bag.read_font("Font", ambient_font); });
    step([&] { iScr->Font(bag.read_font("Font", ambient_font)); });
    step([&] { theme_ = static_cast<ENUM_THEME>(bag.read_long("Theme", 2)); });
    step([&] { border_style_ = static_cast<ENUM_BORDER_STYLE>(bag.read_long("BorderStyle", 1)); });
    step([&] { fore_normal_ = bag.read_color("ForeColorNormal", 0); });
    step([&] { fore_selected_ = bag.read_color("ForeColorSelected", 0x4080); });
    step([&] { scroll_bar_width_ = bag.read_long("ScrollBarWidth", 13); });
    step([&] { vb::UserControl::Enabled(bag.read_bool("Enabled", true)); });
    step([&] { back_normal_ = bag.read_color("BackNormal", 0x80000005u); });
    step([&] { iScr->BackColor(bag.read_color("BackNormal", 0x80000005u)); });
    step([&] { back_selected_ = bag.read_color("BackSelected", 0xC0FFFF); });
    step([&] { back_g1_ = bag.read_color("BackSelectedG1", 0xF9F9F9); });
    step([&] { back_g2_ = bag.read_color("BackSelectedG2", 0xF9F9F9); });
    step([&] { alignment_ = static_cast<ENUM_ALIGNMENTS>(bag.read_long("Alignment", 0)); });
    step([&] { focus_ = bag.read_bool("Focus", true); });
    step([&] { hover_selection_ = bag.read_bool("HoverSelection", false); });
    step([&] { word_wrap_ = bag.read_bool("WordWrap", false); });
    step([&] { item_offset_ = bag.read_long("ItemOffset", 0); });
    step([&] { item_height_ = bag.read_long("ItemHeight", 21); });
    step([&] { item_height_auto_ = bag.read_bool("ItemHeightAuto", false); });
    step([&] { item_text_left_ = bag.read_long("ItemTextLeft", 3); });
    step([&] { order_type_ = static_cast<ENUM_ORDER_TYPE>(bag.read_long("OrderType", 0)); });
    step([&] { selection_picture_ = bag.read_picture("SelectionPicture"); });
    step([&] { select_mode_ = static_cast<ENUM_SELECT_MODE>(bag.read_long("SelectMode", 0)); });
    step([&] { iScr->MousePointer(bag.read_integer("MousePointer", 0)); });
    step([&] { iScr->MouseIcon(bag.read_picture("MouseIcon")); });
    list_index_ = -1;
    m_TopIndex = -1;
    CacheDrawColors();
    step([&] { border_color_ = bag.read_color("BorderColor", 0xDBC9BA); });
    step([&] { sel_color1_ = bag.read_color("SelectedListColor1", 0xFDE6CF); });
    step([&] { sel_color2_ = bag.read_color("SelectedListColor2", 0xFDE6CF); });
    step([&] { sel_border_color_ = bag.read_color("SelectedListBorderColor", 0xE7A665); });
    step([&] { shadow_color_ = bag.read_color("ShadowColorText", 0x80000015u); });
    step([&] { list_gradient_ = bag.read_bool("ListGradient", true); });
    step([&] { visible_rows_ = bag.read_long("VisibleRows", 8); });
    if (m_UserMode && iScr) {
        step([&] {
            cSub = com::make_ref<cSelfSub>();
            cSub->sc_Subclass(iScr->hWnd(), 0, 1, this, false);
            for (win::UINT msg : {win::WM_MOUSEWHEEL, win::UINT(0x100E), win::UINT(0x0282), win::WM_NCPAINT})
                cSub->sc_AddMsg(iScr->hWnd(), static_cast<std::int32_t>(msg), eMsgWhen::MSG_AFTER);
            m_Subclassed = true;
        });
    }
    step([&] { draw_border(); });
}

void USListBox::UserControl_WriteProperties(com::PropertyBag& bag) {
    auto put = [&](const char* key, const vb::Variant& v, const vb::Variant& def) {
        step([&] { bag.WriteProperty(key, v, def); });
    };
    auto col = [](std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); };
    auto i32 = [](auto e) { return vb::Variant(static_cast<std::int32_t>(e)); };
    auto pic = [](const com::Ref<com::Picture>& p) { return p ? vb::Variant(p) : vb::Variant::nothing(); };
    vb::AmbientProperties amb = Ambient();
    put("Font", vb::Variant(m_Font), amb.Font ? vb::Variant(amb.Font) : vb::Variant::nothing());
    put("Theme", i32(theme_), 2);
    put("BorderStyle", i32(border_style_), 1);
    put("Enabled", Enabled(), true);
    put("ScrollBarWidth", scroll_bar_width_, 13);
    put("ForeColorNormal", col(fore_normal_), col(0));
    put("ForeColorSelected", col(fore_selected_), col(0x4080));
    put("BackNormal", col(back_normal_), col(0x80000005u));
    put("BackSelected", col(back_selected_), col(0xC0FFFF));
    put("BackSelectedG1", col(back_g1_), col(0xF9F9F9));
    put("BackSelectedG2", col(back_g2_), col(0xF9F9F9));
    put("Alignment", i32(alignment_), 0);
    put("Focus", focus_, true);
    put("HoverSelection", hover_selection_, false);
    put("WordWrap", word_wrap_, false);
    put("ItemHeight", item_height_, 21);
    put("ItemHeightAuto", item_height_auto_, false);
    put("ItemOffset", item_offset_, 0);
    put("ItemTextLeft", item_text_left_, 3);
    put("OrderType", i32(order_type_), 0);
    put("SelectionPicture", pic(selection_picture_), vb::Variant::nothing());
    put("SelectMode", i32(select_mode_), 0);
    put("MousePointer", MousePointer(), std::int16_t{0});
    put("MouseIcon", pic(MouseIcon()), vb::Variant::nothing());
    put("BorderColor", col(border_color_), col(0xDBC9BA));
    put("SelectedListColor1", col(sel_color1_), col(0xFDE6CF));
    put("SelectedListColor2", col(sel_color2_), col(0xFDE6CF));
    put("SelectedListBorderColor", col(sel_border_color_), col(0xE7A665));
    put("ShadowColorText", col(shadow_color_), col(0x80000015u));
    put("ListGradient", list_gradient_, true);
    put("VisibleRows", visible_rows_, 8);
}

}  // namespace pelisk
