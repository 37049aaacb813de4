// USComboBox: the constituents, a new instance, loading and saving the 36 values, the
// minimum height, the end, the theme presets and the lets of the look and the switches.
#include "pelisk2012/lists/USComboBox.h"

#include <algorithm>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/combo_list_ids.h"
#include "pelisk2012/lists/variant_values.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace id = combo::list_id;

namespace {

// A colour as the combo box keeps it: a system colour turned into its present RGB value, then
// the OLE translation; 0 for a value that is no colour.
std::uint32_t translated(std::uint32_t c) {
    // The sign is tested before the value becomes unsigned: a result of -1 is kept as 0, where a
    // plain cast would store 0xFFFFFFFF.
    std::int32_t rgb = pelisk::TranslateColor(TranslateSysColor(c));
    return rgb < 0 ? 0u : static_cast<std::uint32_t>(rgb);
}

// Holds only what differs between the themes. The values they share are written out in ApplyTheme.
struct Preset {
    bool show_corner;
    std::uint32_t border, gradient1, gradient2;
};
// Indexed by the numeric value of ENUM_THEME, so the rows must stay in the order of its
// enumerators, and a further row also needs the range test in ApplyTheme widened. Colours are in
// COLORREF order, blue in the high byte: 0xF2CEB3 is red B3, green CE, blue F2. The last row
// equals the defaults of the matching rows in properties().
constexpr Preset presets[] = {
    {true, 0xF2CEB3, 0xFEF9F4, 0xFFEADA},   // Office Blue
    {true, 0xBEBEBE, 0xF8F4F1, 0xE7DCD6},   // Office Silver
    {false, 0xDBC9BA, 0xFEF9F4, 0xF5E7DC},  // Windows 8
};

}  // namespace

USComboBox::USComboBox() = default;
USComboBox::~USComboBox() = default;

void USComboBox::register_class() {
    // The list box and the image list are registered first because UserControl_Initialize loads
    // both by their class names.
    USListBox::register_class();
    USImageList::register_class();
    vb::register_control("USComboBox", [] { return com::Ref<vb::Control>(com::make_ref<USComboBox>()); });
}

// ---- creation -----------------------------------------------------------------------------

void USComboBox::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    // The control's key handlers see the keys typed into the edit part first.
    KeyPreview(true);
    // Gives the control a font from the start; a loaded or newly initialised one replaces it
    // later.
    font_ = com::Font::default_font();
    step([&] {
        txtCombo = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "txtCombo"));
        txtCombo->BorderStyle(0);
        txtCombo->Visible(true);
    });
    // Loaded from a property bag, not just added, so that the list starts out hidden and already
    // sized. The height of 147 is seven rows of 21, the defaults of NumberItemsToShow and
    // ItemHeight.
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
        // Without wrapping and with automatic sizing, the label's height is that of one line in
        // its font. UserControl_Resize relies on this to find the lowest height the control may
        // have.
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

    // The handlers capture this, so their connections are collected in links_ and dropped together
    // in UserControl_Terminate. Typing, focus and clicks go to the control's own handlers first;
    // KeyUp, DblClick and the mouse events are raised again as the control's own with the values
    // they came with. A text box that was not created leaves its events unconnected.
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
    // Only Click has a handler of its own, picList_Click. The other list events connected here are
    // raised again directly, so a program sees the open list's keys, mouse, scrolling and index
    // changes as events of the combo box.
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
    // A null result means there is no list to fill, and the control goes on without glyphs.
    vb::Ref<cImageList> key = lists->Add(7, 6, "Key", 2);
    if (!key) return;
    // The order of the names sets the image numbers: COMBOARROW is added first and becomes 1,
    // COMBOARROWDISABLED becomes 2. Swapping them would swap the enabled and disabled arrows.
    for (const char* name : {"COMBOARROW", "COMBOARROWDISABLED"}) {
        auto bytes = resources::find(resources::bitmap_type, name);
        std::vector<std::uint8_t> stream(bytes.begin(), bytes.end());
        key->Images()->AddImage_fromStream(stream);
    }
}

