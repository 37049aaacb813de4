// USComboBox: the constituents, a new instance, loading and saving the 36 values, the
// minimum height, the end, the theme presets and the lets of the look and the switches.
#include "pelisk2012/lists/USComboBox.h"

#include <algorithm>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/combo_list_ids.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"

namespace pelisk {

namespace id = combo::list_id;

namespace {

// A colour as the combo box keeps it: a system colour turned into its present RGB value, then
// the OLE translation; 0 for a value that is no colour.
std::uint32_t translated(std::uint32_t c) {
    std::int32_t rgb = pelisk::TranslateColor(TranslateSysColor(c));
    return rgb < 0 ? 0u : static_cast<std::uint32_t>(rgb);
}

struct Preset {
    bool show_corner;
    std::uint32_t border, gradient1, gradient2;
};
constexpr Preset presets[] = {
    {true, 0xF2CEB3, 0xFEF9F4, 0xFFEADA},   // Office Blue
    {true, 0xBEBEBE, 0xF8F4F1, 0xE7DCD6},   // Office Silver
    {false, 0xDBC9BA, 0xFEF9F4, 0xF5E7DC},  // Windows 8
};

}  // namespace

USComboBox::USComboBox() = default;
USComboBox::~USComboBox() = default;

void USComboBox::register_class() {
    USListBox::register_class();
    USImageList::register_class();
    vb::register_control("USComboBox", [] { return com::Ref<vb::Control>(com::make_ref<USComboBox>()); });
}

// ---- creation -----------------------------------------------------------------------------

void USComboBox::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    // The control's key handlers see the keys typed into the edit part first.
    KeyPreview(true);
    font_ = com::Font::default_font();
    step([&] {
        txtCombo = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "txtCombo"));
        txtCombo->BorderStyle(0);
        txtCombo->Visible(true);
    });
    step([&] {
        // The list as the control was designed with it: hidden until it drops down.
        com::PropertyBag design;
        design.put("Visible", vb::Variant(false));
        design.put("Width", vb::Variant(100));
        design.put("Height", vb::Variant(147));
        picList = static_cast<USListBox*>(&controls().load("USListBox", "picList", -1, nullptr, design));
    });
    step([&] {
        tmrRelease = static_cast<vb::TimerControl*>(&controls().Add("VB.Timer", "tmrRelease"));
        tmrRelease->Interval(1);
        // It polls only while the list is open: closed combo boxes cost nothing.
        tmrRelease->Enabled(false);
    });
    step([&] {
        Label1 = static_cast<vb::Label*>(&controls().Add("VB.Label", "Label1"));
        Label1->WordWrap(false);
        Label1->AutoSize(true);
        // Below anything the control shows: it only measures.
        Label1->Move(0, 10000);
    });
    step([&] {
        com::PropertyBag none;
        USImageList1 = static_cast<USImageList*>(&controls().load("USImageList", "USImageList1", -1, nullptr, none));
        USImageList1->Visible(false);
    });
    step([&] { load_arrow_glyphs(); });

    if (txtCombo) {
        links_.emplace_back(txtCombo->Change.connect([this] { txtCombo_Change(); }));
        links_.emplace_back(txtCombo->GotFocus.connect([this] { step([&] { FocusEdit(); }); }));
        links_.emplace_back(txtCombo->LostFocus.connect([this] { txtCombo_LostFocus(); }));
        links_.emplace_back(txtCombo->KeyDown.connect(
            [this](std::int16_t& k, std::int16_t& s) { txtCombo_KeyDown(k, s); }));
        links_.emplace_back(txtCombo->KeyPress.connect([this](std::int16_t& k) { txtCombo_KeyPress(k); }));
        links_.emplace_back(txtCombo->KeyUp.connect([this](std::int16_t& k, std::int16_t& s) { KeyUp.raise(k, s); }));
        links_.emplace_back(txtCombo->Click.connect([this] { txtCombo_Click(); }));
        links_.emplace_back(txtCombo->DblClick.connect([this] { DblClick.raise(); }));
        links_.emplace_back(txtCombo->MouseDown.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseDown.raise(b, s, x, y); }));
        links_.emplace_back(txtCombo->MouseMove.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseMove.raise(b, s, x, y); }));
        links_.emplace_back(txtCombo->MouseUp.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseUp.raise(b, s, x, y); }));
    }
    if (picList) {
        USListBox& l = *picList;
        links_.emplace_back(l.Click.connect([this] { picList_Click(); }));
        links_.emplace_back(l.DblClick.connect([this] { DblClick.raise(); }));
        links_.emplace_back(l.KeyDown.connect([this](std::int16_t& k, std::int16_t& s) { KeyDown.raise(k, s); }));
        links_.emplace_back(l.KeyPress.connect([this](std::int16_t& k) { KeyPress.raise(k); }));
        links_.emplace_back(l.KeyUp.connect([this](std::int16_t& k, std::int16_t& s) { KeyUp.raise(k, s); }));
        links_.emplace_back(l.ListIndexChange.connect([this] { ListIndexChange.raise(); }));
        links_.emplace_back(l.MouseDown.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseDown.raise(b, s, x, y); }));
        links_.emplace_back(l.MouseMove.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseMove.raise(b, s, x, y); }));
        links_.emplace_back(l.MouseUp.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseUp.raise(b, s, x, y); }));
        links_.emplace_back(l.Scroll.connect([this] { Scroll.raise(); }));
        links_.emplace_back(l.TopIndexChange.connect([this] { TopIndexChange.raise(); }));
    }
    if (tmrRelease) links_.emplace_back(tmrRelease->TimerEvent.connect([this] { tmrRelease_Timer(); }));
}

