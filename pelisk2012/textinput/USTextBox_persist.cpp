// How a text box gets its values: defaults when it is first placed, the property bag when
// its form loads, and back into the bag when the designer saves. The keys are read in
// their fixed order; values go to the members, to both edit boxes or to the surface as
// each key asks. Nothing here traps an error: a value that cannot be taken ends the event
// at its key and reaches the container.
#include "pelisk2012/textinput/USTextBox.h"

#include "platform/base/error.h"

namespace pelisk {

namespace {

vb::Variant colour(std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); }
vb::Variant picture(const com::Ref<com::Picture>& p) { return p ? vb::Variant(p) : vb::Variant::nothing(); }
template <class E>
vb::Variant enum_value(E e) {
    return vb::Variant(static_cast<std::int32_t>(e));
}

}  // namespace

void USTextBoxBase::UserControl_InitProperties() {
    allow_negative_ = true;
    tt_back_ = 0xD7FCFE;
    tt_fore_ = 0;
    tt_icon_ = ENUM_TOOLTIP_ICON::No_Icon;
    tt_centered_ = false;
    tt_visible_ = 5000;
    tt_delay_ = 500;
    tt_style_ = ENUM_TOOLTIP_STYLE::ToolTip_Balloon;
    tt_title_.clear();
    tt_description_.clear();
    auto_format_currency_ = false;
    auto_format_date_ = true;
    auto_select_ = true;
    back_color_ = 0xFFFFFF;
    back_color_disabled_ = 0xFFFFFF;
    back_color_over_ = 0xD7FCFE;
    border_color_ = 0xF2CEB3;  // until the theme below gives its own
    border_color_disabled_ = 0xC8D0D4;
    border_color_over_ = 0x80C0FF;
    decimals_ = 2;
    decimal_simbol_ = ",";
    fore_color_ = 0;
    fore_color_disabled_ = 0xC8D0D4;
    fore_color_over_ = 0x000080;
    format_type_ = ENUM_FORMAT_TYPE::To_Text;
    format_date_.clear();
    mask_.clear();
    mask_type_ = ENUM_MASK_TYPE::Text_And_Number;
    multiline_ = false;
    required_ = false;
    required_color_ = 0x0061FF;
    last_text_.clear();
    persisted_value_ = 0;
    for (auto& t : tags_) t.clear();
    coin_int_singular_ = "real";
    coin_int_plural_ = "reais";
    coin_dec_singular_ = "centavo";
    coin_dec_plural_ = "centavos";
    number_only_ = false;
    text_case_ = ENUM_TEXT_CASE::Case_Normal;
    currency_char_ = "R$";
    button_visible_ = false;
    btn_enabled_ = true;
    btn_caption_ = "...";
    btn_fore_ = 0xB75F31;
    btn_pic_align_ = ENUM_PIC_ALIGNMENTS::Picture_BehindText;
    btn_pic_size_ = ENUM_PICTURE_SIZES::Picture_16x16;
    btn_pic_x_ = 16;
    btn_pic_y_ = 16;
    btn_gradient_ = button_gradient_default();
    btn_hand_ = true;

    // The ambient font, fetched anew for each.
    auto ambient = [this] {
        com::Ref<com::Font> f = Ambient().Font;
        return f ? f->clone() : com::Font::default_font()->clone();
    };
    text_n_->Font(ambient());
    text_m_->Font(ambient());
    vb::UserControl::Font(ambient());
    font_disabled_ = ambient();
    font_over_ = ambient();
    btn_font_ = ambient();
    btn_picture_ = nullptr;
    btn_picture_over_ = nullptr;
    RefreshLayout();
    Theme(ENUM_THEME::Windows_8);
}

