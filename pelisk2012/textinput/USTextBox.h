#pragma once
// USTextBox and USTextBoxEx: the library's flat text boxes. Typing happens in a hosted edit
// box (TextN single-line, TextM multi-line, one shown at a time); the control draws a
// one-pixel border in the colours of its look (normal, focused, disabled), an optional
// required-field marker, keeps the edit box centred and one line high, and shapes what is
// typed: masks (mask.h), number and currency fields (number_text.h), letter case, its own
// clipboard keys, dates re-written on leaving, auto-complete from a database column
// (auto_complete.h). USTextBox also carries a side button (a USButton) and raises its
// ButtonClick; USTextBoxEx is the same control without it and with dispatch identifiers of
// its own.
//
// Both share USTextBoxBase; the differences are the side button, the default of
// ButtonGradientColors, the class names and the two dispatch tables (members and events).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/tooltip.h"
#include "pelisk2012/foundation/tooltip_members.h"
#include "pelisk2012/textinput/auto_complete.h"
#include "pelisk2012/textinput/edit_target.h"
#include "pelisk2012/textinput/number_text.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace ado {
class Connection;
}

namespace pelisk {

class USButton;

// One event of a text box's event interface: its name and dispatch identifier.
struct TextBoxEventEntry {
    const char* name;
    com::DispId dispid;
};

class USTextBoxBase : public vb::UserControl, public TooltipMembers<USTextBoxBase> {
public:
    ~USTextBoxBase() override;

    // The stored and published properties of both text boxes, each declared once.
    static const com::PropertyTable<USTextBoxBase>& properties();
    // The rows of the side button's properties, which USTextBoxEx publishes last.
    static constexpr int side_button_rows = 1;

    // ---- events (raised to the host) ------------------------------------------------------
    com::Event<> Change, Click, DblClick;
    com::Event<std::int16_t&, std::int16_t&> KeyUp, KeyDown;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseMove, MouseDown, MouseUp;

    // The events of this class's event interface, in their order.
    virtual std::span<const TextBoxEventEntry> event_table() const = 0;
    // Binds a handler to an event by its dispatch identifier, as a late-bound container
    // does; the arguments come as Variants (by-reference ones are written back). Error 438
    // for an identifier the class does not raise.
    com::Connection connect_event(com::DispId dispid, std::function<void(com::Args&)> handler);

    // ---- the frame ------------------------------------------------------------------------
    ENUM_THEME Theme() const { return theme_; }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v) { properties().set(*this, back_color_, v); }
    std::uint32_t BackColorDisabled() const { return back_color_disabled_; }
    void BackColorDisabled(std::uint32_t v) { properties().set(*this, back_color_disabled_, v); }
    std::uint32_t BackColorOver() const { return back_color_over_; }
    void BackColorOver(std::uint32_t v) { properties().set(*this, back_color_over_, v); }
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    std::uint32_t BorderColorDisabled() const { return border_color_disabled_; }
    void BorderColorDisabled(std::uint32_t v) { properties().set(*this, border_color_disabled_, v); }
    std::uint32_t BorderColorOver() const { return border_color_over_; }
    void BorderColorOver(std::uint32_t v) { properties().set(*this, border_color_over_, v); }
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", f); }
    com::Ref<com::Font> FontDisabled() const { return font_disabled_; }
    void FontDisabled(com::Ref<com::Font> f) { properties().set(*this, font_disabled_, std::move(f)); }
    com::Ref<com::Font> FontOver() const { return font_over_; }
    void FontOver(com::Ref<com::Font> f) { properties().set(*this, font_over_, std::move(f)); }
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { properties().set(*this, fore_color_, v); }
    std::uint32_t ForeColorDisabled() const { return fore_color_disabled_; }
    void ForeColorDisabled(std::uint32_t v) { properties().set(*this, fore_color_disabled_, v); }
    std::uint32_t ForeColorOver() const { return fore_color_over_; }
    void ForeColorOver(std::uint32_t v) { properties().set(*this, fore_color_over_, v); }
    bool Multiline() const { return multiline_; }
    void Multiline(bool v);
    bool Required() const { return required_; }
    void Required(bool v) { properties().set(*this, required_, v); }
    std::uint32_t RequiredColor() const { return required_color_; }
    void RequiredColor(std::uint32_t v) { properties().set(*this, required_color_, v); }
    // The window of the edit box in use (balloon tips and the tooltip attach to it); the
    // control's own window is vb::Control::hWnd().
    win::HWND hWnd() const;