// The two arrow glyphs as the control's image-list holder keeps them: one list keyed "Key"
// of 7 x 6 images, 1 for the enabled control and 2 for the disabled one.
void USComboBox::load_arrow_glyphs() {
    if (!USImageList1) return;
    vb::Ref<cImageLists> lists = USImageList1->ImageLists();
    vb::Ref<cImageList> key = lists->Add(7, 6, "Key", 2);
    if (!key) return;
    for (const char* name : {"COMBOARROW", "COMBOARROWDISABLED"}) {
        auto bytes = resources::find(resources::bitmap_type, name);
        std::vector<std::uint8_t> stream(bytes.begin(), bytes.end());
        key->Images()->AddImage_fromStream(stream);
    }
}

void USComboBox::UserControl_InitProperties() {
    use_gradient_ = true;
    border_color_ = 0xDBC9BA;
    border_color_over_ = 0x80C0FF;
    alignment_ = ENUM_ALIGNMENTS::To_Left_Justify;
    item_height_ = 21;
    gradient_mode_ = ENUM_POSITION::Horizontal;
    auto_complete_ = true;
    step([&] { vb::UserControl::Enabled(true); });
    CurrentIndex = -1;
    step([&] { ListIndex(-1); });
    back_color_ = 0xFFFFFF;
    back_color_over_ = 0xD7FCFE;
    gradient1_ = 0xFEF9F4;
    gradient2_ = 0xF5E7DC;
    highlight_text_ = 0x004080;
    number_items_ = 7;
    list_color_ = 0xFFFFFF;
    list_gradient_ = true;
    fore_color_ = 0xC56A31;
    select_list_border_ = 0xE7A665;
    select_list_color_ = 0xFDF4E2;
    shadow_text_ = 0x80000015u;
    style_ = ENUM_COMBO_STYLE::Dropdown_Combo;
    StoredText.clear();
    step([&] { Text(StoredText); });
    step([&] {
        // A font of its own, so that a change made through it stays the control's.
        com::Ref<com::Font> ambient = Ambient().Font;
        Font((ambient ? ambient : com::Font::default_font())->clone());
    });
    step([&] { Theme(ENUM_THEME::Windows_8); });
}

