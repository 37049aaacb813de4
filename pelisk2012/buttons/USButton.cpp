/*
 * Draws and runs a push button that can also act as a check box. Setters and input handlers change
 * fields, then ask RedrawState for a look: 0 normal, 1 pointer over, 2 down, 3 disabled, or -1 for
 * the present one. RedrawState drops needless requests and hands the rest to PaintButton, which
 * lays out if needed and then draws gradient, picture, caption and border in that order. Mouse,
 * space bar, access key and a late set of Value meet in ClickHandling, which tests press_active_
 * and last_mouse_button_, so callers must set those first. One static property table serves
 * defaults, loading, saving and late-bound access.
 */
#include "pelisk2012/buttons/USButton.h"

#include <cmath>

#include "pelisk2012/buttons/button_paint.h"
#include "pelisk2012/foundation/container_font_row.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace pelisk {

using namespace button_paint;

namespace {

// Indexed by ColorProp, in step with color_names. The numbers are in COLORREF order, blue in the
// high byte: 0xDBC9BA is red 0xBA, green 0xC9, blue 0xDB.
constexpr std::uint32_t default_colors[] = {
    0xDBC9BA, 0xB17F3C, 0xB17F3C, 0xC8D0D4,  // borders: normal, over, down, disabled
    0xFFFBF7, 0xF6EAE0, 0xDBC9BA, 0xF6E9DF,  // gradient, normal
    0xFDF5E8, 0xFCF1DC, 0xFAE1B4, 0xF6DBAB,  // gradient, over
    0xFBF0DD, 0xF7E8CA, 0xE7C584, 0xDEB870,  // gradient, down
    0xD8E9EC, 0xD8E9EC, 0xD8E9EC, 0xD8E9EC,  // gradient, disabled
};

// Each name is both the published name and the storage key. The groups of four must stay
// consecutive and in ColorProp order, since ApplyTheme and draw_stops reach a colour by adding 0
// to 3 to the first of its group.
constexpr const char* color_names[] = {
    "BorderColor", "BorderColorOver", "BorderColorDown", "BorderColorDisabled",
    "GradientColor1", "GradientColor2", "GradientColor3", "GradientColor4",
    "GradientColorOver1", "GradientColorOver2", "GradientColorOver3", "GradientColorOver4",
    "GradientColorDown1", "GradientColorDown2", "GradientColorDown3", "GradientColorDown4",
    "GradientColorDisabled1", "GradientColorDisabled2", "GradientColorDisabled3", "GradientColorDisabled4",
};

using CP = USButton::ColorProp;

// The hand cursor's picture, one for every button of the run: decoding the resource and
// copying its bitmaps again for each button was a fifth of the load of a form of buttons.
const com::Ref<com::Picture>& shared_hand_cursor() {
    // Built on the first call. The Ref itself is on the heap and is not deleted, so no release of
    // the picture runs among the static destructors at exit.
    static const auto* picture =
        new com::Ref<com::Picture>(com::Picture::from_cursor(resources::load_cursor(resources::hand_cursor_id)));
    return *picture;
}

}  // namespace

// The index is not checked: p must be below Count.
const char* USButton::color_name(ColorProp p) { return color_names[static_cast<int>(p)]; }

// Starts from the same array the property table uses for its defaults, so a new button already
// holds the colours the table falls back on.
USButton::USButton() : dib_(vb::make_ref<c32bppDIB>()) {
    for (int i = 0; i < static_cast<int>(CP::Count); ++i) colors_[i] = default_colors[i];
}

USButton::~USButton() = default;

void USButton::register_class() {
    vb::register_control("USButton", [] { return com::Ref<vb::Control>(com::make_ref<USButton>()); });
}

// ---- life cycle ---------------------------------------------------------------------------

void USButton::UserControl_Initialize() {
    // Client size, layout rectangles and window region are all reckoned in pixels.
    ScaleMode(vb::ScaleMode::Pixels);
    DefaultCancel(true);
    tooltip_ = com::make_ref<CTooltip>();
    // Holds back the paint in Resize at design time until the fields have been initialised or
    // read.
    properties_loaded_ = false;
}

// Runs for a newly placed button. The access key and the translated colours are derived from
// fields, so they are worked out after the table has filled those fields in.
void USButton::UserControl_InitProperties() {
    properties().init(*this, com::each_step);
    AccessKeys(GetAccessKey(caption_));
    UpdateDerivedColors();
    properties_loaded_ = true;
}