    // ---- the tooltip ----------------------------------------------------------------------
    // ToolTipBackColor, ToolTipForeColor, ToolTipIcon, ToolTipCentered, ToolTipVisibleTime,
    // ToolDelayTime, ToolTipStyle, ToolTipTitle and ToolTipDescription: TooltipMembers.
    void CreateToolTip();
    void DestroyToolTip();

    // ---- the side button's properties (applied by USTextBox only) ------------------------
    bool ButtonHandPointer() const { return btn_hand_; }
    void ButtonHandPointer(bool v) { properties().set(*this, btn_hand_, v); }
    bool ButtonEnabled() const { return btn_enabled_; }
    void ButtonEnabled(bool v) { properties().set(*this, btn_enabled_, v); }
    const std::string& ButtonCaption() const { return btn_caption_; }
    void ButtonCaption(std::string v) { properties().set(*this, btn_caption_, std::move(v)); }
    std::uint32_t ButtonForeColor() const { return btn_fore_; }
    void ButtonForeColor(std::uint32_t v) { properties().set(*this, btn_fore_, v); }
    ENUM_PIC_ALIGNMENTS ButtonPictureAlignment() const { return btn_pic_align_; }
    void ButtonPictureAlignment(ENUM_PIC_ALIGNMENTS v) { properties().set(*this, btn_pic_align_, v); }
    com::Ref<com::Font> ButtonFont() const { return btn_font_; }
    void ButtonFont(com::Ref<com::Font> f) { properties().set(*this, btn_font_, std::move(f)); }
    com::Ref<com::Picture> ButtonPicture() const { return btn_picture_; }
    void ButtonPicture(com::Ref<com::Picture> p) { properties().set(*this, btn_picture_, std::move(p)); }
    com::Ref<com::Picture> ButtonPictureOver() const { return btn_picture_over_; }
    void ButtonPictureOver(com::Ref<com::Picture> p) { properties().set(*this, btn_picture_over_, std::move(p)); }
    ENUM_PICTURE_SIZES ButtonPictureSize() const { return btn_pic_size_; }
    void ButtonPictureSize(ENUM_PICTURE_SIZES v) { properties().set(*this, btn_pic_size_, v); }
    std::int32_t ButtonPictureSizeX() const { return btn_pic_x_; }
    void ButtonPictureSizeX(std::int32_t v) { properties().set(*this, btn_pic_x_, v); }
    std::int32_t ButtonPictureSizeY() const { return btn_pic_y_; }
    void ButtonPictureSizeY(std::int32_t v) { properties().set(*this, btn_pic_y_, v); }
    ENUM_GRADIENT_COLORS ButtonGradientColors() const { return btn_gradient_; }
    void ButtonGradientColors(ENUM_GRADIENT_COLORS v) { properties().set(*this, btn_gradient_, v); }

    // ---- caller-kept and forwarded properties --------------------------------------------
    const std::string& AditionalTag(int n) const { return tags_[static_cast<std::size_t>(n - 1)]; }
    void AditionalTag(int n, std::string v);
    // 0 left, 1 right, 2 centred; a value beyond 16 bits is an overflow error.
    std::int16_t Alignment() const;
    void Alignment(std::int32_t v);
    std::string DataField() const;
    void DataField(const std::string& v);
    bool Locked() const;
    void Locked(bool v);
    std::string PasswordChar() const;
    void PasswordChar(const std::string& v);
    std::int32_t SelStart() const;
    void SelStart(std::int32_t v);
    std::int32_t SelLength() const;
    void SelLength(std::int32_t v);
    std::string SelText() const;
    void SelText(const std::string& v);
    std::int16_t MaxLength() const;
    void MaxLength(std::int32_t v);

