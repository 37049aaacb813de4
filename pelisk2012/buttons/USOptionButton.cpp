/*
 * Draws an option button from a sprite and clears the other selected buttons that share its
 * Container on the form. The Value setter and act both call UncheckSiblings before they select,
 * and clearing_ keeps the setters of two buttons from calling each other endlessly. A selection
 * read from storage skips that walk, so settle_loaded_group sorts out several stored selections
 * when the control is first shown.
 */
#include "pelisk2012/buttons/USOptionButton.h"

#include <algorithm>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

constexpr int glyph = 12;
// One more than the glyph's height, so a pixel row separates neighbouring glyphs.
constexpr int row_step = 13;
// Four steps of 13 (normal, hover, pressed, disabled) make up the unselected block, so the
// selected one starts at 52.
constexpr int selected_rows = 52;
constexpr int disabled_row = 39;

}  // namespace

USOptionButton::USOptionButton() = default;
USOptionButton::~USOptionButton() = default;

void USOptionButton::register_class() {
    vb::register_control("USOptionButton", [] { return com::Ref<vb::Control>(com::make_ref<USOptionButton>()); });
}

void USOptionButton::UserControl_Initialize() {
    initialize_surface();
    sprite_ = vb::make_ref<c32bppDIB>();
    // Without its sprite the button still draws its caption and focus rectangle.
    step([&] { LoadPicture_Resource(*sprite_, vb::Variant(101), vb::Variant(std::string("OPTIONBUTTON")), 32, 32, 0, 0, 32); });
}

void USOptionButton::UserControl_Terminate() {
    // The base class shuts down while the sprite still exists; a paint after the release finds
    // null in draw_glyph and leaves the glyph out.
    ToggleControl::UserControl_Terminate();
    sprite_ = nullptr;
}

void USOptionButton::UserControl_Show() { settle_loaded_group(); }

void USOptionButton::UserControl_AmbientChanged(const std::string& PropertyName) {
    (void)PropertyName;
    step([&] { repaint_current(); });
}

void USOptionButton::Value(bool v) {
    // A button clearing its group is left alone by the walks its siblings' setters start:
    // with two selected buttons (as a stored form may hold) each would clear the other
    // without end.
    if (!clearing_) UncheckSiblings();
    // Stored only after the siblings are cleared, so a handler run by their change still sees this
    // button's old value.
    own_properties().set(*this, value_, v);
}

// Late-bound assignment goes through the Value setter by way of let_by and so clears the group,
// while reading from storage fills value_ directly.
const com::PropertyTable<USOptionButton>& USOptionButton::own_properties() {
    static const com::PropertyTable<USOptionButton> table = [] {
        using P = USOptionButton;
        namespace after = com::after;
        constexpr std::uint32_t normal = paints_normal;
        com::PropertyTable<P> t = new_table<P>();
        // Always written. A stored selection is taken as it is: the group is not cleared
        // while a form loads, only by the setter.
        t.member(&P::value_, "Value", 0, false, after::changed | normal).with(com::stored::always).let_by(&P::Value);
        return t;
    }();
    return table;
}

// A selected button gives 52 at rest, 52 + 13 = 65 under the mouse and 52 + 39 = 91 when disabled,
// whatever the mouse does.
int USOptionButton::glyph_row(TogglePaintState state, bool hover) const {
    const int base = value_ ? selected_rows : 0;
    if (!Enabled()) return base + disabled_row;
    int s = static_cast<int>(state);
    if (hover && state == TogglePaintState::Normal) s = 1;
    return base + row_step * s;
}

void USOptionButton::draw_glyph(TogglePaintState state, bool hover) {
    if (!sprite_) return;
    win::RECT r = check_rect();
    sprite_->Render(hDC(), r.left, r.top, glyph, glyph, 0, glyph_row(state, hover), glyph, glyph, 100, true, true,
                    nullptr, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
}

// Acting on a button that is already selected leaves it selected; only a sibling or the setter can
// clear it.
void USOptionButton::act() {
    UncheckSiblings();
    value_ = true;
}

vb::Control* USOptionButton::group_container() const { return Container(); }

void USOptionButton::UncheckSiblings() {
    // The destructor lowers the flag on every way out, including the early return without a form.
    // A flag left up would make the siblings' walks pass this button over for good.
    struct Clearing {
        bool& flag;
        explicit Clearing(bool& f) : flag(f) { flag = true; }
        ~Clearing() { flag = false; }
    } clearing(clearing_);
    vb::Form* form = Parent();
    if (!form) return;
    vb::Control* group = group_container();
    // The walk runs over a copy: a handler may add or remove controls meanwhile.
    std::vector<com::Ref<vb::Control>> items = form->controls().items();
    for (auto& c : items) {
        auto* other = dynamic_cast<USOptionButton*>(c.get());
        // The references in the copy keep a removed control's object in existence, so alive() can
        // still be asked. With A and B both selected, A's walk calls B's setter, whose own walk
        // skips A here because A is clearing.
        if (!other || other == this || !other->alive() || other->clearing_) continue;
        if (other->Container() != group || other->hWnd() == hWnd()) continue;
        // A button that fails to clear is skipped; the others are still cleared.
        step([&] {
            // Asking first spares an unselected sibling the setter call, and with it a walk of its
            // own.
            if (other->Value()) other->Value(false);
        });
    }
}

void USOptionButton::settle_loaded_group() {
    if (settled_) return;
    // Set before the tests below, so the first show uses up the one chance even if nothing is
    // selected then, and later shows leave the selection alone.
    settled_ = true;
    if (!value_ || !user_mode_) return;
    step([&] {
        vb::Form* form = Parent();
        if (!form) return;
        const auto& order = form->tab_order();
        auto place = [&](const vb::Control* c) {
            // A control missing from the tab order gets the order's size as its place, behind all
            // listed ones.
            return std::find(order.begin(), order.end(), c) - order.begin();
        };
        const auto mine = place(this);
        vb::Control* group = group_container();
        for (auto& c : form->controls().items()) {
            auto* other = dynamic_cast<USOptionButton*>(c.get());
            if (!other || other == this || other->Container() != group || !other->value_) continue;
            // The first selected button in tab order wins, whichever is shown first: with places
            // 2, 5 and 7 selected, 5 and 7 each find 2 ahead of them and clear themselves, while 2
            // finds none.
            if (place(other) < mine) {
                // The setter would walk the group and clear the winner too, so the member is
                // written directly and the repaint asked for by hand.
                value_ = false;
                repaint_normal();
                return;
            }
        }
    });
}

void USOptionButton::read_value(com::PropertyBag& bag) {
    own_properties().read(*this, bag, com::each_step);
}

void USOptionButton::write_value(com::PropertyBag& bag) {
    own_properties().write(*this, bag, com::each_step);
}

const com::DispatchTable* USOptionButton::dispatch_table() const {
    // Built on the first call and shared by all instances; being static, it outlives the returned
    // pointer's use by any one control.
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USOptionButton", com::Guid::of("{84fd6028-f629-4830-8848-7b8174ea3afa}"),
                             com::Guid::of("{dbbd865f-1048-49b7-8791-5027207075f3}"),
                             com::Guid::of("{5db9714c-840a-49fe-ac54-7cacb14134c5}"));
        add_common_members(t, 0x60030018);
        own_properties().publish(t);
        add_disable_refresh(t, 0x6003002D);
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