void USComboBox::UserControl_InitProperties() {
    // A new instance has no saved values, so the named rows are set to their table defaults, in
    // two runs with the list index cleared between them. Keys absent from both lists, such as
    // ShowCorner, get no default here; that one is set by the theme at the end.
    properties().init_keys(*this,
                           {"UseGradient", "BorderColor", "BorderColorOver", "Alignment", "ItemHeight", "GradientMode",
                            "AutoComplete", "Enabled"},
                           com::each_step);
    // -1 stands for no selected entry, as in the ListIndex of a VB list.
    CurrentIndex = -1;
    step([&] { ListIndex(-1); });
    properties().init_keys(*this,
                           {"BackColor", "BackColorOver", "GradientColor1", "GradientColor2", "HighLightColorText",
                            "NumberItemsToShow", "ListColor", "ListGradient", "ForeColor", "SelectListBorderColor",
                            "SelectListColor", "ShadowColorText", "Style"},
                           com::each_step);
    // The empty text is handed to the Text let as well, not just stored.
    StoredText.clear();
    step([&] { Text(StoredText); });
    // A font of its own, so that a change made through it stays the control's.
    step([&] { Font(lists::container_font(*this)->clone()); });
    // Comes last because ApplyTheme sets the border, the gradients and most of the colours again,
    // over the defaults given above.
    step([&] { Theme(ENUM_THEME::Windows_8); });
}

// ---- loading and saving --------------------------------------------------------------------

namespace {

// A key read as the row's value and handed to the row's let, with what follows it.
template <class V>
void read_through_let(USComboBox& c, const com::PropertyBag& bag, std::string_view key, const vb::Variant& fallback) {
    // For rows where loading has to do more than fill a field: ListColor must also reach the list,
    // and a picture brings its follow-up actions. The key must be a row of the table, since the
    // result of find_key is dereferenced untested. The table is only registered with this function
    // while being built and calls it later, so asking for properties() here finds it complete.
    const auto& t = USComboBox::properties();
    t.let(c, *t.find_key(key), com::PropertyValue<V>::to(com::PropertyValue<V>::read(bag, key, fallback)));
}

}  // namespace

