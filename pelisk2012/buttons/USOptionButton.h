#pragma once
// USOptionButton: one choice of a group, the group being the option buttons that share its
// container (a frame, a picture box, or the form itself). Selecting it clears the others;
// its round 12 x 12 glyph comes from the library's option sprite.

#include <cstdint>

#include "pelisk2012/buttons/ToggleControl.h"
#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

class USOptionButton : public ToggleControl {
public:
    USOptionButton();
    ~USOptionButton() override;

    std::string class_name() const override { return "USOptionButton"; }
    const com::DispatchTable* dispatch_table() const override;
    // Its own stored and published properties, after those of ToggleControl::properties().
    static const com::PropertyTable<USOptionButton>& own_properties();
    // Registers the class with the form runtime under "USOptionButton".
    static void register_class();

    bool Value() const { return value_; }
    // Clears the other buttons of the group first (whatever the new value), then stores,
    // notifies and repaints; raises nothing.
    void Value(bool v);

    // The sprite row of the present look (tests check the cells).
    int glyph_row(TogglePaintState state, bool hover) const;

    void UserControl_Initialize() override;
    void UserControl_Show() override;
    void UserControl_AmbientChanged(const std::string& PropertyName) override;
    void UserControl_Terminate() override;

protected:
    void draw_glyph(TogglePaintState state, bool hover) override;
    void act() override;
    void read_value(com::PropertyBag& bag) override;
    void write_value(com::PropertyBag& bag) override;
    bool press_paint_forced() const override { return true; }
    bool focus_shows_at_once() const override { return true; }

private:
    // Sets Value False on every other selected option button of the group; one that fails
    // is skipped.
    void UncheckSiblings();
    // The container that makes the group: nullptr for the form itself.
    vb::Control* group_container() const;
    // After the form loaded, a group stored with several selected buttons keeps the first in
    // tab order.
    void settle_loaded_group();

    bool value_ = false;
    bool settled_ = false;
    bool clearing_ = false;
    vb::Ref<c32bppDIB> sprite_;
};

}  // namespace pelisk