    // ---- masks ----------------------------------------------------------------------------
    const std::string& Mask() const { return mask_; }
    void Mask(std::string v);
    ENUM_MASK_TYPE MaskType() const { return mask_type_; }
    void MaskType(ENUM_MASK_TYPE v) { properties().set(*this, mask_type_, v); }

    // ---- numbers, currency, dates and the text ------------------------------------------
    ENUM_FORMAT_TYPE FormatType() const { return format_type_; }
    void FormatType(ENUM_FORMAT_TYPE v);
    bool AllowNegativeNumber() const { return allow_negative_; }
    void AllowNegativeNumber(bool v) { properties().set(*this, allow_negative_, v); }
    bool NumberOnly() const { return number_only_; }
    void NumberOnly(bool v);
    bool AutoFormatCurrency() const { return auto_format_currency_; }
    void AutoFormatCurrency(bool v) { properties().set(*this, auto_format_currency_, v); }
    bool AutoFormatDate() const { return auto_format_date_; }
    void AutoFormatDate(bool v) { properties().set(*this, auto_format_date_, v); }
    const std::string& FormatDate() const { return format_date_; }
    void FormatDate(std::string v);
    // Published as text: the count written out.
    std::string Decimals() const { return std::to_string(decimals_); }
    // A number from 1 to 10; "0" is ignored; another number is error 380 and a text that is
    // no number error 13, both keeping the old value.
    void Decimals(const std::string& v);
    const std::string& DecimalSimbol() const { return decimal_simbol_; }
    void DecimalSimbol(const std::string& v);
    const std::string& CurrencyChar() const { return currency_char_; }
    void CurrencyChar(const std::string& v);
    std::string Text() const;
    void Text(const std::string& v);
    // The number of the text; error 13 when it holds none.
    double Value() const;
    // The amount of a currency field exactly as its text says it in the Brazilian form
    // (number_text.h: read_amount), or why it says none. The program reads its amounts here,
    // never through a double.
    textinput::AmountReading Amount() const;

    // ---- input handling -------------------------------------------------------------------
    ENUM_TEXT_CASE TextCase() const { return text_case_; }
    void TextCase(ENUM_TEXT_CASE v) { properties().set(*this, text_case_, v); }
    bool AutoSelect() const { return auto_select_; }
    void AutoSelect(bool v) { properties().set(*this, auto_select_, v); }
    void ClearControl();

    // ---- text helpers and files -----------------------------------------------------------
    const std::string& CoinIntSingularText() const { return coin_int_singular_; }
    void CoinIntSingularText(const std::string& v);
    const std::string& CoinIntPluralText() const { return coin_int_plural_; }
    void CoinIntPluralText(const std::string& v);
    const std::string& CoinDecSingularText() const { return coin_dec_singular_; }
    void CoinDecSingularText(const std::string& v);
    const std::string& CoinDecPluralText() const { return coin_dec_plural_; }
    void CoinDecPluralText(const std::string& v);
    double TextCdbl() const;
    std::string TextTrim() const;
    std::int32_t TextLen() const;
    std::int32_t TextLenEx() const;
    std::string TextUCase() const;
    std::string TextLCase() const;
    std::vector<std::string> TextSplit(const std::string& Delimiter) const;
    std::string TextField(std::int16_t Column, const std::string& Delimiter) const;
    std::string TextNoMask(bool ShowNullMask = false) const;
    std::string TextDate(const std::string& Formater = "yyyy-mm-dd") const;
    void AppendTextFile(const std::string& FileName);
    void SaveTextFile(const std::string& FileName);
    bool IsValidEmail() const;
    bool IsValidDate(ENUM_DATE_FORMAT Formater = ENUM_DATE_FORMAT::dd_mm_yyyy_slash) const;
    std::string NumberUncoded() const;
    std::int32_t NumbersOf() const;
    std::string ReturnNumbersOnly() const;
    std::int32_t LinesOf() const;
    void LoadTextFile(const std::string& FileName);