void USTextBoxBase::UserControl_ReadProperties(com::PropertyBag& bag) {
    auto ambient = [this] {
        com::Ref<com::Font> f = Ambient().Font;
        return f ? f->clone() : com::Font::default_font()->clone();
    };
    auto both = [this](auto&& apply) {
        apply(*text_n_);
        apply(*text_m_);
    };
    bool locked = bag.read_bool("Locked", false);
    both([&](vb::TextBox& b) { b.Locked(locked); });
    allow_negative_ = bag.read_bool("AllowNegativeNumber", true);
    theme_ = static_cast<ENUM_THEME>(bag.read_long("Theme", 2));
    tt_back_ = bag.read_color("ToolTipBackColor", 0xD7FCFE);
    tt_fore_ = bag.read_color("ToolTipForeColor", 0);
    tt_icon_ = static_cast<ENUM_TOOLTIP_ICON>(bag.read_long("ToolTipIcon", 0));
    tt_centered_ = bag.read_bool("ToolTipCentered", false);
    tt_visible_ = bag.read_long("ToolTipVisibleTime", 5000);
    tt_delay_ = bag.read_long("ToolDelayTime", 500);
    tt_style_ = static_cast<ENUM_TOOLTIP_STYLE>(bag.read_long("ToolTipStyle", 1));
    tt_title_ = bag.read_string("ToolTipTitle", "");
    tt_description_ = bag.read_string("ToolTipDescription", "");
    std::int16_t alignment = bag.read_integer("Alignment", 0);
    both([&](vb::TextBox& b) { b.Alignment(alignment); });
    auto_format_currency_ = bag.read_bool("AutoFormatCurrency", false);
    auto_format_date_ = bag.read_bool("AutoFormatDate", true);
    auto_select_ = bag.read_bool("AutoSelect", true);
    std::uint32_t back = bag.read_color("BackColor", 0xFFFFFF);
    both([&](vb::TextBox& b) { b.BackColor(back); });
    back_color_ = back;
    back_color_disabled_ = bag.read_color("BackColorDisabled", 0xFFFFFF);
    back_color_over_ = bag.read_color("BackColorOver", 0xD7FCFE);
    border_color_ = bag.read_color("BorderColor", 0xF2CEB3);
    border_color_disabled_ = bag.read_color("BorderColorDisabled", 0xC8D0D4);
    border_color_over_ = bag.read_color("BorderColorOver", 0x80C0FF);
    std::string data_field = bag.read_string("DataField", "");
    both([&](vb::TextBox& b) { b.DataField = data_field; });
    decimals_ = bag.read_integer("Decimals", 2);
    decimal_simbol_ = bag.read_string("DecimalSimbol", ",");
    vb::UserControl::Enabled(bag.read_bool("Enabled", true));
    both([&](vb::TextBox& b) { b.Font(bag.read_font("Font", ambient())); });
    vb::UserControl::Font(bag.read_font("Font", ambient()));
    font_disabled_ = bag.read_font("FontDisabled", ambient());
    font_over_ = bag.read_font("FontOver", ambient());
    std::uint32_t fore = bag.read_color("ForeColor", 0);
    both([&](vb::TextBox& b) { b.ForeColor(fore); });
    fore_color_ = fore;
    fore_color_disabled_ = bag.read_color("ForeColorDisabled", 0xC8D0D4);
    fore_color_over_ = bag.read_color("ForeColorOver", 0x000080);
    format_type_ = static_cast<ENUM_FORMAT_TYPE>(bag.read_long("FormatType", 0));
    format_date_ = bag.read_string("FormatDate", "");
    mask_ = bag.read_string("Mask", "");
    mask_type_ = static_cast<ENUM_MASK_TYPE>(bag.read_long("MaskType", 2));
    std::int32_t max_length = bag.read_long("MaxLength", 255);
    both([&](vb::TextBox& b) { b.MaxLength(max_length); });
    multiline_ = bag.read_bool("Multiline", false);
    std::string password = bag.read_string("PasswordChar", "");
    both([&](vb::TextBox& b) { b.PasswordChar(password); });
    required_ = bag.read_bool("Required", false);
    required_color_ = bag.read_color("RequiredColor", 0x0061FF);
    std::int32_t sel_length = bag.read_long("SelLength", 0);
    both([&](vb::TextBox& b) { b.SelLength(sel_length); });
    std::int32_t sel_start = bag.read_long("SelStart", 0);
    both([&](vb::TextBox& b) { b.SelStart(sel_start); });
    std::string sel_text = bag.read_string("SelText", "");
    both([&](vb::TextBox& b) { b.SelText(sel_text); });
    std::string text = bag.read_string("Text", "");
    both([&](vb::TextBox& b) { b.Text(text); });
    last_text_ = text;
    text_case_ = static_cast<ENUM_TEXT_CASE>(bag.read_long("TextCase", 0));
    persisted_value_ = bag.read_long("Value", 0);
    for (int i = 0; i < 4; ++i) tags_[i] = bag.read_string("AditionalTag" + std::to_string(i + 1), "");
    coin_int_singular_ = bag.read_string("CoinIntSingularText", "real");
    coin_int_plural_ = bag.read_string("CoinIntPluralText", "reais");
    coin_dec_singular_ = bag.read_string("CoinDecSingularText", "centavo");
    coin_dec_plural_ = bag.read_string("CoinDecPluralText", "centavos");
    number_only_ = bag.read_bool("NumberOnly", false);
    currency_char_ = bag.read_string("CurrencyChar", "R$");
    if (has_button_) button_visible_ = bag.read_bool("ButtonVisible", false);
    btn_enabled_ = bag.read_bool("ButtonEnabled", true);
    btn_caption_ = bag.read_string("ButtonCaption", "...");
    btn_fore_ = bag.read_color("ButtonForeColor", 0xB75F31);
    btn_pic_align_ = static_cast<ENUM_PIC_ALIGNMENTS>(bag.read_long("ButtonPictureAlignment", 0));
    btn_font_ = bag.read_font("ButtonFont", ambient());
    btn_picture_ = bag.read_picture("ButtonPicture");
    btn_picture_over_ = bag.read_picture("ButtonPictureOver");
    btn_pic_size_ = static_cast<ENUM_PICTURE_SIZES>(bag.read_long("ButtonPictureSize", 0));
    btn_pic_x_ = bag.read_long("ButtonPictureSizeX", 16);
    btn_pic_y_ = bag.read_long("ButtonPictureSizeY", 16);
    btn_gradient_ = static_cast<ENUM_GRADIENT_COLORS>(
        bag.read_long("ButtonGradientColors", static_cast<std::int32_t>(button_gradient_default())));
    btn_hand_ = bag.read_bool("ButtonHandPointer", true);
    RefreshLayout();
}