// Built once, on first use, and shared by all buttons, so the lambdas take the button as a
// parameter instead of capturing it. A row gives field, name, DISPID and default; let_by names the
// setter for a late-bound let, and stored_as a storage key that differs from the published name.
const com::PropertyTable<USButton>& USButton::properties() {
    static const com::PropertyTable<USButton> table = [] {
        using P = USButton;
        using com::stored::init_skipped;
        namespace after = com::after;
        constexpr std::uint32_t none = after::nothing;  // the setters of the class do the rest
        constexpr std::uint32_t painted = after::changed | after::repaint;
        constexpr std::uint32_t laid_out = after::changed | after::refresh;  // placed and drawn again
        com::PropertyTable<P> t;
        // Binds each flag to its action. A painted row keeps the present layout, while a laid_out
        // row goes through Refresh, which sets layout_pending_ so that region, caption and picture
        // are placed again.
        t.on(after::changed, [](P& p, const auto& r) { p.notify(r.name.c_str()); })
            .on(after::repaint, [](P& p, const auto&) { p.repaint(); })
            .on(after::refresh, [](P& p, const auto&) { p.Refresh(); });
        // In the interface's order; a late-bound let of a row with a setter of the button's own
        // goes through that setter.
        t.member(&P::theme_, "Theme", 0x68030041, ENUM_THEME::Windows_8).and_then(&P::ApplyTheme);
        t.member(&P::gradient_colors_, "GradientColors", 0x68030040, ENUM_GRADIENT_COLORS::Two_Colors, painted);
        // Each tooltip setting builds the tooltip again.
        auto tip = [&t](auto field, const char* name, com::DispId id, auto fallback) {
            // CreateToolTip returns early at design time or with an empty description, so the
            // order in which the settings are given does not matter: UserControl_Show builds the
            // tip once the button is loaded.
            t.member(field, name, id, std::move(fallback)).and_then(&P::CreateToolTip);
        };
        tip(&P::tt_back_, "ToolTipBackColor", 0x6803003F, 0xD7FCFEu);
        tip(&P::tt_fore_, "ToolTipForeColor", 0x6803003E, 0u);
        tip(&P::tt_icon_, "ToolTipIcon", 0x6803003D, ENUM_TOOLTIP_ICON::No_Icon);
        tip(&P::tt_centered_, "ToolTipCentered", 0x6803003C, false);
        tip(&P::tt_visible_, "ToolTipVisibleTime", 0x6803003B, 5000);
        tip(&P::tt_delay_, "ToolDelayTime", 0x6803003A, 500);
        tip(&P::tt_style_, "ToolTipStyle", 0x68030039, ENUM_TOOLTIP_STYLE::ToolTip_Balloon);
        tip(&P::tt_title_, "ToolTipTitle", 0x68030038, std::string());
        tip(&P::tt_description_, "ToolTipDescription", 0x68030037, std::string());
        // A stored picture is loaded as a late-bound one is.
        t.accessor<vb::ByteArray>(
             "Picture32Dib", 0x68030036, [](const P& p) { return const_cast<P&>(p).Picture32Dib(); },
             [](P& p, vb::ByteArray v) { p.Picture32Dib(std::move(v)); }, vb::ByteArray{}, none)
            .stored_as("DibPicture")
            .with(init_skipped);
        // The twenty colours, DISPIDs 0x68030035 down in their published order.
        static const CP published[] = {
            CP::BorderColor, CP::BorderColorOver, CP::BorderColorDown, CP::BorderColorDisabled,
            CP::GradientColorDown1, CP::GradientColorDown2, CP::GradientColorDown3, CP::GradientColorDown4,
            CP::GradientColorOver1, CP::GradientColorOver2, CP::GradientColorOver3, CP::GradientColorOver4,
            CP::GradientColor1, CP::GradientColor2, CP::GradientColor3, CP::GradientColor4,
            CP::GradientColorDisabled1, CP::GradientColorDisabled2, CP::GradientColorDisabled3,
            CP::GradientColorDisabled4,
        };
        // Counts down by one per colour, so the order of published fixes the ids: BorderColor gets
        // 0x68030035 and the twentieth, GradientColorDisabled4, gets 0x68030022, just above
        // Locked. Moving an entry changes ids that compiled callers may hold.
        com::DispId id = 0x68030035;
        for (CP c : published) {
            // The index into colors_ differs from the place in published: GradientColorDown1 is
            // fifth here, with id 0x68030031, but has index 12. The lambdas capture i by value
            // because they outlive the loop.
            const int i = static_cast<int>(c);
            t.accessor<std::uint32_t>(
                color_names[i], id--, [i](const P& p) { return p.colors_[i]; },
                [i](P& p, std::uint32_t v) { p.colors_[i] = v; }, default_colors[i], painted);
        }
        // Locked holds back the Click event in ClickHandling; the button still changes its look,
        // and in check box mode its value.
        t.member(&P::locked_, "Locked", 0x68030021, false);
        t.member(&P::back_color_, "BackColor", 0x68030020, 0xFFFFFFu, painted).and_then(&P::UpdateDerivedColors);
        t.member(&P::shape_, "ButtonShape", 0x6803001F, ENUM_BUTTON_SHAPES::Cut_Sides, laid_out);
        // DISPID 0 is COM's default member, so late-bound code that names no member reaches
        // Caption. A new button takes its display name as caption, and the access key has to
        // follow each change of the text.
        t.member(&P::caption_, "Caption", 0, std::string(), laid_out)
            .default_from([](const P& p) { return vb::Variant(p.Ambient().DisplayName); })
            .and_then([](P& p) { p.AccessKeys(GetAccessKey(p.caption_)); });
        t.member(&P::checkbox_mode_, "CheckBoxMode", 0x6803001E, false, none).stored_as("CheckBox").let_by(&P::CheckBoxMode);
        t.member(&P::enabled_, "Enabled", 0x6803001D, true, none).let_by(&P::Enabled);
        container_font_row(t, 0x6803001C, laid_out);
        // A disabled button shows ForeColorDisabled: only an enabled one is drawn again.
        t.member(&P::fore_color_, "ForeColor", 0x68030016, 0u).and_then([](P& p) {
            if (!p.enabled_) return;
            p.UpdateDerivedColors();
            p.repaint();
        });
        t.member(&P::fore_down_, "ForeColorDown", 0x68030015, 0u);
        t.member(&P::fore_over_, "ForeColorOver", 0x68030014, 0u);
        t.member(&P::fore_disabled_, "ForeColorDisabled", 0x68030013, 0x80000011u, painted);
        t.member(&P::hand_pointer_, "HandPointer", 0x68030012, true, none).let_by(&P::HandPointer);
        t.member(&P::mask_color_, "MaskColor", 0x6803000F, 0xC0C0C0u, none).let_by(&P::MaskColor);
        // The hand cursor is the button's own; only a cursor the user gave is stored.
        t.accessor<com::Ref<com::Picture>>(
             "MouseIcon", 0x6803000E,
             [](const P& p) {
                 // Two readings of one property: this getter, used for storage, hides the shared
                 // hand cursor, while shown_by gives callers the icon really in use. The test
                 // compares references, so it relies on apply_hand_cursor keeping the picture in
                 // hand_cursor_.
                 com::Ref<com::Picture> icon = p.MouseIcon();
                 return icon && icon == p.hand_cursor_ ? com::Ref<com::Picture>() : icon;
             },
             [](P& p, com::Ref<com::Picture> v) { p.vb::UserControl::MouseIcon(std::move(v)); }, vb::Variant::nothing(),
             none)
            .shown_by([](const P& p) { return vb::Variant(p.MouseIcon()); })
            .let_by(&P::MouseIcon)
            .with(init_skipped);
        t.accessor<std::int16_t>(
             "MousePointer", 0x6803000D,
             [](const P& p) {
                 // A custom pointer that comes from HandPointer is stored as 0, because loading
                 // HandPointer applies it again. The stored setter calls the base class: the
                 // button's own MousePointer would take that 0 as a wish to switch HandPointer
                 // off.
                 return p.hand_pointer_ && p.MousePointer() == vb::vbCustom ? std::int16_t{0} : p.MousePointer();
             },
             [](P& p, std::int16_t v) { p.vb::UserControl::MousePointer(v); }, std::int16_t{0}, none)
            .shown_by([](const P& p) { return vb::Variant(p.MousePointer()); })
            .let_by(&P::MousePointer)
            .with(init_skipped);
        t.member(&P::picture_, "Picture", 0x6803000C, vb::Variant::nothing(), none).stored_as("PicNormal").let_by(&P::Picture);
        t.member(&P::pic_align_, "PictureAlignment", 0x6803000B, ENUM_PIC_ALIGNMENTS::Picture_LeftOfCaption, laid_out)
            .stored_as("PicAlign");
        // DrawButtonPicture shows this picture for look 1, pointer over, which its key PicHot
        // reflects. PictureOver below serves look 2 and a set button, under the key PicDown.
        t.member(&P::picture_on_, "PictureOn", 0x6803000A, vb::Variant::nothing(), none).stored_as("PicHot").let_by(&P::PictureOn);
        // Stored as the fraction, published in percent.
        t.member(&P::pic_opacity_, "PictureOpacity", 0x68030009, 1.0f, none)
            .stored_as("PicOpacity")
            .shown_by([](const P& p) { return vb::Variant(p.PictureOpacity()); })
            .let_by(&P::PictureOpacity);
        t.member(&P::picture_over_, "PictureOver", 0x68030008, vb::Variant::nothing(), none)
            .stored_as("PicDown")
            .let_by(&P::PictureOver);
        t.member(&P::pic_size_, "PictureSize", 0x68030007, ENUM_PICTURE_SIZES::Picture_Normal, none)
            .stored_as("PicSize")
            .let_by(&P::PictureSize);
        t.member(&P::pic_height_, "PictureSizeX", 0x68030006, 16, none).stored_as("PicSizeH").let_by(&P::PictureSizeX);
        t.member(&P::pic_width_, "PictureSizeY", 0x68030005, 16, none).stored_as("PicSizeW").let_by(&P::PictureSizeY);
        t.member(&P::picture_to_change_, "PictureToChange", 0x68030004, vb::Variant::nothing())
            .stored_as("PicToChange")
            .with(init_skipped);
        t.member(&P::show_focus_rect_, "ShowFocusRect", 0x68030003, true);
        t.member(&P::show_focus_rect_down_, "ShowFocusRectDown", 0x68030002, false);
        t.member(&P::use_mask_, "UseMaskColor", 0x68030001, true, painted).stored_as("UseMask");
        // A late-bound let goes through the setter, since setting True on a plain button at run
        // time acts as a click.
        t.member(&P::value_, "Value", 0x68030000, false, none).let_by(&P::Value);
        t.member(&P::alignment_, "Alignment", 0x68030074, ENUM_ALIGNMENTS::On_Center, laid_out);
        t.member(&P::caption_distance_, "CaptionDistance", 0x68030075, std::int16_t{0}, laid_out).with(init_skipped);
        // The look it was saved in; not published.
        t.member(&P::current_state_, "State", 0, 0, none).not_published().with(init_skipped);
        // The lists hold storage keys, not published names: Picture32Dib appears as DibPicture.
        // Reading and writing differ in order; for example Font, MouseIcon and MousePointer are
        // read last but written among the others.
        std::vector<std::string> read = {"DibPicture", "CaptionDistance", "Alignment", "Theme", "ToolTipBackColor",
                                         "ToolTipForeColor", "ToolTipIcon", "ToolTipCentered", "ToolTipVisibleTime",
                                         "ToolDelayTime", "ToolTipStyle", "ToolTipTitle", "ToolTipDescription",
                                         "ShowFocusRect", "ShowFocusRectDown"};
        std::vector<std::string> write = {"DibPicture", "CaptionDistance", "Alignment", "Theme", "ToolTipCentered",
                                          "ToolTipBackColor", "ToolTipForeColor", "ToolTipIcon", "ToolTipVisibleTime",
                                          "ToolDelayTime", "ToolTipStyle", "ToolTipTitle", "ToolTipDescription"};
        // The borders, "GradientColors", then the gradients.
        for (auto* keys : {&read, &write}) {
            // Splits color_names at index 4: entries 0 to 3 are the borders, 4 to 19 the
            // gradients. The stored order is therefore that of the array (normal, over, down,
            // disabled), not that of the DISPIDs.
            keys->insert(keys->end(), color_names, color_names + 4);
            keys->push_back("GradientColors");
            keys->insert(keys->end(), color_names + 4, std::end(color_names));
        }
        read.insert(read.end(), {"Locked", "BackColor", "ButtonShape", "Caption", "CheckBox", "Enabled", "ForeColor",
                                 "ForeColorDisabled", "ForeColorDown", "ForeColorOver", "HandPointer", "MaskColor",
                                 "PicAlign", "PicDown", "PicHot", "PicNormal", "PicToChange", "PicOpacity", "PicSize",
                                 "PicSizeH", "PicSizeW", "State", "UseMask", "Value", "Font", "MouseIcon",
                                 "MousePointer"});
        write.insert(write.end(), {"ShowFocusRect", "ShowFocusRectDown", "Locked", "BackColor", "ButtonShape",
                                   "Caption", "CheckBox", "Enabled", "Font", "ForeColor", "ForeColorDisabled",
                                   "ForeColorDown", "ForeColorOver", "HandPointer", "MaskColor", "MouseIcon",
                                   "MousePointer", "PicAlign", "PicDown", "PicHot", "PicNormal", "PicToChange",
                                   "PicOpacity", "PicSize", "PicSizeH", "PicSizeW", "State", "UseMask", "Value"});
        t.read_order(std::move(read)).write_order(std::move(write));
        return t;
    }();
    return table;
}