const com::PropertyTable<USComboBox>& USComboBox::properties() {
    // One table serves all combo boxes: it is built on the first call, and its functions get the
    // control as an argument, so it holds no state of any instance. A row joins the key, the
    // dispatch id, the default and what follows a change; init, load and save are all driven from
    // these rows.
    static const com::PropertyTable<USComboBox> table = [] {
        using P = USComboBox;
        using com::after::changed;
        using com::after::nothing;
        using com::after::refresh;
        using com::after::repaint;
        using com::stored::init_skipped;
        using Picture = com::Ref<com::Picture>;
        // The look drawn again as enabled and hot.
        constexpr std::uint32_t paint_hot = com::after::own;
        com::PropertyTable<P> t;
        // A row names its follow-ups as flags, and this is where each flag gets its action.
        // BorderColor, with changed | repaint, marks its name as changed and redraws the control
        // in its enabled or disabled look.
        t.on(changed, [](P& c, const com::PropertyRow<P>& r) { c.mark(r.name.c_str()); })
            .on(repaint, [](P& c, const com::PropertyRow<P>&) { c.Redraw(c.Enabled()); })
            .on(refresh, [](P& c, const com::PropertyRow<P>&) { c.Refresh(); })
            .on(paint_hot, [](P& c, const com::PropertyRow<P>&) { c.PaintCombo(1); });
        // In the interface's order, in its runs; a setter that does more than store and follow
        // the row is the control's own (the colours are kept translated).
        t.member(&P::StoredText, "Text", 0x0, std::string(), nothing)
            .let_by(&P::Text)
            .read_by([](P& c, const com::PropertyBag& bag, std::string_view key, const vb::Variant&) {
                // Loading fills both copies of the text directly and does not go through the Text
                // let, so the two start out equal.
                c.StoredText = bag.read_string(key, "");
                c.EditText = c.StoredText;
            })
            .in_group(text_run);
        t.member(&P::auto_complete_, "AutoComplete", 0x6803002F, true).in_group(switches_run);
        t.member(&P::auto_open_on_change_, "AutoOpenOnChange", 0x68030034, false).in_group(switches_run);
        // The edit part's selection.
        t.accessor<std::int32_t>(
             "SelStart", 0x6803002D, [](const P& c) { return c.SelStart(); },
             [](P& c, std::int32_t v) { c.txtCombo->SelStart(v); }, 0, nothing)
            .let_by(&P::SelStart)
            .in_group(switches_run);
        t.accessor<std::int32_t>(
             "SelLength", 0x6803002E, [](const P& c) { return c.SelLength(); },
             [](P& c, std::int32_t v) { c.txtCombo->SelLength(v); }, 0, nothing)
            .let_by(&P::SelLength)
            .in_group(switches_run);
        t.accessor<std::string>(
             "SelText", 0x6803002C, [](const P& c) { return c.SelText(); },
             [](P& c, const std::string& v) {
                 // The default is an empty string, and giving that to the text box would replace
                 // the selected text with nothing. An empty value is therefore skipped.
                 if (!v.empty()) c.txtCombo->SelText(v);
             },
             std::string(), nothing)
            .let_by(&P::SelText)
            .in_group(switches_run);
        // This row and the next name no let of their own, so unlike the rows made by colour below,
        // the table does not pass their values through translated.
        t.member(&P::border_color_, "BorderColor", 0x68030036, 0xDBC9BAu, changed | repaint).in_group(switches_run);
        t.member(&P::border_color_over_, "BorderColorOver", 0x68030032, 0x80C0FFu, changed | repaint)
            .in_group(switches_run);
        // ApplyTheme follows the let and overwrites the look, so a program that wants the theme
        // with a border of its own must set BorderColor after Theme.
        t.member(&P::theme_, "Theme", 0x68030035, ENUM_THEME::Windows_8, changed)
            .and_then(&P::ApplyTheme)
            .in_group(switches_run);
        t.member(&P::show_corner_, "ShowCorner", 0x68030077, false, changed | paint_hot).in_group(switches_run);
        t.member(&P::use_gradient_, "UseGradient", 0x68030078, true, changed | paint_hot).in_group(switches_run);
        t.member(&P::gradient_mode_, "GradientMode", 0x68030030, ENUM_POSITION::Horizontal, changed | paint_hot)
            .in_group(switches_run);
        t.member(&P::show_empty_list_, "ShowEmptyList", 0x68030033, false).in_group(switches_run);
        t.member(&P::item_height_, "ItemHeight", 0x68030031, 21).in_group(switches_run);
        // Has its own let because the list must be told the alignment too, in the values it takes.
        t.member(&P::alignment_, "Alignment", 0x6803002B, ENUM_ALIGNMENTS::To_Left_Justify, nothing)
            .let_by(&P::Alignment)
            .in_group(switches_run);
        // The rows carry no follow-up because each let passed in already marks the property and
        // redraws or refreshes; a flag here would do that twice. The row is returned so that a
        // caller can add to it, as ListColor does.
        auto colour = [&t](std::uint32_t P::*field, const char* name, com::DispId id, std::uint32_t fallback,
                           void (P::*let)(std::uint32_t)) -> com::PropertyRow<P>& {
            return t.member(field, name, id, fallback, nothing).let_by(let).in_group(switches_run);
        };
        colour(&P::back_color_, "BackColor", 0x6803002A, 0xFFFFFF, &P::BackColor);
        colour(&P::back_color_over_, "BackColorOver", 0x68030029, 0xD7FCFE, &P::BackColorOver);
        colour(&P::gradient1_, "GradientColor1", 0x68030024, 0xFEF9F4, &P::GradientColor1);
        colour(&P::gradient2_, "GradientColor2", 0x68030023, 0xF5E7DC, &P::GradientColor2);
        colour(&P::highlight_text_, "HighLightColorText", 0x68030022, 0x004080, &P::HighLightColorText);
        // Read as a late-bound let: the list takes it as its back colour.
        colour(&P::list_color_, "ListColor", 0x6803001E, 0xFFFFFF, &P::ListColor).read_by(read_through_let<std::uint32_t>);
        colour(&P::fore_color_, "ForeColor", 0x68030018, 0xC56A31, &P::ForeColor);
        colour(&P::select_list_border_, "SelectListBorderColor", 0x68030015, 0xE7A665, &P::SelectListBorderColor);
        colour(&P::select_list_color_, "SelectListColor", 0x68030014, 0xFDF4E2, &P::SelectListColor);
        // The high bit makes this default a system colour, index 0x15 = 21, not an RGB value. The
        // let replaces it with the RGB value the system has for it at that moment.
        colour(&P::shadow_text_, "ShadowColorText", 0x68030013, 0x80000015u, &P::ShadowColorText);
        // Kept, returned and saved only; written without a default, so a picture that holds
        // nothing leaves no key.
        auto picture = [&t](Picture P::*field, const char* name, com::DispId id, std::uint32_t follow)
            -> com::PropertyRow<P>& {
            // The default shown is Nothing, while saving compares with an empty Variant; the two
            // are set apart on purpose by written_against.
            return t.member(field, name, id, vb::Variant::nothing(), follow)
                .written_against(vb::Variant())
                .in_group(switches_run);
        };
        picture(&P::disabled_picture_, "DisabledPictureUser", 0x68030028, changed | repaint | refresh)
            .read_by(read_through_let<Picture>);
        picture(&P::focus_picture_, "FocusPictureUser", 0x68030026, changed | refresh);
        picture(&P::highlight_picture_, "HighLightPictureUser", 0x68030021, changed | refresh)
            .read_by(read_through_let<Picture>);
        picture(&P::normal_picture_, "NormalPictureUser", 0x68030017, changed | repaint | refresh)
            .read_by(read_through_let<Picture>);
        picture(&P::mouse_icon_, "MouseIcon", 0x6803001A, changed).read_by(read_through_let<Picture>);
        // The window's own state holds the value, so a disabled control takes no input.
        t.accessor<bool>(
             "Enabled", 0x68030027, [](const P& c) { return c.Enabled(); },
             [](P& c, bool v) { c.vb::UserControl::Enabled(v); }, true, changed | repaint | refresh)
            .in_group(switches_run);
        // Written against the container's font (or the default font); a form without one
        // gives the control a copy of that font. A font that is no object is not taken.
        t.member(&P::font_, "Font", 0x68030025, 0, nothing)
            .default_from([](const P& c) { return vb::Variant(lists::container_font(c)); })
            .read_by([](P& c, const com::PropertyBag& bag, std::string_view key, const vb::Variant&) {
                // The fallback is null, so a missing font can be told from a saved one. Only the
                // missing one is replaced by a clone, which keeps later changes away from the
                // container's own font object.
                const com::Ref<com::Font> f = bag.read_font(key, nullptr);
                c.font_ = f ? f : lists::container_font(c)->clone();
            })
            .shown_by([](const P& c) { return c.font_ ? vb::Variant(c.font_) : vb::Variant::nothing(); })
            .let_with([](P& c, const vb::Variant& v) {
                if (v.is_object() && !v.is_nothing()) c.Font(vb::ref_cast<com::Font>(v.to_object()));
            })
            .in_group(switches_run);
        t.member(&P::list_gradient_, "ListGradient", 0x6803001C, true, changed | refresh).in_group(last_run);
        t.member(&P::mouse_pointer_, "MousePointer", 0x68030019, std::int16_t{0}).in_group(last_run);
        // Stored as given; at least one row is shown.
        t.member(&P::number_items_, "NumberItemsToShow", 0x68030016, 7, nothing)
            .shown_by([](const P& c) { return vb::Variant(c.NumberItemsToShow()); })
            .let_by(&P::NumberItemsToShow)
            .in_group(last_run);
        t.member(&P::style_, "Style", 0x68030012, ENUM_COMBO_STYLE::Dropdown_Combo, changed | repaint | refresh)
            .in_group(last_run);
        // Names all 36 rows, as write_order does, so a new property has to be added to both lists.
        // Theme stands before the border and gradient colours that ApplyTheme also sets.
        t.read_order({"Font", "GradientMode", "AutoComplete", "SelStart", "SelText", "SelLength", "Alignment",
                      "BackColor", "BackColorOver", "DisabledPictureUser", "Enabled", "ShowEmptyList", "Theme",
                      "BorderColor", "BorderColorOver", "GradientColor1", "GradientColor2", "FocusPictureUser",
                      "ItemHeight", "HighLightColorText", "HighLightPictureUser", "ListColor", "ListGradient",
                      "MouseIcon", "MousePointer", "ForeColor", "NormalPictureUser", "NumberItemsToShow",
                      "SelectListBorderColor", "SelectListColor", "ShadowColorText", "Style", "Text",
                      "AutoOpenOnChange", "ShowCorner", "UseGradient"});
        // Differs from the reading order, which does no harm because values are looked up in the
        // bag by key, not by position.
        t.write_order({"ShowEmptyList", "Theme", "BorderColor", "BorderColorOver", "ItemHeight", "GradientMode",
                       "AutoComplete", "SelStart", "SelText", "SelLength", "Alignment", "BackColor", "BackColorOver",
                       "DisabledPictureUser", "Enabled", "FocusPictureUser", "Font", "GradientColor1",
                       "GradientColor2", "HighLightColorText", "HighLightPictureUser", "ListColor", "ListGradient",
                       "MouseIcon", "MousePointer", "ForeColor", "NormalPictureUser", "NumberItemsToShow",
                       "SelectListBorderColor", "SelectListColor", "ShadowColorText", "Style", "Text",
                       "AutoOpenOnChange", "ShowCorner", "UseGradient"});
        return t;
    }();
    return table;
}