// ---- loading and saving --------------------------------------------------------------------

void USComboBox::UserControl_ReadProperties(com::PropertyBag& bag) {
    UserMode = Ambient().UserMode;
    com::Ref<com::Font> ambient = Ambient().Font;
    if (!ambient) ambient = com::Font::default_font();
    step([&] {
        com::Ref<com::Font> f = bag.read_font("Font", nullptr);
        font_ = f ? f : ambient->clone();
    });
    step([&] { gradient_mode_ = static_cast<ENUM_POSITION>(bag.read_long("GradientMode", 0)); });
    step([&] { auto_complete_ = bag.read_bool("AutoComplete", true); });
    step([&] { txtCombo->SelStart(bag.read_long("SelStart", 0)); });
    step([&] {
        std::string s = bag.read_string("SelText", "");
        if (!s.empty()) txtCombo->SelText(s);
    });
    step([&] { txtCombo->SelLength(bag.read_long("SelLength", 0)); });
    step([&] { alignment_ = static_cast<ENUM_ALIGNMENTS>(bag.read_long("Alignment", 0)); });
    step([&] { back_color_ = bag.read_color("BackColor", 0xFFFFFF); });
    step([&] { back_color_over_ = bag.read_color("BackColorOver", 0xD7FCFE); });
    step([&] { DisabledPictureUser(bag.read_picture("DisabledPictureUser")); });
    // The window's own state holds the value, so a disabled control takes no input.
    step([&] { vb::UserControl::Enabled(bag.read_bool("Enabled", true)); });
    step([&] { show_empty_list_ = bag.read_bool("ShowEmptyList", false); });
    step([&] { theme_ = static_cast<ENUM_THEME>(bag.read_long("Theme", 2)); });
    step([&] { border_color_ = bag.read_color("BorderColor", 0xDBC9BA); });
    step([&] { border_color_over_ = bag.read_color("BorderColorOver", 0x80C0FF); });
    step([&] { gradient1_ = bag.read_color("GradientColor1", 0xFEF9F4); });
    step([&] { gradient2_ = bag.read_color("GradientColor2", 0xF5E7DC); });
    step([&] { focus_picture_ = bag.read_picture("FocusPictureUser"); });
    step([&] { item_height_ = bag.read_long("ItemHeight", 21); });
    step([&] { highlight_text_ = bag.read_color("HighLightColorText", 0x004080); });
    step([&] { HighLightPictureUser(bag.read_picture("HighLightPictureUser")); });
    step([&] { ListColor(bag.read_color("ListColor", 0xFFFFFF)); });
    step([&] { list_gradient_ = bag.read_bool("ListGradient", true); });
    step([&] { MouseIcon(bag.read_picture("MouseIcon")); });
    step([&] { mouse_pointer_ = bag.read_integer("MousePointer", 0); });
    step([&] { fore_color_ = bag.read_color("ForeColor", 0xC56A31); });
    step([&] { NormalPictureUser(bag.read_picture("NormalPictureUser")); });
    step([&] { number_items_ = bag.read_long("NumberItemsToShow", 7); });
    step([&] { select_list_border_ = bag.read_color("SelectListBorderColor", 0xE7A665); });
    step([&] { select_list_color_ = bag.read_color("SelectListColor", 0xFDF4E2); });
    step([&] { shadow_text_ = bag.read_color("ShadowColorText", 0x80000015u); });
    step([&] { style_ = static_cast<ENUM_COMBO_STYLE>(bag.read_long("Style", 0)); });
    step([&] {
        StoredText = bag.read_string("Text", "");
        EditText = StoredText;
    });
    step([&] { auto_open_on_change_ = bag.read_bool("AutoOpenOnChange", false); });
    step([&] { show_corner_ = bag.read_bool("ShowCorner", false); });
    step([&] { use_gradient_ = bag.read_bool("UseGradient", true); });
    if (UserMode) {
        step([&] {
            cSub = com::make_ref<cSelfSub>();
            const win::HWND own = hWnd();
            cSub->sc_Subclass(own, 0, 1, this, false);
            if (picList) cSub->sc_Subclass(picList->hWnd(), 0, 1, this, false);
            if (txtCombo) cSub->sc_Subclass(txtCombo->hWnd(), 0, 1, this, false);
            for (win::UINT m : {win::WM_MOUSEMOVE, win::WM_MOUSELEAVE, win::WM_MOUSEWHEEL})
                cSub->sc_AddMsg(own, static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
            if (picList) cSub->sc_AddMsg(picList->hWnd(), win::WM_MOUSEWHEEL, eMsgWhen::MSG_AFTER);
            if (txtCombo)
                for (win::UINT m : {win::WM_MOUSEMOVE, win::WM_MOUSELEAVE, win::WM_LBUTTONDOWN, win::WM_RBUTTONDOWN,
                                    win::WM_MBUTTONDOWN})
                    cSub->sc_AddMsg(txtCombo->hWnd(), static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
            Subclassed = true;
        });
    }
}

void USComboBox::UserControl_WriteProperties(com::PropertyBag& bag) {
    auto put = [&](const char* key, const vb::Variant& v, const vb::Variant& def) {
        step([&] { bag.WriteProperty(key, v, def); });
    };
    // Pictures go without a default: each key is written, also when it holds nothing.
    auto put_picture = [&](const char* key, const com::Ref<com::Picture>& p) {
        step([&] { bag.WriteProperty(key, p ? vb::Variant(p) : vb::Variant::nothing()); });
    };
    auto col = [](std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); };
    auto i32 = [](auto e) { return vb::Variant(static_cast<std::int32_t>(e)); };
    com::Ref<com::Font> ambient = Ambient().Font;
    if (!ambient) ambient = com::Font::default_font();
    std::int32_t sel_start = 0, sel_length = 0;
    std::string sel_text;
    step([&] { sel_start = txtCombo->SelStart(); });
    step([&] { sel_text = txtCombo->SelText(); });
    step([&] { sel_length = txtCombo->SelLength(); });
    put("ShowEmptyList", show_empty_list_, false);
    put("Theme", i32(theme_), 2);
    put("BorderColor", col(border_color_), col(0xDBC9BA));
    put("BorderColorOver", col(border_color_over_), col(0x80C0FF));
    put("ItemHeight", item_height_, 21);
    put("GradientMode", i32(gradient_mode_), 0);
    put("AutoComplete", auto_complete_, true);
    put("SelStart", sel_start, 0);
    put("SelText", sel_text, std::string());
    put("SelLength", sel_length, 0);
    put("Alignment", i32(alignment_), 0);
    put("BackColor", col(back_color_), col(0xFFFFFF));
    put("BackColorOver", col(back_color_over_), col(0xD7FCFE));
    put_picture("DisabledPictureUser", disabled_picture_);
    put("Enabled", Enabled(), true);
    put_picture("FocusPictureUser", focus_picture_);
    put("Font", vb::Variant(font_), vb::Variant(ambient));
    put("GradientColor1", col(gradient1_), col(0xFEF9F4));
    put("GradientColor2", col(gradient2_), col(0xF5E7DC));
    put("HighLightColorText", col(highlight_text_), col(0x004080));
    put_picture("HighLightPictureUser", highlight_picture_);
    put("ListColor", col(list_color_), col(0xFFFFFF));
    put("ListGradient", list_gradient_, true);
    put_picture("MouseIcon", mouse_icon_);
    put("MousePointer", mouse_pointer_, std::int16_t{0});
    put("ForeColor", col(fore_color_), col(0xC56A31));
    put_picture("NormalPictureUser", normal_picture_);
    put("NumberItemsToShow", number_items_, 7);
    put("SelectListBorderColor", col(select_list_border_), col(0xE7A665));
    put("SelectListColor", col(select_list_color_), col(0xFDF4E2));
    put("ShadowColorText", col(shadow_text_), col(0x80000015u));
    put("Style", i32(style_), 0);
    put("Text", StoredText, std::string());
    put("AutoOpenOnChange", auto_open_on_change_, false);
    put("ShowCorner", show_corner_, false);
    put("UseGradient", use_gradient_, true);
}

// ---- size and end ----------------------------------------------------------------------------

void USComboBox::UserControl_Resize() {
    step([&] {
        if (!Label1) return;
        // The control is never lower than one line of its text.
        if (font_) Label1->Font(font_);
        const win::RECT b = Label1->bounds();
        const int line = b.bottom - b.top;
        if (line + 4 > UserHeight() / vb::twips_per_pixel)
            UserHeight(static_cast<float>((line + 4) * vb::twips_per_pixel));
    });
    step([&] { Redraw(Enabled()); });
}

void USComboBox::UserControl_Terminate() {
    // Stops at the first step that fails.
    try {
        if (tmrRelease) tmrRelease->Enabled(false);
        if (picList) list_call(id::Clear);
        if (Subclassed) {
            cSub->sc_Terminate();
            Subclassed = false;
        }
    } catch (...) {
    }
    cSub = nullptr;
    links_.clear();
}

// ---- theme presets -------------------------------------------------------------------------

void USComboBox::Theme(ENUM_THEME v) {
    theme_ = v;
    mark("Theme");
    ApplyTheme();
}

void USComboBox::ApplyTheme() {
    const int t = static_cast<int>(theme_);
    if (t < 0 || t > 2) return;
    const Preset& p = presets[t];
    GradientMode(ENUM_POSITION::Horizontal);
    UseGradient(true);
    ShowCorner(p.show_corner);
    BorderColor(p.border);
    BackColor(0xFFFFFF);
    GradientColor1(p.gradient1);
    GradientColor2(p.gradient2);
    HighLightColorText(0x004080);
    ListGradient(true);
    ForeColor(0xC56A31);
    SelectListBorderColor(0xE7A665);
    SelectListColor(0xFDF4E2);
}

// ---- lets --------------------------------------------------------------------------------------

void USComboBox::repaint_and_refresh() {
    Redraw(Enabled());
    Refresh();
}

void USComboBox::BorderColor(std::uint32_t v) {
    border_color_ = v;
    mark("BorderColor");
    Redraw(Enabled());
}

void USComboBox::BorderColorOver(std::uint32_t v) {
    border_color_over_ = v;
    mark("BorderColorOver");
    Redraw(Enabled());
}

void USComboBox::ShowCorner(bool v) {
    show_corner_ = v;
    mark("ShowCorner");
    PaintCombo(1);
}

void USComboBox::UseGradient(bool v) {
    use_gradient_ = v;
    mark("UseGradient");
    PaintCombo(1);
}

void USComboBox::GradientMode(ENUM_POSITION v) {
    gradient_mode_ = v;
    mark("GradientMode");
    PaintCombo(1);
}

void USComboBox::ShowEmptyList(bool v) {
    show_empty_list_ = v;
    mark("ShowEmptyList");
}

void USComboBox::ItemHeight(std::int32_t v) {
    item_height_ = v;
    mark("ItemHeight");
}

void USComboBox::AutoComplete(bool v) {
    auto_complete_ = v;
    mark("AutoComplete");
}

void USComboBox::AutoOpenOnChange(bool v) {
    auto_open_on_change_ = v;
    mark("AutoOpenOnChange");
}

void USComboBox::Alignment(ENUM_ALIGNMENTS v) {
    alignment_ = v;
    const int a = static_cast<int>(v) == 1 ? 1 : static_cast<int>(v) == 0 ? 0 : 2;
    step([&] { list_let(id::Alignment, {vb::Variant(a)}); });
    mark("Alignment");
    step([&] { Refresh(); });
}

void USComboBox::BackColor(std::uint32_t v) {
    back_color_ = translated(v);
    mark("BackColor");
    repaint_and_refresh();
}

void USComboBox::BackColorOver(std::uint32_t v) {
    back_color_over_ = translated(v);
    mark("BackColorOver");
    repaint_and_refresh();
}

void USComboBox::DisabledPictureUser(com::Ref<com::Picture> p) {
    disabled_picture_ = std::move(p);
    mark("DisabledPictureUser");
    repaint_and_refresh();
}

void USComboBox::FocusPictureUser(com::Ref<com::Picture> p) {
    focus_picture_ = std::move(p);
    mark("FocusPictureUser");
    Refresh();
}

void USComboBox::HighLightPictureUser(com::Ref<com::Picture> p) {
    highlight_picture_ = std::move(p);
    mark("HighLightPictureUser");
    Refresh();
}

void USComboBox::NormalPictureUser(com::Ref<com::Picture> p) {
    normal_picture_ = std::move(p);
    mark("NormalPictureUser");
    repaint_and_refresh();
}

void USComboBox::MouseIcon(com::Ref<com::Picture> p) {
    mouse_icon_ = std::move(p);
    mark("MouseIcon");
}

void USComboBox::MousePointer(std::int16_t v) {
    mouse_pointer_ = v;
    mark("MousePointer");
}

void USComboBox::Enabled(bool v) {
    vb::UserControl::Enabled(v);
    mark("Enabled");
    repaint_and_refresh();
}

void USComboBox::Font(com::Ref<com::Font> f) {
    if (!f) return;
    font_ = f;
    step([&] { Label1->Font(f); });
    step([&] { txtCombo->Font(f); });
    mark("Font");
    step([&] { repaint_and_refresh(); });
}

void USComboBox::ForeColor(std::uint32_t v) {
    fore_color_ = translated(v);
    mark("ForeColor");
    repaint_and_refresh();
}

void USComboBox::GradientColor1(std::uint32_t v) {
    gradient1_ = translated(v);
    mark("GradientColor1");
    repaint_and_refresh();
}

void USComboBox::GradientColor2(std::uint32_t v) {
    gradient2_ = translated(v);
    mark("GradientColor2");
    repaint_and_refresh();
}

void USComboBox::HighLightColorText(std::uint32_t v) {
    highlight_text_ = translated(v);
    mark("HighLightColorText");
    Refresh();
}

void USComboBox::ListColor(std::uint32_t v) {
    list_color_ = translated(v);
    step([&] { list_let(id::BackNormal, {vb::Variant(static_cast<std::int32_t>(list_color_))}); });
    mark("ListColor");
    repaint_and_refresh();
}

void USComboBox::ListGradient(bool v) {
    list_gradient_ = v;
    mark("ListGradient");
    Refresh();
}

void USComboBox::NumberItemsToShow(std::int32_t v) {
    number_items_ = v < 1 ? 1 : v;
    mark("NumberItemsToShow");
    Refresh();
}

void USComboBox::SelectListBorderColor(std::uint32_t v) {
    select_list_border_ = translated(v);
    mark("SelectListBorderColor");
    Refresh();
}

void USComboBox::SelectListColor(std::uint32_t v) {
    select_list_color_ = translated(v);
    mark("SelectListColor");
    Refresh();
}

void USComboBox::ShadowColorText(std::uint32_t v) {
    shadow_text_ = translated(v);
    mark("ShadowColorText");
    Refresh();
}

void USComboBox::Style(ENUM_COMBO_STYLE v) {
    style_ = v;
    mark("Style");
    repaint_and_refresh();
}

}  // namespace pelisk