void USButton::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Taken first, because the hand cursor, the message watch and later the tooltip and mouse
    // handling all depend on it.
    run_mode_ = Ambient().UserMode;
    // Each key on its own: a value that cannot be read leaves its field as it was.
    properties().read(*this, bag, com::each_step);
    AccessKeys(GetAccessKey(caption_));
    // PaintButton asks the runtime's own flag, not enabled_, so the loaded value must be passed on
    // before a paint.
    step([&] { vb::Control::Enabled(enabled_); });
    if (run_mode_) {
        if (hand_pointer_) apply_hand_cursor();
        // Asks for WM_SETFOCUS, which zWndProc uses to learn where the focus came from. Not
        // started at design time, when zWndProc ignores its messages anyway.
        leave_.start(hWnd(), this, {win::WM_SETFOCUS});
    }
    // Must come before the redraw: the set look and the picture mask use the translated copies,
    // not the stored colours.
    UpdateDerivedColors();
    layout_pending_ = true;
    RedrawState(-1, true);
    properties_loaded_ = true;
}

void USButton::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, com::each_step);
}

void USButton::UserControl_Resize() {
    win::RECT rc{};
    win::GetClientRect(hWnd(), &rc);
    // GetClientRect gives left and top as zero, so right and bottom are the width and height.
    client_w_ = rc.right;
    client_h_ = rc.bottom;
    // Each side is raised to 15 on its own: a client of 10 by 40 gets bounds 15 wide and keeps its
    // height. Returning here avoids a layout for a size about to be replaced.
    if (client_h_ < 15 || client_w_ < 15) {
        // The size change brings another Resize, which paints.
        win::RECT b = bounds();
        if (client_h_ < 15) b.bottom = b.top + 15;
        if (client_w_ < 15) b.right = b.left + 15;
        set_bounds(b);
        return;
    }
    // The region and both content rectangles depend on the client size, so the next paint has to
    // work them out again.
    layout_pending_ = true;
    if (run_mode_ || properties_loaded_) RedrawState(-1, true);
}

// Builds the tooltip from the loaded settings, then lets RedrawState paint again.
void USButton::UserControl_Show() {
    CreateToolTip();
    hidden_ = false;
}

void USButton::UserControl_Hide() { hidden_ = true; }

// The message watch stops first, so zWndProc is not called while the tooltip and the bitmap are
// taken down. The cleared tooltip_ makes the tooltip methods return early, and has_dib_ keeps the
// painter from using the destroyed bitmap.
void USButton::UserControl_Terminate() {
    leave_.stop();
    if (tooltip_) step([&] { tooltip_->Destroy(); });
    tooltip_ = nullptr;
    step([&] { dib_->DestroyDIB(); });
    has_dib_ = false;
}

// ---- properties ---------------------------------------------------------------------------

void USButton::color(ColorProp p, std::uint32_t v) { properties().set(*this, color_name(p), v); }