    // ---- auto-complete --------------------------------------------------------------------
    // File-system completion of the shell on the edit box in use (the URL flags ask for
    // nothing here).
    void AutoCompleteEx(ENUM_AUTOCOMPLETEFLAGS Flags);
    void InitializeAutoComplete(ado::Connection* CurrentDb, const std::string& TableName, const std::string& FieldName);
    void FinalizeAutoComplete();

    // ---- what tests, the gallery and the dispatch tables look at --------------------------
    bool has_side_button() const { return has_button_; }
    vb::TextBox& text_n() const { return *text_n_; }
    vb::TextBox& text_m() const { return *text_m_; }
    vb::TextBox& active_box() const { return multiline_ ? *text_m_ : *text_n_; }
    USButton* side_button() const { return button_; }
    const std::string& last_text() const { return last_text_; }
    bool busy() const { return busy_; }
    std::int16_t look() const { return look_; }
    const CTooltip* tooltip() const { return tooltip_.get(); }
    cTextEvents* auto_complete() const { return auto_complete_.get(); }
    const QJ_TOOLTIP* refusal_tip() const { return refusal_tip_.get(); }
    // The one balloon all boxes say their refusals with, for the whole run. An application
    // that points at its fields with a balloon of its own uses this one, so that one balloon
    // shows at a time: a box's refusal takes the place of the application's, and back.
    static QJ_TOOLTIP& refusal_balloon();
    std::int32_t persisted_value() const { return persisted_value_; }
    // The height of one line of text in TextN's font, in pixels.
    int line_height() const;

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;

protected:
    explicit USTextBoxBase(bool has_button);

    // Adds the members both classes publish, with the identifiers of this class's table
    // (`ex` chooses USTextBoxEx's), to a dispatch table.
    static void add_members(com::DispatchTable& t, bool ex);

    bool button_visible_ = false;
    USButton* button_ = nullptr;

    void notify(const char* name) { PropertyChanged(name); }
    void RefreshLayout();
    virtual void LayoutButton() {}
    virtual void apply_button_theme() {}
    virtual int button_width() const { return 0; }
    void repaint_surface();
    // Four colours on the control without a side button, two on the other.
    ENUM_GRADIENT_COLORS button_gradient_default() const {
        return has_button_ ? ENUM_GRADIENT_COLORS::Two_Colors : ENUM_GRADIENT_COLORS::Four_Colors;
    }

private:
    void ApplyTheme();
    void ApplyLook(std::int16_t& look);
    void draw_required_marker(win::HDC dc, std::uint32_t border);
    void wire(vb::TextBox& box);
    void OnEditKeyDown(vb::TextBox& box, std::int16_t& KeyCode, std::int16_t& Shift);
    void OnEditKeyPress(vb::TextBox& box, std::int16_t& KeyAscii);
    void OnEditChange(vb::TextBox& box);
    void OnEditGotFocus(vb::TextBox& box);
    void OnEditLostFocus(vb::TextBox& box);
    void paste(vb::TextBox& box, std::int16_t& KeyCode);
    void paste_amount(const std::string& s);
    void show_refusal(const std::string& why);
    void close_refusal_tip();
    void mask_delete(vb::TextBox& box, std::int16_t& KeyCode);
    std::string laid_text(const std::string& v) const;
    struct AmountOptionsView;
    int mask_length() const;

    const bool has_button_;
    vb::TextBox* text_n_ = nullptr;
    vb::TextBox* text_m_ = nullptr;
    std::vector<com::ScopedConnection> links_;

