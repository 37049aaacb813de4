#pragma once
// The font members a control publishes beside Font: FontBold, FontItalic, FontSize,
// FontStrikeThru and FontUnderline read and change the control's font object in place (a
// font object shared with other controls changes for them too), report the change under
// their own name and have the control draw itself again.
//
// The control derives from FontMembers<Control> and gives it (a friend may see them):
//   com::Font* member_font() const           its font object; null when it has none (reads
//                                             give false and 0; a change is only reported
//                                             and drawn); or it raises where it needs one
//   void font_member_changed(const char* n)  reports the change under n and redraws
//   static constexpr const char* font_strike_thru_notice (optional): the name the
//                                             strike-through change is reported under,
//                                             "FontStrikethru" when not given
// `Size` is the type FontSize is published with: float points, or a 16-bit whole number of
// points (the font's size rounded).

#include <cstdint>
#include <type_traits>

#include "platform/base/numeric.h"
#include "platform/com/font.h"

namespace pelisk {

template <class Control, class Size = float>
class FontMembers {
public:
    bool FontBold() const { return flag([](const com::Font& f) { return f.Bold(); }); }
    void FontBold(bool v) { change("FontBold", [v](com::Font& f) { f.Bold(v); }); }
    bool FontItalic() const { return flag([](const com::Font& f) { return f.Italic(); }); }
    void FontItalic(bool v) { change("FontItalic", [v](com::Font& f) { f.Italic(v); }); }
    bool FontUnderline() const { return flag([](const com::Font& f) { return f.Underline(); }); }
    void FontUnderline(bool v) { change("FontUnderline", [v](com::Font& f) { f.Underline(v); }); }
    bool FontStrikeThru() const { return flag([](const com::Font& f) { return f.Strikethrough(); }); }
    void FontStrikeThru(bool v) { change(strike_thru_notice(), [v](com::Font& f) { f.Strikethrough(v); }); }
    Size FontSize() const {
        const com::Font* f = control().member_font();
        if (!f) return Size{0};
        if constexpr (std::is_same_v<Size, std::int16_t>) return vb::to_int16(f->Size());
        else return static_cast<Size>(f->Size());
    }
    void FontSize(Size v) { change("FontSize", [v](com::Font& f) { f.Size(static_cast<double>(v)); }); }

private:
    const Control& control() const { return static_cast<const Control&>(*this); }
    Control& control() { return static_cast<Control&>(*this); }

    template <class Read>
    bool flag(Read read) const {
        const com::Font* f = control().member_font();
        return f && read(*f);
    }
    template <class Write>
    void change(const char* name, Write write) {
        if (com::Font* f = control().member_font()) write(*f);
        control().font_member_changed(name);
    }
    static constexpr const char* strike_thru_notice() {
        if constexpr (requires { Control::font_strike_thru_notice; }) return Control::font_strike_thru_notice;
        else return "FontStrikethru";
    }
};

}  // namespace pelisk