// Goes through the public setters, so each change notifies and repaints as if the user had made
// it. The disabled colours and the caption colours for over, down and disabled are not part of a
// preset and stay as they were.
void USButton::ApplyTheme() {
    struct Preset {
        std::int32_t gradient_colors, shape;
        std::uint32_t fore, border, over, down;
        std::uint32_t g[4], gd[4], go[4];
    };
    // The gradients stand here as normal, down, over, while ColorProp has normal, over, down;
    // hence three loops, each with its own starting colour. The third preset repeats the border
    // and gradient values of default_colors.
    static const Preset presets[] = {
        {1, 0, 0, 0xE2A981, 0x78A8C1, 0x78A8C1, {0xFFEFE3, 0xFFE3CE, 0xFFD1AE, 0xFFDABE},
         {0xA4D6FF, 0x79C0FF, 0x42AEFE, 0x70D8FE}, {0xDBFDFF, 0xBBF2FF, 0x49D3FF, 0x92E6FF}},
        {1, 0, 0, 0x808080, 0x78A8C1, 0x78A8C1, {0xFFFFFF, 0xE0E0E0, 0xC0C0C0, 0xC0C0C0},
         {0xA4D6FF, 0x79C0FF, 0x42AEFE, 0x70D8FE}, {0xDBFDFF, 0xBBF2FF, 0x49D3FF, 0x92E6FF}},
        {0, 3, 0, 0xDBC9BA, 0xB17F3C, 0xB17F3C, {0xFFFBF7, 0xF6EAE0, 0xDBC9BA, 0xF6E9DF},
         {0xFBF0DD, 0xF7E8CA, 0xE7C584, 0xDEB870}, {0xFDF5E8, 0xFCF1DC, 0xFAE1B4, 0xF6DBAB}},
    };
    auto t = static_cast<std::int32_t>(theme_);
    // A theme outside 0 to 2 stays in theme_ but changes no colours and raises no error.
    if (t < 0 || t > 2) return;
    const Preset& p = presets[t];
    // The setters notify the outside, which could release the button; this reference keeps it
    // alive until the last colour is set.
    com::Ref<vb::Control> keep(this);
    step([&] { GradientColors(static_cast<ENUM_GRADIENT_COLORS>(p.gradient_colors)); });
    step([&] { ButtonShape(static_cast<ENUM_BUTTON_SHAPES>(p.shape)); });
    step([&] { ForeColor(p.fore); });
    step([&] { BorderColor(p.border); });
    step([&] { BorderColorOver(p.over); });
    step([&] { BorderColorDown(p.down); });
    for (int i = 0; i < 4; ++i) step([&] { color(static_cast<CP>(static_cast<int>(CP::GradientColor1) + i), p.g[i]); });
    for (int i = 0; i < 4; ++i)
        step([&] { color(static_cast<CP>(static_cast<int>(CP::GradientColorDown1) + i), p.gd[i]); });
    for (int i = 0; i < 4; ++i)
        step([&] { color(static_cast<CP>(static_cast<int>(CP::GradientColorOver1) + i), p.go[i]); });
}

// Leaving check box mode clears a set value directly in the field, so no Value notification goes
// out; the repaint then drops the set look.
void USButton::CheckBoxMode(bool v) {
    checkbox_mode_ = v;
    notify("CheckBoxMode");
    if (!v && value_) value_ = false;
    repaint();
}

// The runtime's flag is changed before the redraw because PaintButton reads it. Enabling a button
// under the pointer asks for look 1, elsewhere 0; disabling asks for 3. No force is needed where
// the look really changes.
void USButton::Enabled(bool v) {
    enabled_ = v;
    step([&] { vb::Control::Enabled(v); });
    notify("Enabled");
    RedrawState(v ? (mouse_over_ ? 1 : 0) : 3, false);
}


// Uses the base setters, so the hand cursor is put in place without MouseIcon or MousePointer
// notifications. The reference stays in hand_cursor_ for the storage getter to recognise.
void USButton::apply_hand_cursor() {
    step([&] {
        if (!hand_cursor_) hand_cursor_ = shared_hand_cursor();
        vb::UserControl::MouseIcon(hand_cursor_);
        vb::UserControl::MousePointer(vb::vbCustom);
    });
}

void USButton::HandPointer(bool v) {
    hand_pointer_ = v;
    notify("HandPointer");
    if (v) {
        apply_hand_cursor();
    } else {
        // Switching off also drops the icon, whether it was the hand or one the user gave.
        vb::UserControl::MousePointer(vb::vbDefault);
        vb::UserControl::MouseIcon(nullptr);
    }
}

// mask_rgb_ is renewed before the repaint, since DrawStdPicture compares pixels with it and not
// with mask_color_.
void USButton::MaskColor(std::uint32_t v) {
    mask_color_ = v;
    mask_rgb_ = button_paint::TranslateColor(v);
    notify("MaskColor");
    repaint();
}

void USButton::MouseIcon(com::Ref<com::Picture> p) {
    // Must be worked out before the move below takes the reference out of p.
    bool none = !p || p->empty();
    vb::UserControl::MouseIcon(std::move(p));
    notify("MouseIcon");
    // A real icon needs pointer 99, custom, to show. An empty one gives 0, which also switches
    // HandPointer off if it was on.
    MousePointer(none ? 0 : 99);
}

void USButton::MousePointer(std::int32_t v) {
    if (v != 99 && hand_pointer_) HandPointer(false);
    // The runtime takes 16 bits; without this test 40000 would wrap to -25536 instead of raising
    // Overflow.
    if (v < -32768 || v > 32767) vb::raise(vb::ErrorNumber::Overflow, "MousePointer");
    vb::UserControl::MousePointer(static_cast<std::int16_t>(v));
    notify("MousePointer");
}

// Forces a paint in the present look with a new layout, for changes that move the caption or
// picture as well as recolour them.
void USButton::Refresh() {
    require_live("Refresh");
    layout_pending_ = true;
    step([&] { RedrawState(-1, true); });
}

// Setting False, or either value in check box mode, just redraws and raises no Click. Setting True
// on a plain button at run time is a click by code: value_ is True while the handler runs, and
// ClickHandling then clears it.
void USButton::Value(bool v) {
    value_ = v;
    notify("Value");
    if (!v || checkbox_mode_) {
        step([&] { RedrawState(-1, true); });
        return;
    }
    if (run_mode_) {
        // ClickHandling ignores anything but the left button, so a click by code has to pass for
        // one.
        last_mouse_button_ = 1;
        step([&] { ClickHandling(); });
    } else {
        // At design time there is no click to end the press, so a plain button does not keep the
        // value.
        value_ = false;
    }
}

// Rebuilds the tip from scratch: the old one is destroyed, the settings are handed over, and
// Create comes last. Colours may be system colours, so they are translated at this point.
void USButton::CreateToolTip() {
    require_live("CreateToolTip");
    if (!run_mode_ || tt_description_.empty() || !tooltip_) return;
    step([&] {
        tooltip_->Destroy();
        tooltip_->BackColor(static_cast<win::COLORREF>(button_paint::TranslateColor(tt_back_)));
        tooltip_->Centered(tt_centered_);
        tooltip_->DelayTime(tt_delay_);
        tooltip_->ForeColor(static_cast<win::COLORREF>(button_paint::TranslateColor(tt_fore_)));
        tooltip_->Icon(tt_icon_);
        tooltip_->Style(tt_style_);
        tooltip_->TipText(tt_description_);
        tooltip_->Title(tt_title_);
        tooltip_->VisibleTime(tt_visible_);
        tooltip_->Create(hWnd());
    });
}

void USButton::DestroyToolTip() {
    require_live("DestroyToolTip");
    if (run_mode_ && !tt_description_.empty() && tooltip_) step([&] { tooltip_->Destroy(); });
}