    // stored members
    bool allow_negative_ = true;
    ENUM_THEME theme_ = ENUM_THEME::Windows_8;
    bool auto_format_currency_ = false, auto_format_date_ = true, auto_select_ = true;
    std::uint32_t back_color_disabled_ = 0xFFFFFF, back_color_over_ = 0xD7FCFE;
    std::uint32_t border_color_ = 0xF2CEB3, border_color_disabled_ = 0xC8D0D4, border_color_over_ = 0x80C0FF;
    std::int16_t decimals_ = 2;
    std::string decimal_simbol_ = ",";
    com::Ref<com::Font> font_disabled_, font_over_;
    std::uint32_t fore_color_disabled_ = 0xC8D0D4, fore_color_over_ = 0x000080;
    ENUM_FORMAT_TYPE format_type_ = ENUM_FORMAT_TYPE::To_Text;
    std::string format_date_, mask_;
    ENUM_MASK_TYPE mask_type_ = ENUM_MASK_TYPE::Text_And_Number;
    bool multiline_ = false, required_ = false;
    std::uint32_t required_color_ = 0x0061FF;
    std::string last_text_;
    std::int32_t persisted_value_ = 0;
    std::string tags_[4];
    std::string coin_int_singular_ = "real", coin_int_plural_ = "reais";
    std::string coin_dec_singular_ = "centavo", coin_dec_plural_ = "centavos";
    bool number_only_ = false;
    ENUM_TEXT_CASE text_case_ = ENUM_TEXT_CASE::Case_Normal;
    std::string currency_char_ = "R$";
    bool btn_enabled_ = true;
    std::string btn_caption_ = "...";
    std::uint32_t btn_fore_ = 0xB75F31;
    ENUM_PIC_ALIGNMENTS btn_pic_align_ = ENUM_PIC_ALIGNMENTS::Picture_BehindText;
    com::Ref<com::Font> btn_font_;
    com::Ref<com::Picture> btn_picture_, btn_picture_over_;
    ENUM_PICTURE_SIZES btn_pic_size_ = ENUM_PICTURE_SIZES::Picture_Normal;
    std::int32_t btn_pic_x_ = 16, btn_pic_y_ = 16;
    ENUM_GRADIENT_COLORS btn_gradient_ = ENUM_GRADIENT_COLORS::Two_Colors;
    bool btn_hand_ = true;
    std::uint32_t back_color_ = 0xFFFFFF, fore_color_ = 0;

    // input state
    bool busy_ = false;
    std::int16_t mask_caret_ = 0;
    bool cut_pending_ = false;
    std::int16_t last_shift_ = 0;
    std::int16_t last_key_code_ = 0;  // of the last key down, as the keyboard sent it

    // run-time objects
    com::Ref<CTooltip> tooltip_;
    com::Ref<cTextEvents> auto_complete_;
    com::Ref<QJ_TOOLTIP> refusal_tip_;  // says why a paste or a typed sign was refused
    bool sign_refused_ = false;          // the balloon is about a typed sign: the keys after it keep it
    win::HWND refusal_window_{};         // the tip of this box's latest refusal, while shown
    std::int16_t look_ = 1;
};

class USTextBox : public USTextBoxBase {
public:
    USTextBox();
    std::string class_name() const override { return "USTextBox"; }
    const com::DispatchTable* dispatch_table() const override;
    std::span<const TextBoxEventEntry> event_table() const override;
    static void register_class();

    com::Event<> ButtonClick;

    bool ButtonVisible() const { return button_visible_; }
    void ButtonVisible(bool v);

    void UserControl_Initialize() override;

protected:
    void LayoutButton() override;
    void apply_button_theme() override;
    int button_width() const override;

private:
    int button_w_ = 0;
    com::ScopedConnection click_link_;
};

class USTextBoxEx : public USTextBoxBase {
public:
    USTextBoxEx();
    std::string class_name() const override { return "USTextBoxEx"; }
    const com::DispatchTable* dispatch_table() const override;
    std::span<const TextBoxEventEntry> event_table() const override;
    static void register_class();
};

}  // namespace pelisk
