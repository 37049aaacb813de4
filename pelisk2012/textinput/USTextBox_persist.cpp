// How a text box gets its values: defaults when it is first placed, the property bag when
// its form loads, and back into the bag when the designer saves. The keys are read in
// their fixed order; values go to the members, to both edit boxes or to the surface as
// each key asks. Nothing here traps an error: a value that cannot be taken ends the event
// at its key and reaches the container.
#include "pelisk2012/textinput/USTextBox.h"

#include "platform/base/error.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using B = USTextBoxBase;
using com::Ref;
using vb::Variant;

// A font of the container's, a copy for each.
Ref<com::Font> ambient_copy(const B& b) {
    // An ambient without a font falls back to the default font, and that one is cloned as well.
    // Whoever receives the result can change it without touching the container's font or the
    // shared default.
    com::Ref<com::Font> f = b.Ambient().Font;
    return f ? f->clone() : com::Font::default_font()->clone();
}
// Hands out the ambient font itself and not a copy. It serves as the default of the Font row
// alone, whose own reader ignores the default passed to it and takes fresh copies from
// ambient_copy.
Variant ambient_font(const B& b) {
    com::Ref<com::Font> f = b.Ambient().Font;
    return Variant(f ? f : com::Font::default_font());
}
// Nothing, or a value that holds no object, becomes a null font and raises no error here, so the
// setters called with the result have to accept null.
Ref<com::Font> font_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Font>(v.to_object());
}
// Works as font_of does. Null is an ordinary result, since Nothing is the default of both picture
// rows and stands for a button without a picture.
Ref<com::Picture> picture_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Picture>(v.to_object());
}

}  // namespace