// ---- drawing ------------------------------------------------------------------------------

void USButton::UpdateDerivedColors() {
    // Copies kept in plain RGB for painting. They do not follow back_color_ and mask_color_ by
    // themselves, so this must run after either changes.
    back_rgb_ = button_paint::TranslateColor(back_color_);
    mask_rgb_ = button_paint::TranslateColor(mask_color_);
}

// The gate before painting. It skips a request that matches the look and focus mark already shown,
// so repeated mouse moves over the button cost no paint; force is for changes the state number
// does not show, such as a new value or colour.
void USButton::RedrawState(int state, bool force) {
    // A look asked for while the button is hidden is dropped, not recorded: current_state_ keeps
    // its earlier value.
    if (hidden_ || !hWnd()) return;
    if (state == -1) state = current_state_;
    if (!force && state == current_state_ && focus_look_ == painted_focus_look_) return;
    // While a form loads the button, the runtime holds Resize back and raises it once the
    // properties are read; that Resize paints, so the paints asked for before it (each
    // property read that repaints, the end of the read) would only be painted over before
    // anything could show them.
    if (!resize_events_) {
        // The request is recorded as if painted, so the Resize to come finds the right state; a
        // disabled button is noted as 3 whatever was asked.
        painted_focus_look_ = focus_look_;
        current_state_ = vb::Control::Enabled() ? state : 3;
        return;
    }
    Cls();
    painted_focus_look_ = focus_look_;
    // Set before painting, because PaintButton and the picture routines read it to choose border,
    // picture and opacity.
    current_state_ = state;
    step([&] { PaintButton(state); });
    ++paint_count_;
    // The surface keeps the picture; the next pump shows it (no paint of its own here).
    win::InvalidateRect(vb::Control::hWnd(), nullptr, win::FALSE);
}

// Works with two states: the parameter, which picks the gradient and caption colour and may be
// changed below, and current_state_, which picks border and picture. The order of drawing matters,
// as each layer covers or blends with the one before.
void USButton::PaintButton(int state) {
    const int W = client_w_, H = client_h_;
    // Layout waits until a paint needs it, so several property changes share one. LayoutContent
    // clears the flag.
    if (layout_pending_) {
        step([&] { SetButtonRegion(3, 3); });
        step([&] { LayoutContent(4, 4); });
    }
    std::uint32_t caption_color = 0;
    auto draw_stops = [&](CP first) {
        auto c = [&](int i) { return button_paint::TranslateColor(colors_[static_cast<int>(first) + i]); };
        if (gradient_colors_ == ENUM_GRADIENT_COLORS::Four_Colors) {
            // The upper half runs from colour 1 to 2, the lower from 3 to 4. Halves round to the
            // even number: a height of 25 splits at 12, one of 27 at 14. Both parts draw row h2,
            // and the lower one wins.
            int h2 = static_cast<int>(std::nearbyint(static_cast<float>(H) / 2.0f));
            DrawGradient(c(0), LightenColor(c(1), 50), 50, 0, 0, -1, h2);
            DrawGradient(c(2), LightenColor(c(3), 50), 50, 0, h2, -1, H);
        } else {
            DrawGradient(c(0), c(1), 50, 0, 0, -1, H);
        }
    };
    const win::RECT focus_rect = shape_ == ENUM_BUTTON_SHAPES::Cut_Sides ? win::RECT{0, 0, W, H}
                                                                          : win::RECT{2, 2, W - 2, H - 2};
    // Asks the runtime's flag and corrects current_state_, so a request for another look still
    // ends in the disabled one.
    if (!vb::Control::Enabled()) {
        current_state_ = 3;
        step([&] { draw_stops(CP::GradientColorDisabled1); });
        caption_color = fore_disabled_;
    } else {
        // A set check box being pressed keeps its set gradient. Only the local state changes;
        // current_state_ stays 2, so border and picture still show the press.
        if (checkbox_mode_ && value_ && enabled_ && state == 2) state = 0;
        if ((state == 0 || state == 1) && value_) {
            // The set look runs from BackColor shaded by -0.1 to a fixed colour with a black
            // caption, and ignores the gradient properties.
            step([&] { DrawGradient(ShadeColor(back_rgb_, -0.1f), static_cast<std::int32_t>(win::RGB(0x97, 0xC7, 0xF0)), 50, 0, 0, -1, -1); });
            caption_color = 0;
        } else if (state == 0) {
            step([&] { draw_stops(CP::GradientColor1); });
            caption_color = fore_color_;
        } else if (state == 1) {
            step([&] { draw_stops(CP::GradientColorOver1); });
            caption_color = fore_over_;
        } else if (state == 2) {
            step([&] { draw_stops(CP::GradientColorDown1); });
            caption_color = fore_down_;
            if (show_focus_rect_down_) DrawFocus(focus_rect);
        } else {
            caption_color = 0;
        }
    }
    std::uint32_t border;
    if (current_state_ == 3) {
        border = color(CP::BorderColorDisabled);
        if (has_dib_) step([&] { DrawPicture32(); });
        else if (picture_ && !picture_->empty()) step([&] { DrawStdPicture(picture_); });
    } else {
        // The second test is a press whose pointer has been dragged off the button: the mouse is
        // still held, so the border stays that of the over look.
        if (current_state_ == 1 || (state != 2 && mouse_held_ && !mouse_over_)) {
            border = color(CP::BorderColorOver);
            if (show_focus_rect_ && (focus_look_ || default_look_)) DrawFocus(focus_rect);
        } else if (focus_from_window_ && current_state_ != 2 && (focus_look_ || default_look_)) {
            // Reached when the focus came from another window of the program and the button is not
            // down. The focus mark is inset by 2 here, whatever the shape.
            border = color(CP::BorderColor);
            if (show_focus_rect_) DrawFocus(win::RECT{2, 2, W - 2, H - 2});
        } else {
            border = current_state_ == 2 ? color(CP::BorderColorDown) : color(CP::BorderColor);
        }
        // A 32-bit picture takes precedence over the ordinary ones.
        if (has_dib_) step([&] { DrawPicture32(); });
        else step([&] { DrawButtonPicture(); });
    }
    step([&] { DrawCaption(caption_color); });
    std::int32_t b = button_paint::TranslateColor(border);
    // Drawn after gradient and picture, so neither covers the edge.
    step([&] { DrawRectangle(b, 0, 0, W, H); });
    win::HDC dc = hDC();
    // Rounded corners cut off the outermost pixels, so the border is continued one pixel inwards.
    // A cut side is square, and its two pixels are left out.
    if (shape_ != ENUM_BUTTON_SHAPES::Cut_Left && shape_ != ENUM_BUTTON_SHAPES::Cut_Sides) {
        win::SetPixel(dc, 1, 1, static_cast<win::COLORREF>(b));
        win::SetPixel(dc, 1, H - 2, static_cast<win::COLORREF>(b));
    }
    if (shape_ != ENUM_BUTTON_SHAPES::Cut_Right && shape_ != ENUM_BUTTON_SHAPES::Cut_Sides) {
        win::SetPixel(dc, W - 2, 1, static_cast<win::COLORREF>(b));
        win::SetPixel(dc, W - 2, H - 2, static_cast<win::COLORREF>(b));
    }
}