void USComboBox::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Fetched before the properties are read, and decides below whether the windows are
    // subclassed: only a running program needs the mouse messages, not a form being designed.
    UserMode = Ambient().UserMode;
    properties().read(*this, bag, [](const std::string&) {}, com::each_step);
    if (UserMode) {
        step([&] {
            cSub = com::make_ref<cSelfSub>();
            // Each window is subclassed first and its messages are added afterwards. All three
            // windows report to this object.
            const win::HWND own = hWnd();
            cSub->sc_Subclass(own, 0, 1, this, false);
            if (picList) cSub->sc_Subclass(picList->hWnd(), 0, 1, this, false);
            if (txtCombo) cSub->sc_Subclass(txtCombo->hWnd(), 0, 1, this, false);
            // MSG_AFTER means the control sees a message once the window has dealt with it. The
            // control's own window reports movement, leaving and the wheel.
            for (win::UINT m : {win::WM_MOUSEMOVE, win::WM_MOUSELEAVE, win::WM_MOUSEWHEEL})
                cSub->sc_AddMsg(own, static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
            // The list is watched for the wheel only; its other mouse events already arrive
            // through the connections made in UserControl_Initialize.
            if (picList) cSub->sc_AddMsg(picList->hWnd(), win::WM_MOUSEWHEEL, eMsgWhen::MSG_AFTER);
            // The edit part reports the three button presses besides movement and leaving, but not
            // the wheel.
            if (txtCombo)
                for (win::UINT m : {win::WM_MOUSEMOVE, win::WM_MOUSELEAVE, win::WM_LBUTTONDOWN, win::WM_RBUTTONDOWN,
                                    win::WM_MBUTTONDOWN})
                    cSub->sc_AddMsg(txtCombo->hWnd(), static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
            // Set only when every window and message is in place. UserControl_Terminate goes by it
            // to decide whether there is subclassing to end.
            Subclassed = true;
        });
    }
}

void USComboBox::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, [](const std::string&) {}, com::each_step);
}