// One table describes both text box classes and is the single source for starting values, reading,
// writing and late-bound access. It is built on the first call and shared by the boxes after that,
// so a row must not hold anything that belongs to one box; what depends on the box is worked out
// by a lambda that is given it.
const com::PropertyTable<USTextBoxBase>& USTextBoxBase::properties() {
    static const com::PropertyTable<B> table = [] {
        namespace after = com::after;
        namespace stored = com::stored;
        // Rows with these two flags tell the container the property's name and lay the box out
        // again after a change. Both reactions are the handlers registered just below.
        constexpr std::uint32_t layout = after::changed | after::relayout;
        // Marks the button rows as a group of their own. USTextBox lists them between the tooltip
        // rows and CurrencyChar, while USTextBoxEx numbers them 0x68030076 to 0x68030081 and lists
        // them after its other members.
        constexpr int button = side_button_rows;
        com::PropertyTable<B> t;
        // The handler gets the row as well as the box, so one lambda can report each property
        // under its own name.
        t.on(after::changed, [](B& b, const auto& r) { b.notify(r.name.c_str()); })
            .on(after::relayout, [](B& b, const auto&) { b.RefreshLayout(); });
        // What each box of the two holds.
        auto both = [](auto apply) {
            // Turns a setter for one edit box into a setter for the pair. The value is not moved
            // into the first call, because the second box needs it too.
            return [apply](B& b, auto v) {
                apply(*b.text_n_, v);
                apply(*b.text_m_, v);
            };
        };
        // A colour of the text: read into both boxes as well.
        auto colour_to_boxes = [](std::uint32_t B::*field, auto apply) {
            // The colour is read before anything is assigned. If the bag's value cannot be taken,
            // the error leaves both boxes and the member as they were; otherwise the three end up
            // with the same colour.
            return [field, apply](B& b, const com::PropertyBag& bag, std::string_view key, const Variant& d) {
                const std::uint32_t c = bag.read_color(key, com::PropertyValue<std::uint32_t>::from(d));
                apply(*b.text_n_, c);
                apply(*b.text_m_, c);
                b.*field = c;
            };
        };
        // In the order of the interface, with USTextBox's DISPIDs and USTextBoxEx's.
        t.member(&B::theme_, "Theme", 0x68030055, ENUM_THEME::Windows_8).second(0x68030048).and_then(&B::ApplyTheme);
        // Up to ToolTipDescription the second identifier is 13 lower than the first, here 0x54 and
        // 0x47. That is the room taken by the 13 button members, which USTextBoxEx does not have
        // at this place. From CurrencyChar on one number serves both classes.
        t.member(&B::allow_negative_, "AllowNegativeNumber", 0x68030054, true).second(0x68030047);
        t.member(&B::tt_back_, "ToolTipBackColor", 0x68030053, 0xD7FCFEu).second(0x68030046);
        t.member(&B::tt_fore_, "ToolTipForeColor", 0x68030052, 0u).second(0x68030045);
        t.member(&B::tt_icon_, "ToolTipIcon", 0x68030051, ENUM_TOOLTIP_ICON::No_Icon).second(0x68030044);
        t.member(&B::tt_centered_, "ToolTipCentered", 0x68030050, false).second(0x68030043);
        t.member(&B::tt_visible_, "ToolTipVisibleTime", 0x6803004F, 5000).second(0x68030042);
        t.member(&B::tt_delay_, "ToolDelayTime", 0x6803004E, 500).second(0x68030041);
        t.member(&B::tt_style_, "ToolTipStyle", 0x6803004D, ENUM_TOOLTIP_STYLE::ToolTip_Balloon).second(0x68030040);
        t.member(&B::tt_title_, "ToolTipTitle", 0x6803004C, std::string()).second(0x6803003F);
        // The layout gives the description to the edit box in use as its own tip.
        t.member(&B::tt_description_, "ToolTipDescription", 0x6803004B, std::string(), layout).second(0x6803003E);
        // Only the box with the side button stores and publishes it.
        t.member(&B::button_visible_, "ButtonVisible", 0x6803004A, false)
            .not_in_second()
            .stored_when([](const B& b) { return b.has_button_; })
            .let_with([](B& b, const Variant& v) { static_cast<USTextBox&>(b).ButtonVisible(v.to_bool()); });
        // Unlike ButtonVisible, the rows of this group have a second identifier, so USTextBoxEx
        // publishes and stores them as well.
        t.member(&B::btn_hand_, "ButtonHandPointer", 0x68030049, true, layout).second(0x68030081).in_group(button);
        t.member(&B::btn_enabled_, "ButtonEnabled", 0x68030048, true, layout).second(0x68030080).in_group(button);
        t.member(&B::btn_caption_, "ButtonCaption", 0x68030047, std::string("..."), layout)
            .second(0x6803007F)
            .in_group(button);
        t.member(&B::btn_fore_, "ButtonForeColor", 0x68030046, 0xB75F31u, layout).second(0x6803007E).in_group(button);
        t.member(&B::btn_pic_align_, "ButtonPictureAlignment", 0x68030045, ENUM_PIC_ALIGNMENTS::Picture_BehindText, layout)
            .second(0x6803007D)
            .in_group(button);
        // The 0 only fills the place of the default. The real one comes from default_from, since
        // it depends on the container of the box at hand and cannot be a constant in a shared
        // table. Assigning Nothing reaches the setter as a null font.
        t.member(&B::btn_font_, "ButtonFont", 0x68030044, 0, layout)
            .default_from([](const B& b) { return Variant(ambient_copy(b)); })
            .let_with([](B& b, const Variant& v) { b.ButtonFont(font_of(v)); })
            .second(0x6803007C)
            .in_group(button);
        t.member(&B::btn_picture_, "ButtonPicture", 0x68030043, Variant::nothing(), layout)
            .let_with([](B& b, const Variant& v) { b.ButtonPicture(picture_of(v)); })
            .second(0x6803007B)
            .in_group(button);
        t.member(&B::btn_picture_over_, "ButtonPictureOver", 0x68030042, Variant::nothing(), layout)
            .let_with([](B& b, const Variant& v) { b.ButtonPictureOver(picture_of(v)); })
            .second(0x6803007A)
            .in_group(button);
        // A new box starts with Picture_16x16, but the default that a bag is measured against is
        // Picture_Normal. A new box therefore writes this key at its first save, and a form
        // without the key loads as Picture_Normal. Making the two equal would change how such
        // forms load.
        t.member(&B::btn_pic_size_, "ButtonPictureSize", 0x68030041, ENUM_PICTURE_SIZES::Picture_Normal, layout)
            .starts_as(static_cast<std::int32_t>(ENUM_PICTURE_SIZES::Picture_16x16))
            .second(0x68030079)
            .in_group(button);
        t.member(&B::btn_pic_x_, "ButtonPictureSizeX", 0x68030040, 16, layout).second(0x68030078).in_group(button);
        t.member(&B::btn_pic_y_, "ButtonPictureSizeY", 0x6803003F, 16, layout).second(0x68030077).in_group(button);
        // The default depends on the class: Two_Colors (0) for USTextBox and Four_Colors (1) for
        // USTextBoxEx. The same stored number can thus be left out by one class and written by the
        // other.
        t.member(&B::btn_gradient_, "ButtonGradientColors", 0x6803003E, 0, layout)
            .default_from([](const B& b) { return Variant(static_cast<std::int32_t>(b.button_gradient_default())); })
            .second(0x68030076)
            .in_group(button);
        // With let_by a late-bound assignment goes through the class's own setter in place of the
        // plain store into the member.
        t.member(&B::currency_char_, "CurrencyChar", 0x6803003D, std::string("R$")).let_by(&B::CurrencyChar);
        t.member(&B::text_case_, "TextCase", 0x6803003C, ENUM_TEXT_CASE::Case_Normal, layout);
        t.member(&B::number_only_, "NumberOnly", 0x6803003B, false).let_by(&B::NumberOnly);
        t.member(&B::coin_int_singular_, "CoinIntSingularText", 0x6803003A, std::string("real"))
            .let_by(&B::CoinIntSingularText);
        t.member(&B::coin_int_plural_, "CoinIntPluralText", 0x68030039, std::string("reais"))
            .let_by(&B::CoinIntPluralText);
        t.member(&B::coin_dec_singular_, "CoinDecSingularText", 0x68030038, std::string("centavo"))
            .let_by(&B::CoinDecSingularText);
        t.member(&B::coin_dec_plural_, "CoinDecPluralText", 0x68030037, std::string("centavos"))
            .let_by(&B::CoinDecPluralText);
        // The identifiers run downwards while the names run upwards: tag 1 has 0x68030036 and tag
        // 4 has 0x68030033. The array counts from zero, hence n - 1. The lambdas must capture n by
        // value, because they live on in the table after the loop has ended.
        for (int n = 1; n <= 4; ++n)
            t.accessor<std::string>(
                 "AditionalTag" + std::to_string(n), 0x68030036 - (n - 1), [n](const B& b) { return b.AditionalTag(n); },
                 [n](B& b, std::string v) { b.tags_[n - 1] = std::move(v); }, std::string())
                .let_with([n](B& b, const Variant& v) { b.AditionalTag(n, v.to_string()); });
        // No member holds the alignment. It is asked of the control and set in both edit boxes, so
        // the two agree whichever one is in use.
        t.accessor<std::int16_t>(
             "Alignment", 0x68030032, [](const B& b) { return b.Alignment(); },
             both([](vb::TextBox& x, std::int16_t v) { x.Alignment(v); }), 0)
            .with(stored::init_skipped)
            .let_by(&B::Alignment);
        t.member(&B::auto_format_currency_, "AutoFormatCurrency", 0x68030031, false, layout);
        t.member(&B::decimal_simbol_, "DecimalSimbol", 0x68030030, std::string(",")).let_by(&B::DecimalSimbol);
        t.member(&B::auto_format_date_, "AutoFormatDate", 0x6803002F, true, layout);
        t.member(&B::auto_select_, "AutoSelect", 0x6803002E, true, layout);
        // Reading has to put the colour into both edit boxes as well as into the member, which the
        // plain store of a member row would not do.
        t.member(&B::back_color_, "BackColor", 0x6803002D, 0xFFFFFFu, layout)
            .read_by(colour_to_boxes(&B::back_color_, [](vb::TextBox& x, std::uint32_t c) { x.BackColor(c); }));
        t.member(&B::back_color_disabled_, "BackColorDisabled", 0x6803002C, 0xFFFFFFu, layout);
        t.member(&B::back_color_over_, "BackColorOver", 0x6803002B, 0xD7FCFEu, layout);
        // This default is not the colour a new box shows. Applying the theme at the end of
        // UserControl_InitProperties turns 0xF2CEB3 into 0xDBC9BA, so a new box writes this key
        // although nobody has set it.
        t.member(&B::border_color_, "BorderColor", 0x6803002A, 0xF2CEB3u, layout);
        t.member(&B::border_color_disabled_, "BorderColorDisabled", 0x68030029, 0xC8D0D4u, layout);
        t.member(&B::border_color_over_, "BorderColorOver", 0x68030028, 0x80C0FFu, layout);
        t.accessor<std::string>(
             "DataField", 0x68030027, [](const B& b) { return b.DataField(); },
             both([](vb::TextBox& x, const std::string& v) { x.DataField = v; }), std::string())
            .with(stored::init_skipped)
            .let_by(&B::DataField);
        // Stored as a count, published as its text.
        t.member(&B::decimals_, "Decimals", 0x68030026, std::int16_t{2})
            .shown_by([](const B& b) { return Variant(b.Decimals()); })
            .let_by(&B::Decimals);
        // The qualified name calls the setter of the base class directly and not the one of the
        // same name in USTextBoxBase. The layout flag adds the notice and the new layout after an
        // assignment.
        t.accessor<bool>(
             "Enabled", 0x68030025, [](const B& b) { return b.Enabled(); },
             [](B& b, bool v) { b.vb::UserControl::Enabled(v); }, true, layout)
            .with(stored::init_skipped);
        t.accessor<Ref<com::Font>>(
             "Font", 0x68030024, [](const B& b) { return b.Font(); },
             [](B& b, Ref<com::Font> f) { b.vb::UserControl::Font(std::move(f)); }, 0, layout)
            .default_from(ambient_font)
            .with(stored::init_skipped)
            .read_by([](B& b, const com::PropertyBag& bag, std::string_view key, const Variant&) {
                // The key is read three times, each with a new copy of the ambient font to fall
                // back on. When the key is absent, the two edit boxes and the surface are thus
                // handed three separate fonts.
                b.text_n_->Font(bag.read_font(key, ambient_copy(b)));
                b.text_m_->Font(bag.read_font(key, ambient_copy(b)));
                b.vb::UserControl::Font(bag.read_font(key, ambient_copy(b)));
            })
            .let_with([](B& b, const Variant& v) { b.Font(font_of(v)); });
        // Held in a member only, so reading needs no special step here, unlike Font. The same goes
        // for FontOver.
        t.member(&B::font_disabled_, "FontDisabled", 0x68030023, 0, layout)
            .default_from([](const B& b) { return Variant(ambient_copy(b)); })
            .let_with([](B& b, const Variant& v) { b.FontDisabled(font_of(v)); });
        t.member(&B::font_over_, "FontOver", 0x68030022, 0, layout)
            .default_from([](const B& b) { return Variant(ambient_copy(b)); })
            .let_with([](B& b, const Variant& v) { b.FontOver(font_of(v)); });
        t.member(&B::fore_color_, "ForeColor", 0x68030021, 0u, layout)
            .read_by(colour_to_boxes(&B::fore_color_, [](vb::TextBox& x, std::uint32_t c) { x.ForeColor(c); }));
        t.member(&B::fore_color_disabled_, "ForeColorDisabled", 0x68030020, 0xC8D0D4u, layout);
        t.member(&B::fore_color_over_, "ForeColorOver", 0x6803001F, 0x000080u, layout);
        t.member(&B::format_type_, "FormatType", 0x6803001E, ENUM_FORMAT_TYPE::To_Text).let_by(&B::FormatType);
        t.member(&B::format_date_, "FormatDate", 0x6803001D, std::string()).let_by(&B::FormatDate);
        t.accessor<bool>(
             "Locked", 0x6803001C, [](const B& b) { return b.Locked(); }, both([](vb::TextBox& x, bool v) { x.Locked(v); }),
             false)
            .with(stored::init_skipped)
            .let_by(&B::Locked);
        t.member(&B::mask_, "Mask", 0x6803001B, std::string()).let_by(&B::Mask);
        t.member(&B::mask_type_, "MaskType", 0x6803001A, ENUM_MASK_TYPE::Text_And_Number, layout);
        // Two getters with different jobs: the limit of the edit box in use is what gets stored,
        // while callers are shown the result of MaxLength().
        t.accessor<std::int32_t>(
             "MaxLength", 0x68030019, [](const B& b) { return b.active_box().MaxLength(); },
             both([](vb::TextBox& x, std::int32_t v) { x.MaxLength(v); }), 255)
            .with(stored::init_skipped)
            .shown_by([](const B& b) { return Variant(b.MaxLength()); })
            .let_by(&B::MaxLength);
        t.member(&B::multiline_, "Multiline", 0x68030018, false).let_by(&B::Multiline);
        t.accessor<std::string>(
             "PasswordChar", 0x68030017, [](const B& b) { return b.PasswordChar(); },
             both([](vb::TextBox& x, const std::string& v) { x.PasswordChar(v); }), std::string())
            .with(stored::init_skipped)
            .let_by(&B::PasswordChar);
        t.member(&B::required_, "Required", 0x68030016, false, layout);
        t.member(&B::required_color_, "RequiredColor", 0x68030015, 0x0061FFu, layout);
        // The selection lives in the edit boxes and not in a member: the getter asks for it at the
        // time, and the setter gives it to both.
        t.accessor<std::int32_t>(
             "SelLength", 0x68030014, [](const B& b) { return b.SelLength(); },
             both([](vb::TextBox& x, std::int32_t v) { x.SelLength(v); }), 0)
            .with(stored::init_skipped)
            .let_by(&B::SelLength);
        t.accessor<std::int32_t>(
             "SelStart", 0x68030013, [](const B& b) { return b.SelStart(); },
             both([](vb::TextBox& x, std::int32_t v) { x.SelStart(v); }), 0)
            .with(stored::init_skipped)
            .let_by(&B::SelStart);
        t.accessor<std::string>(
             "SelText", 0x68030012, [](const B& b) { return b.SelText(); },
             both([](vb::TextBox& x, const std::string& v) { x.SelText(v); }), std::string())
            .with(stored::init_skipped)
            .let_by(&B::SelText);
        // Identifier 0 makes this the default member in COM, the one meant when a caller names the
        // control alone.
        t.accessor<std::string>(
             "Text", 0, [](const B& b) { return b.Text(); },
             [](B& b, const std::string& v) {
                 // A loaded text is also noted in last_text_, which therefore starts out equal to
                 // what both boxes hold.
                 b.text_n_->Text(v);
                 b.text_m_->Text(v);
                 b.last_text_ = v;
             },
             std::string())
            .with(stored::init_skipped)
            .let_by(&B::Text);
        // What was stored as the value; callers read the number of the text.
        t.member(&B::persisted_value_, "Value", 0x68030011, 0)
            .shown_by([](const B& b) { return Variant(b.Value()); })
            .get_only();

        // The stored order is not the order of the rows above: Locked comes first and the button
        // keys come last. The names are cut into three parts so that both orders can be made from
        // the same lists.
        const std::vector<std::string> head = {"Locked", "AllowNegativeNumber", "Theme"};
        const std::vector<std::string> tips = {"ToolTipBackColor", "ToolTipForeColor", "ToolTipIcon"};
        // Both orders are built from these lists alone, so the key of a new row has to be entered
        // here too. Its place decides which keys have already been taken when its value raises an
        // error.
        std::vector<std::string> tail = {
            "ToolTipVisibleTime", "ToolDelayTime", "ToolTipStyle", "ToolTipTitle", "ToolTipDescription", "Alignment",
            "AutoFormatCurrency", "AutoFormatDate", "AutoSelect", "BackColor", "BackColorDisabled", "BackColorOver",
            "BorderColor", "BorderColorDisabled", "BorderColorOver", "DataField", "Decimals", "DecimalSimbol", "Enabled",
            "Font", "FontDisabled", "FontOver", "ForeColor", "ForeColorDisabled", "ForeColorOver", "FormatType",
            "FormatDate", "Mask", "MaskType", "MaxLength", "Multiline", "PasswordChar", "Required", "RequiredColor",
            "SelLength", "SelStart", "SelText", "Text", "TextCase", "Value", "AditionalTag1", "AditionalTag2",
            "AditionalTag3", "AditionalTag4", "CoinIntSingularText", "CoinIntPluralText", "CoinDecSingularText",
            "CoinDecPluralText", "NumberOnly", "CurrencyChar", "ButtonVisible", "ButtonEnabled", "ButtonCaption",
            "ButtonForeColor", "ButtonPictureAlignment", "ButtonFont", "ButtonPicture", "ButtonPictureOver",
            "ButtonPictureSize", "ButtonPictureSizeX", "ButtonPictureSizeY", "ButtonGradientColors",
            "ButtonHandPointer"};
        // A saved box holds ToolTipCentered before the tooltip's colours; it is read after them.
        auto joined = [&](std::vector<std::string> a, const std::vector<std::string>& b) {
            // The first list is taken by value and extended, which leaves head and the others
            // unchanged for the second order.
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        // Reading goes Theme, ToolTipBackColor, ToolTipForeColor, ToolTipIcon, ToolTipCentered,
        // ToolTipVisibleTime. Writing puts ToolTipCentered directly after Theme. Saved forms are
        // compared byte by byte in the tests, so the written order has to stay.
        t.read_order(joined(joined(joined(head, tips), {"ToolTipCentered"}), tail));
        t.write_order(joined(joined(joined(head, {"ToolTipCentered"}), tips), tail));
        return t;
    }();
    return table;
}

// Runs when a box is first placed. The order matters: the table's starting values come first, then
// what its skipped rows need, then the layout, and the theme last, because its colours have to
// replace the starting ones.
void USTextBoxBase::UserControl_InitProperties() {
    properties().init(*this);
    // The Text row is skipped at the start, so its setter, which would set this member, does not
    // run.
    last_text_.clear();
    // The ambient font, fetched anew for each.
    text_n_->Font(ambient_copy(*this));
    text_m_->Font(ambient_copy(*this));
    vb::UserControl::Font(ambient_copy(*this));
    RefreshLayout();
    // The member already holds Windows_8 from the table. The setter is called for its effect,
    // which gives the box the theme's colours, such as 0xDBC9BA for the border.
    Theme(ENUM_THEME::Windows_8);
}

// The theme is not applied after reading, since it would overwrite the border colour that was just
// loaded. The layout is done once, when the keys have been taken; an error at a key leaves this
// method before it.
void USTextBoxBase::UserControl_ReadProperties(com::PropertyBag& bag) {
    properties().read(*this, bag);
    RefreshLayout();
}

// Values equal to their row's default are left out, so a box loaded from an empty bag and left
// alone writes nothing.
void USTextBoxBase::UserControl_WriteProperties(com::PropertyBag& bag) { properties().write(*this, bag); }

}  // namespace pelisk