// DrawFocusRect works by XOR, so a second call on the same rectangle would erase the mark. The
// branches of PaintButton reach this at most once in a paint.
void USButton::DrawFocus(const win::RECT& r) {
    step([&] {
        win::HDC dc = hDC();
        win::SetTextColor(dc, 0);
        win::DrawFocusRect(dc, &r);
    });
}

// Both ends are included, and -1 stands for the last pixel: in a client 80 wide, x2 becomes 79. An
// end before its start is pulled up to it, so at least one row is drawn.
void USButton::DrawGradient(std::int32_t color1, std::int32_t color2, float ratio, int x1, int y1, int x2, int y2) {
    if (x2 == -1) x2 = client_w_ - 1;
    if (y2 == -1) y2 = client_h_ - 1;
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
    // One colour for each row from y1 to y2, so row y is found at y - y1.
    auto rows = gradient_rows(color1, color2, ratio, y1, y2);
    win::HDC dc = hDC();
    if (x1 == x2) {
        for (int y = y1; y <= y2; ++y)
            win::SetPixel(dc, x1, y, static_cast<win::COLORREF>(rows[static_cast<std::size_t>(y - y1)]));
        return;
    }
    // Every row has a colour of its own: the DC's pen takes each row's colour instead of a
    // pen made, selected and deleted for it (over half of a repaint went to that).
    DcPen pen(dc);
    for (int y = y1; y <= y2; ++y) pen.line(rows[static_cast<std::size_t>(y - y1)], x1, y, x2, y);
}

// Selects the stock DC pen and remembers the DC's former pen and pen colour. The colour 0 is a
// placeholder, as line() sets its own; a stock object needs no deletion.
USButton::DcPen::DcPen(win::HDC dc)
    : dc_(dc), old_(win::SelectObject(dc, win::GetStockObject(win::DC_PEN))), old_color_(win::SetDCPenColor(dc, 0)) {}

USButton::DcPen::~DcPen() {
    // Puts back what the constructor found, so later drawing on the same DC is not affected.
    win::SetDCPenColor(dc_, old_color_);
    win::SelectObject(dc_, old_);
}

// Both end points are drawn: a line from x 0 to 79 calls LineTo with 80.
void USButton::DcPen::line(std::int32_t color, int x1, int y1, int x2, int y2) {
    win::SetDCPenColor(dc_, static_cast<win::COLORREF>(color));
    win::MoveToEx(dc_, x1, y1, nullptr);
    // The system's line leaves its end pixel out; ours includes it.
    if (y1 == y2) win::LineTo(dc_, x2 + 1, y2);
    else if (x1 == x2) win::LineTo(dc_, x2, y2 + 1);
    else {
        // A slanted line has no simple next pixel to aim at, so its end pixel is set separately.
        win::LineTo(dc_, x2, y2);
        win::SetPixel(dc_, x2, y2, static_cast<win::COLORREF>(color));
    }
}

// Right and bottom are exclusive, as in a RECT: for 80 by 25 the edges lie at x 0 and 79 and y 0
// and 24. An empty rectangle draws nothing.
void USButton::DrawRectangle(std::int32_t color, int left, int top, int right, int bottom) {
    if (right - left < 1 || bottom - top < 1) return;
    DcPen pen(hDC());
    pen.line(color, left, top, right - 1, top);
    pen.line(color, left, bottom - 1, right - 1, bottom - 1);
    pen.line(color, left, top, left, bottom - 1);
    pen.line(color, right - 1, top, right - 1, bottom - 1);
}

// Starts from a rounded rectangle and squares the corners of a cut side by adding a plain
// rectangle over that half. The extra 1 is there because a region leaves out its right and bottom
// edge.
void USButton::SetButtonRegion(int cornerWidth, int cornerHeight) {
    const int W = client_w_, H = client_h_;
    win::HRGN rgn = win::CreateRoundRectRgn(0, 0, W + 1, H + 1, cornerWidth, cornerHeight);
    auto add = [&](int l, int t, int r, int b) {
        win::HRGN part = win::CreateRectRgn(l, t, r, b);
        // The combined region takes a copy of the shape, so the part can be deleted at once.
        win::CombineRgn(rgn, rgn, part, win::RGN_OR);
        win::DeleteObject(part);
    };
    // Both halves use this one number, so they meet without a gap: at width 80 they are 0 to 40
    // and 40 to 81, which for Cut_Sides gives a full rectangle.
    int half = static_cast<int>(std::nearbyint(static_cast<float>(W) / 2.0f));
    if (shape_ == ENUM_BUTTON_SHAPES::Cut_Left || shape_ == ENUM_BUTTON_SHAPES::Cut_Sides) add(0, 0, half, H + 1);
    if (shape_ == ENUM_BUTTON_SHAPES::Cut_Right || shape_ == ENUM_BUTTON_SHAPES::Cut_Sides) add(half, 0, W + 1, H + 1);
    // The window owns the region from here on.
    win::SetWindowRgn(hWnd(), rgn, win::TRUE);
}

void USButton::LayoutContent(int marginY, int marginX) {
    (void)marginX;
    layout_pending_ = false;
    const int W = client_w_, H = client_h_;
    int tw = 0, th = 0;
    bool has_caption = !caption_.empty();
    if (has_caption) {
        win::HDC dc = hDC();
        win::HGDIOBJ old{};
        if (Font()) old = win::SelectObject(dc, Font()->handle());
        win::RECT r{0, 0, W, H};
        // DT_CALCRECT measures without drawing. The other flags and the font must match those in
        // DrawCaption, or the text would wrap differently from the size reserved for it.
        DrawTextAuto(dc, caption_, -1, r, win::DT_CENTER | win::DT_WORDBREAK | win::DT_NOCLIP | win::DT_CALCRECT);
        if (old) win::SelectObject(dc, old);
        tw = r.right - r.left;
        th = r.bottom - r.top;
    }
    // Either kind of picture takes up room beside the caption.
    bool has_picture = (picture_ && !picture_->empty()) || has_dib_;
    Layout l = layout_content(W, H, tw, th, has_caption, has_picture, pic_width_, pic_height_,
                              static_cast<int>(pic_align_), marginY, picture_rect_);
    caption_rect_ = l.caption;
    picture_rect_ = l.picture;
}

// Alignment moves the laid-out rectangle sideways and keeps its width and vertical place.
// Right-justified in a client of 100, with distance 5 and width 40, it runs from 55 to 95.
void USButton::DrawCaption(std::uint32_t color) {
    if (caption_.empty()) return;
    win::RECT R = caption_rect_;
    int w = R.right - R.left;
    switch (alignment_) {
    case ENUM_ALIGNMENTS::To_Left_Justify:
        R.left = caption_distance_;
        R.right = caption_distance_ + w;
        break;
    case ENUM_ALIGNMENTS::To_Right_Justify:
        R.left = client_w_ - caption_distance_ - w;
        R.right = client_w_ - caption_distance_;
        break;
    default: break;
    }
    win::HDC dc = hDC();
    win::SetTextColor(dc, static_cast<win::COLORREF>(button_paint::TranslateColor(color)));
    // Keeps the gradient visible between the letters.
    win::SetBkMode(dc, win::TRANSPARENT);
    win::HGDIOBJ old{};
    if (Font()) old = win::SelectObject(dc, Font()->handle());
    DrawTextAuto(dc, caption_, -1, R, win::DT_CENTER | win::DT_WORDBREAK | win::DT_NOCLIP);
    if (old) win::SelectObject(dc, old);
}