// ---- size and end ----------------------------------------------------------------------------

void USComboBox::UserControl_Resize() {
    step([&] {
        if (!Label1) return;
        // The control is never lower than one line of its text.
        if (font_) Label1->Font(font_);
        // Read after the font is set, so that the label has sized itself to the present font.
        const win::RECT b = Label1->bounds();
        const int line = b.bottom - b.top;
        // The text gets four pixels beyond its line height. With a line of 13 pixels the minimum
        // is 17: a control 15 pixels high is raised to 17, one of 21 is left alone. The label
        // measures in pixels and UserHeight in twips, hence the conversions. At the minimum the
        // test is false, so a further resize caused by this line changes nothing more.
        if (line + 4 > UserHeight() / vb::twips_per_pixel)
            UserHeight(static_cast<float>((line + 4) * vb::twips_per_pixel));
    });
    // A step of its own: the return above leaves only the first lambda, so the control is redrawn
    // even without a label to measure.
    step([&] { Redraw(Enabled()); });
}

void USComboBox::UserControl_Terminate() {
    // Stops at the first step that fails.
    try {
        // The timer goes first, so that tmrRelease_Timer does not run against a control that is
        // half taken down.
        if (tmrRelease) tmrRelease->Enabled(false);
        if (picList) list_call(id::Clear);
        if (Subclassed) {
            cSub->sc_Terminate();
            // Cleared so that a second call does not use cSub after it has been released below.
            Subclassed = false;
        }
    } catch (...) {
    }
    // Outside the try, so the subclassing object and the connections are released even when an
    // earlier step failed. After this no constituent's event reaches the control through links_.
    cSub = nullptr;
    links_.clear();
}

