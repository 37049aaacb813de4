/*
 * Draws a check box and keeps its two own properties on top of ToggleControl.
 * UserControl_Initialize fills glyphs_ from the strip, and draw_glyph copies out of it the cell
 * that glyph_cell picks from value, theme, enabled state and mouse state. A toggle reaches value_
 * through act, code and late binding through the property table. That one table also gives the
 * defaults, the stored form and the dispatch entries.
 */
#include "pelisk2012/buttons/USCheckBox.h"

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

constexpr int cell = 13;

}  // namespace

USCheckBox::USCheckBox() = default;
USCheckBox::~USCheckBox() = default;

void USCheckBox::register_class() {
    vb::register_control("USCheckBox", [] { return com::Ref<vb::Control>(com::make_ref<USCheckBox>()); });
}

void USCheckBox::UserControl_Initialize() {
    initialize_surface();
    glyphs_ = std::make_unique<pcMemDC>();
    step([&] {
        win::HBITMAP strip = resources::load_bitmap(check_strip_bitmap_id);
        glyphs_->CreateFromPicture(strip);
        win::DeleteObject(strip);
    });
}

void USCheckBox::UserControl_InitProperties() {
    ToggleControl::UserControl_InitProperties();
    own_properties().init(*this);
}

const com::PropertyTable<USCheckBox>& USCheckBox::own_properties() {
    static const com::PropertyTable<USCheckBox> table = [] {
        using P = USCheckBox;
        namespace after = com::after;
        constexpr std::uint32_t normal = paints_normal;
        com::PropertyTable<P> t = new_table<P>();
        // Any 16-bit number, always written; a number outside 16 bits fails with an overflow
        // and changes nothing.
        t.member(&P::value_, "Value", 0, std::int16_t{0}, after::changed | normal).with(com::stored::always);
        // 2 is both the default and the value left out when saving, though the member itself
        // starts at 0 until init or a read has run.
        t.member(&P::theme_, "Theme", 0x6803002B, 2, after::changed | after::refresh);
        return t;
    }();
    return table;
}

USCheckBox::Cell USCheckBox::glyph_cell(TogglePaintState state, bool hover) const {
    // The flat column for Windows 8, the shaded one for every other theme.
    const int x = theme_ == static_cast<std::int32_t>(ENUM_THEME::Windows_8) ? 0 : cell;
    const bool enabled = Enabled();
    int base = 0;
    switch (value_) {
    case 0: base = enabled ? 0 : 156; break;
    case 1:
    // The hover base is 26 because the step below still adds 13, giving row 39. Pressed starts
    // from 52 and adds 26, giving 78, even with the mouse over the box.
    case -1: base = !enabled ? 169 : (state == TogglePaintState::Normal && hover ? 26 : 52); break;
    case 2: base = enabled ? 117 : 182; break;
    default: base = 0; break;
    }
    // The disabled rows are final. Each has no hover or pressed variant, and 13 more from 182
    // would be 195, the end of the strip.
    if (!enabled) return {x, base};
    int s = static_cast<int>(state);
    if (hover && state == TogglePaintState::Normal) s = 1;
    return {x, base + cell * s};
}

void USCheckBox::draw_glyph(TogglePaintState state, bool hover) {
    Cell c = glyph_cell(state, hover);
    win::RECT r = check_rect();
    if (glyphs_) glyphs_->Draw(hDC(), c.x, c.y, cell, cell, r.left, r.top, false);
}

// Writes the member directly, so the after-steps listed for Value in the table do not run from
// here.
void USCheckBox::act() {
    // Unchecked becomes Checked; anything else (Checked, Grayed, another number) Unchecked.
    value_ = value_ == 0 ? 1 : 0;
}

void USCheckBox::read_value(com::PropertyBag& bag) {
    own_properties().read(*this, bag, com::each_step);
}

void USCheckBox::write_value(com::PropertyBag& bag) {
    own_properties().write(*this, bag, com::each_step);
}

const com::DispatchTable* USCheckBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USCheckBox", com::Guid::of("{00b4d798-8645-42a7-bb17-190b75f23284}"),
                             com::Guid::of("{0fbc36be-0aa4-41e6-b9a7-6f957f060944}"),
                             com::Guid::of("{0ae3c059-0653-4575-8556-1c6bb8974498}"));
        add_common_members(t, 0x60030016);
        // Value and Theme are published by name, one at a time, so that DisableRefresh can stand
        // between them.
        own_properties().publish(t, "Value");
        add_disable_refresh(t, 0x6003002A);
        own_properties().publish(t, "Theme");
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