// Picks by look: picture_on_ for pointer over, picture_over_ for down or set, then picture_on_,
// and at last picture_. Without picture_ nothing is drawn, even if the others are given.
void USButton::DrawButtonPicture() {
    if (has_dib_) {
        DrawPicture32();
        return;
    }
    if (!picture_ || picture_->empty()) return;
    com::Ref<com::Picture> choice;
    if (current_state_ == 1 && picture_on_ && !picture_on_->empty()) {
        choice = picture_on_;
    } else if (current_state_ == 2 || value_) {
        if (picture_over_ && !picture_over_->empty()) choice = picture_over_;
        else if (picture_on_ && !picture_on_->empty()) choice = picture_on_;
    }
    if (!choice) choice = picture_;
    DrawStdPicture(choice);
}

// Draws pixel by pixel, so that one path handles mask colour, scaling and opacity. It needs the
// gradient already on the surface, because a partly opaque pixel is blended with what is there.
void USButton::DrawStdPicture(const com::Ref<com::Picture>& picture) {
    win::RECT R = picture_rect_;
    int sx = 0, sy = 0;
    const int W = client_w_, H = client_h_;
    if (pic_size_ == ENUM_PICTURE_SIZES::Picture_Normal) {
        // At normal size the part outside the button is clipped: a left edge of -4 becomes 0 and
        // drawing starts at source column 4. Other sizes scale the whole picture into the
        // rectangle.
        if (R.left < 0) { sx = -R.left; R.left = 0; }
        if (R.top < 0) { sy = -R.top; R.top = 0; }
        if (R.right > W) R.right = W;
        if (R.bottom > H) R.bottom = H;
    }
    int w = R.right - R.left, h = R.bottom - R.top;
    if (w < 1 || h < 1) return;
    int pw = com::himetric_to_pixels(picture->Width()), ph = com::himetric_to_pixels(picture->Height());
    if (pw < 1 || ph < 1) return;
    // The source as plain colour pixels; icons drawn over the key colour first.
    bool is_bitmap = picture->kind() == com::PictureKind::Bitmap;
    // Anything but a bitmap is drawn over the key colour first, so the key marks its transparent
    // parts even when UseMaskColor is off; a bitmap has a key only with that option.
    bool has_key = use_mask_ || !is_bitmap;
    std::int32_t key = use_mask_ ? mask_rgb_ : 0;
    std::vector<std::uint32_t> src;  // 0x00RRGGBB, top-down
    if (is_bitmap) {
        src = picture->pixels();
    } else {
        win::HDC mem = win::CreateCompatibleDC(win::HDC{});
        // A fresh memory DC holds a one-pixel monochrome bitmap, so one that matches the button's
        // colours has to be selected for the picture.
        win::HBITMAP bmp = win::CreateCompatibleBitmap(hDC(), pw, ph);
        win::HGDIOBJ old = win::SelectObject(mem, bmp);
        win::RECT all{0, 0, pw, ph};
        win::HBRUSH br = win::CreateSolidBrush(static_cast<win::COLORREF>(key));
        win::FillRect(mem, &all, br);
        win::DeleteObject(br);
        picture->draw(mem, 0, 0, pw, ph);
        src.resize(static_cast<std::size_t>(pw) * ph);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                win::COLORREF c = win::GetPixel(mem, x, y);
                // GetPixel returns blue in the high byte while src keeps red there: 0x123456 is
                // stored as 0x563412.
                src[static_cast<std::size_t>(y) * pw + x] = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
            }
        // The bitmap must be out of the DC before it can be deleted.
        win::SelectObject(mem, old);
        win::DeleteObject(bmp);
        win::DeleteDC(mem);
    }
    // Protects src_at, which does not check its index, from a pixel buffer shorter than the
    // picture's size.
    if (src.size() < static_cast<std::size_t>(pw) * ph) return;
    auto src_at = [&](int x, int y) -> std::int32_t {
        std::uint32_t p = src[static_cast<std::size_t>(y) * pw + x];
        // Swaps red and blue back to COLORREF order, in which the key, the surface pixels and
        // SetPixel work.
        return static_cast<std::int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
    };
    // A disabled button shows its picture at a fifth of full strength, whatever PictureOpacity
    // says.
    float f = current_state_ == 3 ? 0.2f : pic_opacity_;
    win::HDC dc = hDC();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int px, py;
            if (pic_size_ == ENUM_PICTURE_SIZES::Picture_Normal) {
                px = sx + x;
                py = sy + y;
            } else {
                // Takes the nearest source pixel by integer division: with 32 source pixels shown
                // in 16, column 5 reads source column 10.
                px = x * pw / w;
                py = y * ph / h;
            }
            // At normal size the rectangle can be larger than the picture; the rest is left to the
            // gradient.
            if (px >= pw || py >= ph) continue;
            std::int32_t p = src_at(px, py);
            if (has_key && p == key) continue;  // transparent: the gradient stays
            if (f != 1.0f) {
                std::int32_t bg = static_cast<std::int32_t>(win::GetPixel(dc, R.left + x, R.top + y) & 0xFFFFFF);
                p = BlendPixel(bg, p, f);
            }
            win::SetPixel(dc, R.left + x, R.top + y, static_cast<win::COLORREF>(p));
        }
}

// ---- input --------------------------------------------------------------------------------

void USButton::capture_mouse() {
    // While the button has the capture, it gets mouse moves and the release even outside its
    // window.
    if (win::GetCapture() != hWnd()) win::SetCapture(hWnd());
}

void USButton::release_capture() {
    // Leaves a capture that another window has taken in the meantime alone.
    if (win::GetCapture() == hWnd()) win::ReleaseCapture();
}

// The common end of a click. It refuses while a press is still going on or when the last button
// was not the left one. A check box changes its value before the redraw and the event, so the
// handler sees the new one.
void USButton::ClickHandling() {
    if (press_active_ || last_mouse_button_ != 1) return;
    // The Click handler may unload the form; this reference keeps the object valid for the gone()
    // test after it.
    com::Ref<vb::Control> keep(this);
    mouse_held_ = false;
    space_held_ = false;
    if (checkbox_mode_) value_ = !value_;
    // Under the pointer the look may already be 1, so a check box forces the paint to show its
    // changed value.
    if (mouse_over_) RedrawState(1, checkbox_mode_);
    else RedrawState(0, true);
    if (!locked_ && enabled_) {
        Click.raise();
        if (gone()) return;
    }
    // A plain button is set just for the length of the click; this ends the True that Value may
    // have given it.
    if (!checkbox_mode_) value_ = false;
}

void USButton::UserControl_Click() { step([&] { ClickHandling(); }); }

// The second press of a double click arrives here and not in MouseDown, so the press is set up
// again.
void USButton::UserControl_DblClick() {
    if (last_mouse_button_ != 1) return;
    press_active_ = true;
    mouse_held_ = true;
    RedrawState(2, false);
    // Marks the press as part of a double click: ClickHandling refuses anything but 1, and MouseUp
    // knows by the 8 that it must restore the look itself.
    last_mouse_button_ = 8;
    capture_mouse();
    DblClick.raise();
}