// ---- theme presets -------------------------------------------------------------------------

void USComboBox::ApplyTheme() {
    const int t = static_cast<int>(theme_);
    // A value outside 0 to 2 has no preset and leaves the look as it was; theme_ still keeps the
    // value.
    if (t < 0 || t > 2) return;
    const Preset& p = presets[t];
    // Everything is set through the lets, so each changed property is marked for saving and drawn
    // as if the program had set it. Theme 0, for example, turns the corner on and sets the border
    // to 0xF2CEB3 and the gradient from 0xFEF9F4 to 0xFFEADA. BorderColorOver, BackColorOver,
    // ListColor and ShadowColorText are not part of a theme and stay as they are.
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
    // Shared by the lets whose value calls for a redraw of the control as well as a refresh. The
    // lets further down that call Refresh alone leave out the Redraw.
    Redraw(Enabled());
    Refresh();
}

void USComboBox::Alignment(ENUM_ALIGNMENTS v) {
    alignment_ = v;
    // The list is sent 0 or 1 for those two values and 2 for anything else, so a 5 reaches it as
    // 2, while alignment_ keeps the 5 as given.
    const int a = static_cast<int>(v) == 1 ? 1 : static_cast<int>(v) == 0 ? 0 : 2;
    step([&] { list_let(id::Alignment, {vb::Variant(a)}); });
    mark("Alignment");
    step([&] { Refresh(); });
}

void USComboBox::BackColor(std::uint32_t v) {
    // Translated when set, not when drawn. A program that sets a system colour reads back its RGB
    // value, and a later change of the system colours does not alter what is kept.
    back_color_ = translated(v);
    mark("BackColor");
    repaint_and_refresh();
}

void USComboBox::BackColorOver(std::uint32_t v) {
    back_color_over_ = translated(v);
    mark("BackColorOver");
    repaint_and_refresh();
}

void USComboBox::Font(com::Ref<com::Font> f) {
    // Null is ignored and the old font stays, with nothing marked or redrawn.
    if (!f) return;
    // The object is shared, not copied: a change made through the caller's reference shows in this
    // control too. That is why UserControl_InitProperties passes a clone of the container's font.
    font_ = f;
    // The measuring label needs the same font as the edit part, or the minimum height would be
    // worked out for the wrong line.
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
    // The open list paints its own background and has to be given the colour. The cast to signed
    // keeps the value, since translated never returns one above the signed range.
    step([&] { list_let(id::BackNormal, {vb::Variant(static_cast<std::int32_t>(list_color_))}); });
    mark("ListColor");
    repaint_and_refresh();
}

void USComboBox::NumberItemsToShow(std::int32_t v) {
    // The limit is applied on storing, so 0 and -3 are both kept, and read back, as 1.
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
    // The default 0x80000015 also becomes an RGB value when it passes through here, so the field
    // then holds no system colour index.
    shadow_text_ = translated(v);
    mark("ShadowColorText");
    Refresh();
}

}  // namespace pelisk
