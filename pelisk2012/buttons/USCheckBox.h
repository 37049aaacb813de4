#pragma once
// USCheckBox: the library's check box. Three values (Unchecked, Checked, Grayed; only code
// or stored properties give Grayed), a 13 x 13 glyph from the library's glyph strip (flat
// for the Windows 8 theme, shaded for the others), the caption beside it.

#include <cstdint>
#include <memory>

#include "pelisk2012/buttons/ToggleControl.h"
#include "pelisk2012/foundation/mem_dc.h"

namespace pelisk {

class USCheckBox : public ToggleControl {
public:
    USCheckBox();
    ~USCheckBox() override;

    std::string class_name() const override { return "USCheckBox"; }
    const com::DispatchTable* dispatch_table() const override;
    // Its own stored and published properties, after those of ToggleControl::properties().
    static const com::PropertyTable<USCheckBox>& own_properties();
    // Registers the class with the form runtime under "USCheckBox".
    static void register_class();

    // Any 16-bit number is kept; -1 draws as Checked, numbers other than 0, 1, 2 and -1 as
    // Unchecked.
    std::int16_t Value() const { return value_; }
    void Value(std::int16_t v) { own_properties().set(*this, value_, v); }
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v) { own_properties().set(*this, theme_, v); }

    // Where the glyph of the present look lies in the strip (tests check the cells).
    struct Cell {
        int x, y;
    };
    Cell glyph_cell(TogglePaintState state, bool hover) const;

    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;

protected:
    void draw_glyph(TogglePaintState state, bool hover) override;
    void act() override;
    void read_value(com::PropertyBag& bag) override;
    void write_value(com::PropertyBag& bag) override;

private:
    std::int32_t theme_ = 0;
    std::int16_t value_ = 0;
    std::unique_ptr<pcMemDC> glyphs_;
};

// The library's resource holding the glyph strip (26 x 195, two columns of 15 cells).
inline constexpr int check_strip_bitmap_id = 501;

}  // namespace pelisk