void USButton::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    last_mouse_button_ = Button;
    if (Button == 1) {
        focus_look_ = press_active_ = mouse_held_ = true;
        if (!space_held_) {
            RedrawState(2, false);
        } else if (!mouse_over_) {
            // PaintButton gives a held mouse that is not over the button the over border. The flag
            // is lowered for this one paint so that the normal border shows, then set again.
            mouse_held_ = false;
            RedrawState(0, false);
            mouse_held_ = true;
        }
    }
    MouseDown.raise(Button, Shift, X, Y);
}

void USButton::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (Button != 1) return;
    mouse_held_ = false;
    // The press goes on if the space bar is still down, and ends otherwise.
    press_active_ = space_held_;
    if (space_held_ && !mouse_over_) RedrawState(2, false);
    else if (last_mouse_button_ == 8) RedrawState(mouse_over_ ? 1 : 0, false);
    release_capture();
    MouseUp.raise(Button, Shift, X, Y);
}

void USButton::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!run_mode_) return;
    // Capture also brings moves from outside the window, so the pointer's real place is asked for.
    if (pointer_over(hWnd())) {
        mouse_over_ = true;
        if (!space_held_) RedrawState(press_active_ ? 2 : 1, false);
        else if (mouse_held_) RedrawState(2, false);
        if (mouse_entered_) {
            MouseMove.raise(Button, Shift, X, Y);
        } else {
            mouse_entered_ = true;
            // Windows ends this tracking once it has sent WM_MOUSELEAVE, so it is asked for again
            // at the next entry. The first move inside raises MouseEnter in place of MouseMove.
            TrackMouseLeave(hWnd());
            MouseEnter.raise();
        }
    } else if (mouse_over_) {
        mouse_over_ = false;
        if (!space_held_ && !mouse_held_) RedrawState(0, false);
        MouseExit.raise();
    } else if (mouse_held_) {
        // Dragged off with the button held: the over look shows that the press is still on but the
        // pointer is away.
        RedrawState(1, false);
    }
}

void USButton::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    if (KeyCode == win::VK_SPACE) {
        // Shift 4 is Alt alone; Alt+Space belongs to the window menu and does not press the
        // button.
        if (Shift != 4) {
            press_active_ = space_held_ = true;
            capture_mouse();
            if (!mouse_held_) RedrawState(2, false);
        }
        KeyDown.raise(KeyCode, Shift);
        return;
    }
    // Arrow keys move the focus as Tab does, right and down forwards, left and up backwards, and
    // raise no KeyDown.
    if (KeyCode >= win::VK_LEFT && KeyCode <= win::VK_DOWN) {
        const bool forward = KeyCode == win::VK_RIGHT || KeyCode == win::VK_DOWN;
        if (Shift == 0) step([&] { vb::SendKeys(forward ? "{TAB}" : "+{TAB}"); });
        if (space_held_) {
            release_capture();
            last_mouse_button_ = 1;
            ClickHandling();
        }
        return;
    }
    // Another key calls off a press by the space bar without a click.
    if (space_held_) {
        press_active_ = space_held_ = false;
        release_capture();
        RedrawState(mouse_over_ ? 1 : 0, false);
    }
    KeyDown.raise(KeyCode, Shift);
}

void USButton::UserControl_KeyPress(std::int16_t& KeyAscii) { KeyPress.raise(KeyAscii); }

void USButton::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) {
    if (KeyCode == win::VK_SPACE) {
        com::Ref<vb::Control> keep(this);
        // With the mouse still held the press goes on, and ClickHandling refuses; the click is
        // left to the mouse.
        press_active_ = mouse_held_;
        if (space_held_) {
            space_held_ = false;
            last_mouse_button_ = 1;
            ClickHandling();
            // The Click handler may have unloaded the button, in which case no KeyUp follows.
            if (gone()) return;
        }
        if (press_active_) capture_mouse();
        else release_capture();
    }
    KeyUp.raise(KeyCode, Shift);
}

void USButton::UserControl_AccessKeyPress(std::int16_t& KeyAscii) {
    if (!enabled_) return;
    if (space_held_) release_capture();
    // Enter and Escape arrive here when the button is the form's default or cancel button; they do
    // not toggle a check box.
    if (checkbox_mode_ && (KeyAscii == win::VK_RETURN || KeyAscii == win::VK_ESCAPE)) return;
    // Otherwise ClickHandling would refuse because of a press still noted.
    press_active_ = false;
    last_mouse_button_ = 1;
    ClickHandling();
}

void USButton::UserControl_GotFocus() {
    focus_look_ = true;
    // A press that brought the focus keeps its down look. The changed focus mark is enough to get
    // the paint without force.
    if (!press_active_) RedrawState(0, false);
}

void USButton::UserControl_LostFocus() {
    // Losing the focus calls off any press by mouse or space bar.
    focus_look_ = press_active_ = mouse_held_ = space_held_ = false;
    if (enabled_ && focus_from_window_) RedrawState(0, true);
}

void USButton::UserControl_AmbientChanged(const std::string& PropertyName) {
    default_look_ = Ambient().DisplayAsDefault;
    if (PropertyName == "DisplayAsDefault") {
        press_active_ = mouse_held_ = space_held_ = false;
        // Redraws just where the default mark is the thing that changes; under the pointer or with
        // the focus the present look stays.
        if (enabled_ && !mouse_over_ && !focus_look_) RedrawState(-1, true);
    }
}

// Handles the messages the runtime's events do not cover: the pointer leaving, and the window from
// which the focus came.
void USButton::zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                        win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) {
    (void)bBefore, (void)bHandled, (void)lReturn, (void)lng_hWnd, (void)lParam, (void)lParamUser;
    if (!run_mode_ || gone()) return;
    com::Ref<vb::Control> keep(this);
    step([&] {
        if (uMsg == win::WM_MOUSELEAVE) {
            mouse_over_ = mouse_entered_ = false;
            if (!space_held_) {
                // Forced after a left press, because the state may already be 0 while the surface
                // still needs renewing.
                if (enabled_) RedrawState(0, last_mouse_button_ == 1);
                MouseExit.raise();
            }
        } else if (uMsg == win::WM_SETFOCUS) {
            // For WM_SETFOCUS, wParam is the window that lost the focus; zero means there was none
            // to name, as when the user returns from another program.
            focus_from_window_ = wParam != 0;
            if (focus_from_window_) {
                if (enabled_ && (focus_look_ || default_look_)) RedrawState(0, true);
            } else {
                bool remembered = focus_look_;
                // Worked out before the flags are cleared, since afterwards nothing would tell
                // that a mark may need removing.
                bool force = focus_look_ || mouse_over_ || default_look_;
                focus_look_ = press_active_ = mouse_held_ = mouse_over_ = space_held_ = default_look_ = false;
                if (enabled_) RedrawState(0, force);
                // The flags were lowered for that one plain paint; both are put back so that the
                // next redraw shows the focus or default mark again.
                default_look_ = Ambient().DisplayAsDefault;
                focus_look_ = remembered;
            }
        }
    });
}

}  // namespace pelisk