void USTextBoxBase::UserControl_WriteProperties(com::PropertyBag& bag) {
    const vb::TextBox& box = active_box();
    com::Ref<com::Font> amb = Ambient().Font;
    if (!amb) amb = com::Font::default_font();
    vb::Variant ambient_font(amb);
    bag.WriteProperty("Locked", box.Locked(), false);
    bag.WriteProperty("AllowNegativeNumber", allow_negative_, true);
    bag.WriteProperty("Theme", enum_value(theme_), 2);
    bag.WriteProperty("ToolTipCentered", tt_centered_, false);
    bag.WriteProperty("ToolTipBackColor", colour(tt_back_), colour(0xD7FCFE));
    bag.WriteProperty("ToolTipForeColor", colour(tt_fore_), colour(0));
    bag.WriteProperty("ToolTipIcon", enum_value(tt_icon_), 0);
    bag.WriteProperty("ToolTipVisibleTime", tt_visible_, 5000);
    bag.WriteProperty("ToolDelayTime", tt_delay_, 500);
    bag.WriteProperty("ToolTipStyle", enum_value(tt_style_), 1);
    bag.WriteProperty("ToolTipTitle", tt_title_, std::string());
    bag.WriteProperty("ToolTipDescription", tt_description_, std::string());
    bag.WriteProperty("Alignment", box.Alignment(), std::int16_t{0});
    bag.WriteProperty("AutoFormatCurrency", auto_format_currency_, false);
    bag.WriteProperty("AutoFormatDate", auto_format_date_, true);
    bag.WriteProperty("AutoSelect", auto_select_, true);
    bag.WriteProperty("BackColor", colour(back_color_), colour(0xFFFFFF));
    bag.WriteProperty("BackColorDisabled", colour(back_color_disabled_), colour(0xFFFFFF));
    bag.WriteProperty("BackColorOver", colour(back_color_over_), colour(0xD7FCFE));
    bag.WriteProperty("BorderColor", colour(border_color_), colour(0xF2CEB3));
    bag.WriteProperty("BorderColorDisabled", colour(border_color_disabled_), colour(0xC8D0D4));
    bag.WriteProperty("BorderColorOver", colour(border_color_over_), colour(0x80C0FF));
    bag.WriteProperty("DataField", box.DataField, std::string());
    bag.WriteProperty("Decimals", decimals_, std::int16_t{2});
    bag.WriteProperty("DecimalSimbol", decimal_simbol_, std::string(","));
    bag.WriteProperty("Enabled", vb::UserControl::Enabled(), true);
    bag.WriteProperty("Font", vb::Variant(vb::UserControl::Font()), ambient_font);
    bag.WriteProperty("FontDisabled", vb::Variant(font_disabled_), ambient_font);
    bag.WriteProperty("FontOver", vb::Variant(font_over_), ambient_font);
    bag.WriteProperty("ForeColor", colour(fore_color_), colour(0));
    bag.WriteProperty("ForeColorDisabled", colour(fore_color_disabled_), colour(0xC8D0D4));
    bag.WriteProperty("ForeColorOver", colour(fore_color_over_), colour(0x000080));
    bag.WriteProperty("FormatType", enum_value(format_type_), 0);
    bag.WriteProperty("FormatDate", format_date_, std::string());
    bag.WriteProperty("Mask", mask_, std::string());
    bag.WriteProperty("MaskType", enum_value(mask_type_), 2);
    bag.WriteProperty("MaxLength", box.MaxLength(), 255);
    bag.WriteProperty("Multiline", multiline_, false);
    bag.WriteProperty("PasswordChar", box.PasswordChar(), std::string());
    bag.WriteProperty("Required", required_, false);
    bag.WriteProperty("RequiredColor", colour(required_color_), colour(0x0061FF));
    bag.WriteProperty("SelLength", box.SelLength(), 0);
    bag.WriteProperty("SelStart", box.SelStart(), 0);
    bag.WriteProperty("SelText", box.SelText(), std::string());
    bag.WriteProperty("Text", box.Text(), std::string());
    bag.WriteProperty("TextCase", enum_value(text_case_), 0);
    bag.WriteProperty("Value", persisted_value_, 0);
    for (int i = 0; i < 4; ++i) bag.WriteProperty("AditionalTag" + std::to_string(i + 1), tags_[i], std::string());
    bag.WriteProperty("CoinIntSingularText", coin_int_singular_, std::string("real"));
    bag.WriteProperty("CoinIntPluralText", coin_int_plural_, std::string("reais"));
    bag.WriteProperty("CoinDecSingularText", coin_dec_singular_, std::string("centavo"));
    bag.WriteProperty("CoinDecPluralText", coin_dec_plural_, std::string("centavos"));
    bag.WriteProperty("NumberOnly", number_only_, false);
    bag.WriteProperty("CurrencyChar", currency_char_, std::string("R$"));
    if (has_button_) bag.WriteProperty("ButtonVisible", button_visible_, false);
    bag.WriteProperty("ButtonEnabled", btn_enabled_, true);
    bag.WriteProperty("ButtonCaption", btn_caption_, std::string("..."));
    bag.WriteProperty("ButtonForeColor", colour(btn_fore_), colour(0xB75F31));
    bag.WriteProperty("ButtonPictureAlignment", enum_value(btn_pic_align_), 0);
    bag.WriteProperty("ButtonFont", vb::Variant(btn_font_), ambient_font);
    bag.WriteProperty("ButtonPicture", picture(btn_picture_), vb::Variant::nothing());
    bag.WriteProperty("ButtonPictureOver", picture(btn_picture_over_), vb::Variant::nothing());
    bag.WriteProperty("ButtonPictureSize", enum_value(btn_pic_size_), 0);
    bag.WriteProperty("ButtonPictureSizeX", btn_pic_x_, 16);
    bag.WriteProperty("ButtonPictureSizeY", btn_pic_y_, 16);
    bag.WriteProperty("ButtonGradientColors", enum_value(btn_gradient_), enum_value(button_gradient_default()));
    bag.WriteProperty("ButtonHandPointer", btn_hand_, true);
}

}  // namespace pelisk
