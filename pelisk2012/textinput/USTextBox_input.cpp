// The input engine of the text boxes: the five edit-box handlers, the Text value, the mask,
// number, currency and date properties, the text helpers and files, and auto-complete.
#include <algorithm>

#include "pelisk2012/foundation/amount_in_words.h"
#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "pelisk2012/textinput/mask.h"
#include "pelisk2012/textinput/number_text.h"
#include "pelisk2012/textinput/text_helpers.h"
#include "pelisk2012/textinput/typed_values.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/user/shell_autocomplete.h"
#include "platform/user/user.h"
#include "platform/vb/keyascii.h"

namespace pelisk {

using namespace textinput;

namespace {

// A text without the blanks at its ends is empty.
bool blank(std::string_view s) { return vb::Trim(s).empty(); }

}  // namespace

struct USTextBoxBase::AmountOptionsView {
    static AmountOptions of(const USTextBoxBase& c) {
        AmountOptions o;
        o.decimals = c.decimals_;
        o.decimal_symbol = c.decimal_simbol_;
        o.currency_char = c.currency_char_;
        o.allow_negative = c.allow_negative_;
        return o;
    }
};

int USTextBoxBase::mask_length() const { return static_cast<int>(vb::Len(mask_)); }

// ---- the five handlers -------------------------------------------------------------------------

// The handlers raise the control's events and go on afterwards: a handler that unloads the form
// (Enter on a login box) must not free the control under them, so each holds it until it returns.
void USTextBoxBase::OnEditKeyDown(vb::TextBox& box, std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<vb::Control> keep(this);
    cut_pending_ = false;
    last_shift_ = Shift;
    last_key_code_ = KeyCode;
    step([&] {
        if (!sign_refused_) close_refusal_tip();
    });
    KeyDown.raise(KeyCode, Shift);
    if (!alive()) return;
    busy_ = true;
    step([&] {
        // Delete pauses completion like Backspace (its character never reaches KeyPress).
        if (auto_complete_ && KeyCode == 46) auto_complete_->key_down(KeyCode);
    });
    step([&] {
        if (Shift == 2) {
            switch (KeyCode) {
            case 86: paste(box, KeyCode); break;
            case 67:
            case 88: {
                // A password box gives nothing away, and copying nothing keeps what the
                // clipboard held.
                if (!PasswordChar().empty()) break;
                std::string sel = SelText();
                if (!sel.empty() && win::OpenClipboard(vb::Control::hWnd())) {
                    win::EmptyClipboard();
                    win::SetClipboardText(sel);
                    win::CloseClipboard();
                }
                if (KeyCode == 88) cut_pending_ = true;
                break;
            }
            case 46: mask_delete(box, KeyCode); break;
            default: break;
            }
        } else if (Shift == 1) {
            if (KeyCode == 45) paste(box, KeyCode);
            else if (KeyCode == 46) mask_delete(box, KeyCode);
        } else if (mask_.empty()) {
        } else if (KeyCode == 46) {
            mask_delete(box, KeyCode);
        } else if ((KeyCode >= 48 && KeyCode <= 57) || (KeyCode >= 65 && KeyCode <= 90) ||
                   (KeyCode >= 96 && KeyCode <= 122)) {
            // At the mask's end nothing more goes in. A wholly selected field goes back to the
            // null mask only when the character turns out to be one the mask takes (KeyPress).
            if (SelStart() == mask_length()) KeyCode = 0;
        }
    });
    busy_ = false;
}

void USTextBoxBase::paste(vb::TextBox& box, std::int16_t& KeyCode) {
    KeyCode = 0;
    std::string s = win::GetClipboardText();
    if (Locked()) return;
    if (format_type_ == ENUM_FORMAT_TYPE::To_Number || format_type_ == ENUM_FORMAT_TYPE::To_Currency) {
        paste_amount(s);
        return;
    }
    if (number_only_) {
        s = KeepNumberChars(s, !mask_.empty() && mask_type_ == ENUM_MASK_TYPE::Only_Number ? false : allow_negative_);
    } else if (!mask_.empty() && mask_type_ == ENUM_MASK_TYPE::Only_Number) {
        s = KeepNumberChars(s, false);
    }
    // The clipboard's text takes the place of the selection (a caret alone: goes in there).
    std::string t = Text();
    std::int32_t c = box.SelStart(), l = box.SelLength();
    Text(vb::Left(t, c) + s + vb::Mid(t, static_cast<long long>(c) + l + 1));
}

// A number or an amount takes the one number the pasted text holds, in place of the whole
// field: the digits of a text with several numbers ("Fatura 2025 total 1.234,56") joined into
// one would be an amount nobody wrote, so such a paste is refused and the field says why.
void USTextBoxBase::paste_amount(const std::string& s) {
    if (blank(s)) return;
    const AmountInPaste a = amount_in_paste(s, currency_char_);
    std::string refusal;
    if (a.kind != PastedAmount::One || (format_type_ == ENUM_FORMAT_TYPE::To_Number && a.separators))
        refusal = "O texto colado não é um valor.";
    else if (a.negative && !allow_negative_)
        refusal = "Este campo não aceita valores negativos.";
    else if (format_type_ == ENUM_FORMAT_TYPE::To_Currency && reads_amounts(AmountOptionsView::of(*this)))
        // The pasted amount as the Brazilian form says it, or refused: "1,234.56" is no 1,23.
        refusal = read_amount(a.amount, AmountOptionsView::of(*this)).message;
    if (refusal.empty()) {
        Text(a.amount);
        return;
    }
    show_refusal(refusal);
}

QJ_TOOLTIP& USTextBoxBase::refusal_balloon() {
    // Never released: the run's end must not reach a window manager already gone.
    static auto* b = new com::Ref<QJ_TOOLTIP>(com::make_ref<QJ_TOOLTIP>());
    return **b;
}

void USTextBoxBase::show_refusal(const std::string& why) {
    if (!refusal_tip_) refusal_tip_ = com::Ref<QJ_TOOLTIP>(&refusal_balloon());
    com::Ref<QJ_TOOLTIP> tip = refusal_tip_;
    sign_refused_ = false;
    tip->ShowToolTip("Atenção!", why, *this, iIconType::TTIconWarning, false, 0xE1FFFF, 0);
    refusal_window_ = tip->tip_window();
}

// Only the box's own refusal goes: a balloon shown since in its place (the application's) stays.
void USTextBoxBase::close_refusal_tip() {
    sign_refused_ = false;
    if (refusal_tip_ && refusal_window_ && refusal_tip_->tip_window() == refusal_window_) refusal_tip_->DestroyToolTip();
    refusal_window_ = win::HWND{};
}

void USTextBoxBase::mask_delete(vb::TextBox& box, std::int16_t& KeyCode) {
    KeyCode = 0;
    if (SelStart() >= mask_length()) return;
    std::u32string t = vb::utf8_to_u32(box.Text());
    const std::int32_t st = box.SelStart(), ln = box.SelLength();
    std::u32string n = vb::utf8_to_u32(mask_);
    std::replace(n.begin(), n.end(), U'#', U' ');
    auto blank_at = [&](std::int32_t i) {  // 1-based
        auto k = static_cast<std::size_t>(i - 1);
        if (i < 1 || k >= t.size() || k >= n.size() || t[k] == n[k]) return;
        t[k] = U' ';
        box.Text(vb::u32_to_utf8(t));
    };
    if (ln == static_cast<std::int32_t>(n.size()) && st == 0) {
        std::string nm = vb::u32_to_utf8(n);
        if (box.Text() != nm) box.Text(nm);
    } else if (ln > 0) {
        for (std::int32_t i = st + 1; i <= st + ln; ++i) blank_at(i);
    } else {
        blank_at(st + 1);
    }
    if (box.SelStart() != st) SelStart(st);
    mask_caret_ = static_cast<std::int16_t>(st);
}

void USTextBoxBase::OnEditKeyPress(vb::TextBox& box, std::int16_t& KeyAscii) {
    com::Ref<vb::Control> keep(this);
    if (KeyAscii == 22 && last_shift_ == 2) {
        // The character of Ctrl+V: the key going down has pasted already.
        KeyAscii = 0;
        std::int16_t copy = 22;
        KeyPress.raise(copy);
        return;
    }
    KeyPress.raise(KeyAscii);
    if (!alive()) return;
    busy_ = true;
    TextBoxTarget target(box);
    if (format_type_ == ENUM_FORMAT_TYPE::To_Text) {
        // A "/" typed after the "1" of a date closes the day ("01/"): the digit filters would
        // drop it and the month's digits would run into the day.
        bool closes_section = false;
        step([&] {
            closes_section = !mask_.empty() && !cut_pending_ &&
                             closes_mask_section(target, mask_, static_cast<std::int32_t>(mask_type_), KeyAscii);
        });
        step([&] {
            if (!cut_pending_ && number_only_ && !closes_section)
                FilterNumericKey(KeyAscii, false, static_cast<std::int32_t>(format_type_), text_n_->Text(), decimals_);
        });
        step([&] {
            if (text_case_ == ENUM_TEXT_CASE::Case_Upper || text_case_ == ENUM_TEXT_CASE::Case_Lower) {
                char32_t ch = vb::char_of_key_ascii(KeyAscii);
                ch = text_case_ == ENUM_TEXT_CASE::Case_Upper ? vb::upper_char(ch) : vb::lower_char(ch);
                if (auto k = vb::key_ascii_of(ch)) KeyAscii = *k;
            }
        });
        step([&] {
            if (auto_complete_) auto_complete_->Texto_Verificar(KeyAscii);
        });
        if (!mask_.empty() && !cut_pending_) {
            step([&] {
                if (mask_type_ == ENUM_MASK_TYPE::Only_Number && !closes_section)
                    FilterNumericKey(KeyAscii, false, static_cast<std::int32_t>(format_type_), text_n_->Text(), decimals_);
            });
            step([&] { mask_caret_ = static_cast<std::int16_t>(box.SelStart()); });
            step([&] {
                // Typing over a wholly selected field starts again from the null mask, but only
                // for a character the mask takes.
                bool admitted = KeyAscii != 0 && KeyAscii != 8 && KeyAscii != 13 &&
                                mask_admits(static_cast<std::int32_t>(mask_type_), KeyAscii);
                if (admitted && mask_caret_ < mask_length()) {
                    std::int16_t unused = KeyAscii;
                    RestoreNullMask(target, mask_, mask_caret_, unused);
                }
            });
            bool cleared = false;
            step([&] {
                // Backspace over a selection blanks what is selected, as Delete does: a
                // selected date is cleared, not kept under a caret that only moved.
                if (KeyAscii != 8 || box.SelLength() <= 0) return;
                std::int16_t key = 46;
                mask_delete(box, key);
                KeyAscii = 0;
                cleared = true;
            });
            if (!cleared)
                step([&] {
                    // Backspace at the mask's end blanks the last character too: the edit box
                    // would remove it and leave the field shorter than its mask.
                    if (mask_caret_ < mask_length() || KeyAscii == 8)
                        MaskTypeChar(target, mask_, static_cast<std::int32_t>(mask_type_), mask_caret_, KeyAscii);
                    else KeyAscii = 0;
                });
        }
    } else if (KeyAscii == 45) {
        KeyAscii = 0;
        if (allow_negative_) {
            step([&] {
                if (box.Text().find('-') == std::string::npos) box.Text("-" + box.Text());
            });
            step([&] {
                if (SelLength() == static_cast<std::int32_t>(vb::Len(box.Text()))) box.Text("-0");
            });
            step([&] { SelStart(static_cast<std::int32_t>(vb::Len(box.Text()))); });
        } else {
            // The sign is not taken, and not without a word: "-50,00" typed would otherwise
            // read as 50,00. The balloon stays while the digits after the sign go in, so it
            // can be read; the focus leaving or a refused paste takes it away.
            step([&] {
                show_refusal("Este campo não aceita valores negativos.");
                sign_refused_ = true;
            });
        }
    } else if (!cut_pending_) {
        step([&] {
            if (!auto_format_currency_ && format_type_ == ENUM_FORMAT_TYPE::To_Currency) {
                // An amount is typed as it is written: "," before the decimals and "." between
                // the thousands go in as they are. No key is dropped for what came before it
                // (a dropped key turned "1.234,56" into 1,23): the whole text is read when it
                // is used, or refused with why. The keypad's decimal key is the decimal comma,
                // whatever its keyboard prints on it.
                if (last_key_code_ == win::VK_DECIMAL && (KeyAscii == 46 || KeyAscii == 44)) KeyAscii = 44;
                else if (KeyAscii != 44 && KeyAscii != 46)
                    FilterNumericKey(KeyAscii, false, static_cast<std::int32_t>(format_type_), text_n_->Text(),
                                     decimals_);
            } else {
                FilterNumericKey(KeyAscii, false, static_cast<std::int32_t>(format_type_), text_n_->Text(), decimals_);
            }
        });
    }
    busy_ = false;
}

void USTextBoxBase::OnEditChange(vb::TextBox& box) {
    com::Ref<vb::Control> keep(this);
    if (busy_) {
        Change.raise();
        return;
    }
    TextBoxTarget target(box);
    step([&] {
        if (format_type_ == ENUM_FORMAT_TYPE::To_Currency && auto_format_currency_) {
            FormatNumberAsTyped(target, decimals_);
        } else if (format_type_ == ENUM_FORMAT_TYPE::To_Number || format_type_ == ENUM_FORMAT_TYPE::To_Currency) {
            if (box.Text().empty()) {
                box.Text("0");
                SelStart(0);
                SelLength(1);
            }
        } else if (format_type_ == ENUM_FORMAT_TYPE::To_Text) {
            if (auto_complete_) {
                com::Ref<cTextEvents> keep = auto_complete_;
                keep->Texto_AutoCompletar(target);
            }
            if (!mask_.empty() && cut_pending_) {
                box.Text(relay_after_cut(box.Text(), mask_));
                std::size_t i = vb::InStr(box.Text(), " ");
                if (i != 0) SelStart(static_cast<std::int32_t>(i - 1));
            }
        }
    });
    if (!alive()) return;
    step([&] { last_text_ = box.Text(); });
    Change.raise();
}

void USTextBoxBase::OnEditGotFocus(vb::TextBox& box) {
    const auto keep = com::hold(this);
    busy_ = true;
    step([&] {
        std::int16_t look = 2;
        ApplyLook(look);
    });
    step([&] {
        if (box.Locked()) return;
        std::string s = box.Text();
        if (format_type_ == ENUM_FORMAT_TYPE::To_Currency)
            s = amount_editing_form(s, currency_char_, auto_format_currency_);
        box.Text(s);
        last_text_ = s;
        if (auto_select_) {
            SelStart(0);
            SelLength(static_cast<std::int32_t>(vb::Len(s)));
        } else {
            SelStart(static_cast<std::int32_t>(vb::Len(s)));
        }
    });
    busy_ = false;
}

void USTextBoxBase::OnEditLostFocus(vb::TextBox& box) {
    const auto keep = com::hold(this);
    step([&] { close_refusal_tip(); });
    step([&] {
        std::int16_t look = 1;
        ApplyLook(look);
    });
    bool locked = true;
    step([&] { locked = box.Locked(); });
    if (locked) return;
    busy_ = true;
    step([&] {
        if (auto_format_date_ && !format_date_.empty()) {
            // A masked field whose places are all blank keeps its text; a field without a
            // mask is re-written whenever it holds something.
            if (!blank(mask_.empty() ? box.Text() : TextNoMask(false)))
                box.Text(rewrite_typed_date(box.Text(), format_date_));
        } else if (format_type_ == ENUM_FORMAT_TYPE::To_Currency) {
            AmountOptions o = AmountOptionsView::of(*this);
            box.Text(amount_display_form(auto_format_currency_ ? box.Text() : Text(), o, auto_format_currency_));
        }
    });
    step([&] { last_text_ = box.Text(); });
    busy_ = false;
}

// ---- input members ---------------------------------------------------------------------------

void USTextBoxBase::ClearControl() {
    const auto keep = com::hold(this);
    require_live("ClearControl");
    switch (format_type_) {
    case ENUM_FORMAT_TYPE::To_Text:
        Text("");
        SelStart(0);
        break;
    case ENUM_FORMAT_TYPE::To_Number:
    case ENUM_FORMAT_TYPE::To_Currency:
        Text("0");
        SelStart(static_cast<std::int32_t>(vb::Len(last_text_)));
        break;
    default: break;
    }
    RefreshLayout();
}

// ---- masks -----------------------------------------------------------------------------------

void USTextBoxBase::Mask(std::string v) {
    const auto keep = com::hold(this);
    if (multiline_ || format_type_ != ENUM_FORMAT_TYPE::To_Text) return;
    mask_ = std::move(v);
    if (!mask_.empty()) {
        MaxLength(static_cast<std::int32_t>(vb::Len(mask_)));
        text_n_->Text(NullMask(mask_));
    } else {
        MaxLength(255);
        text_n_->Text("");
    }
    notify("Mask");
    RefreshLayout();
}

// ---- numbers, currency, dates and the text ---------------------------------------------------

void USTextBoxBase::FormatType(ENUM_FORMAT_TYPE v) {
    if (multiline_) return;
    format_type_ = v;
    switch (v) {
    case ENUM_FORMAT_TYPE::To_Number:
        Alignment(0);
        mask_.clear();
        format_date_.clear();
        number_only_ = true;
        last_text_ = "0";
        SelStart(static_cast<std::int32_t>(vb::Len(last_text_)));
        MaxLength(9);
        break;
    case ENUM_FORMAT_TYPE::To_Currency:
        Alignment(1);
        mask_.clear();
        format_date_.clear();
        number_only_ = true;
        last_text_ = zero_amount(AmountOptionsView::of(*this));
        SelStart(static_cast<std::int32_t>(vb::Len(last_text_)));
        MaxLength(29);
        break;
    case ENUM_FORMAT_TYPE::To_Text:
        Alignment(0);
        number_only_ = false;
        last_text_.clear();
        SelStart(0);
        MaxLength(255);
        break;
    default: break;
    }
    notify("FormatType");
    RefreshLayout();
}

void USTextBoxBase::NumberOnly(bool v) {
    number_only_ = format_type_ == ENUM_FORMAT_TYPE::To_Number || format_type_ == ENUM_FORMAT_TYPE::To_Currency ? true : v;
    notify("NumberOnly");
}

void USTextBoxBase::FormatDate(std::string v) {
    if (format_type_ != ENUM_FORMAT_TYPE::To_Text) return;
    format_date_ = std::move(v);
    notify("FormatDate");
}

void USTextBoxBase::Decimals(const std::string& v) {
    const auto keep = com::hold(this);
    // "0" is ignored as before; a number that is no count of decimals (negative, above 10)
    // is refused instead of breaking every format that repeats a digit that many times.
    if (!vb::Variant(v).to_bool()) return;
    double d = vb::CDbl(vb::Variant(v));
    std::int16_t n = vb::Variant(d).to_int16();
    if (n < 0 || n > 10) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Decimals");
    decimals_ = n;
    if (format_type_ == ENUM_FORMAT_TYPE::To_Currency)
        last_text_ = (decimal_simbol_ == "." ? "0." : "0,") + repeat_char('0', decimals_);
    notify("Decimals");
    RefreshLayout();
}

void USTextBoxBase::DecimalSimbol(const std::string& v) {
    std::string s = vb::Trim(v);
    if (s != "." && s != ",") return;
    decimal_simbol_ = s;
    notify("DecimalSimbol");
    if (format_type_ == ENUM_FORMAT_TYPE::To_Currency) last_text_ = s == "." ? "0.00" : "0,00";
    RefreshLayout();
}

void USTextBoxBase::CurrencyChar(const std::string& v) {
    currency_char_ = vb::Trim(v);
    if (format_type_ == ENUM_FORMAT_TYPE::To_Currency) {
        const AmountOptions o = AmountOptionsView::of(*this);
        const AmountReading r = read_amount(Text(), o);
        if (r.value && reads_amounts(o)) {
            last_text_ = amount_text(*r.value, o);
        } else {
            std::string t = vb::number_to_text(TextCdbl());
            if (decimal_simbol_ == ".") std::replace(t.begin(), t.end(), ',', '.');
            last_text_ = SafeFormat(vb::Variant(t), vb::Variant(NumberFormatMask(decimals_)));
            if (!currency_char_.empty()) last_text_ = currency_char_ + " " + last_text_;
        }
    }
    notify("CurrencyChar");
    notify("Text");
    RefreshLayout();
}

std::string USTextBoxBase::Text() const { return active_box().Text(); }

std::string USTextBoxBase::laid_text(const std::string& v) const {
    switch (format_type_) {
    case ENUM_FORMAT_TYPE::To_Currency: return currency_text(v, AmountOptionsView::of(*this));
    case ENUM_FORMAT_TYPE::To_Number: return number_text(v, allow_negative_);
    default: {
        std::string s = v;
        if (!mask_.empty()) s = lay_into_mask(v, mask_, number_only_, static_cast<std::int32_t>(mask_type_));
        if (auto_format_date_ && !format_date_.empty() && !blank(v)) s = rewrite_typed_date(s, format_date_);
        return s;
    }
    }
}

void USTextBoxBase::Text(const std::string& v) {
    com::Ref<vb::Control> keep(this);  // Change handlers may unload the form
    std::string s = v;
    bool same = false;
    step([&] { same = Text() == v; });
    if (!same) {
        step([&] { s = laid_text(v); });
        step([&] {
            // An amount longer than the limit raises it, so the edit box takes all of it.
            auto n = static_cast<std::int32_t>(vb::Len(vb::Trim(s)));
            if (format_type_ == ENUM_FORMAT_TYPE::To_Currency && n > MaxLength()) MaxLength(n);
        });
    }
    step([&] {
        if (text_case_ == ENUM_TEXT_CASE::Case_Upper) s = vb::UCase(s);
        else if (text_case_ == ENUM_TEXT_CASE::Case_Lower) s = vb::LCase(s);
    });
    if (!multiline_) {
        step([&] { text_n_->Text(s); });
        if (!alive()) return;
        step([&] { SelStart(0); });
        step([&] {
            auto len = static_cast<std::int32_t>(vb::Len(text_n_->Text()));
            if (auto_select_) SelLength(len);
            else if (s != NullMask(mask_)) SelStart(len);
            else SelStart(0);
        });
        step([&] { last_text_ = text_n_->Text(); });
    } else {
        step([&] { text_m_->Text(s); });
        if (!alive()) return;
        step([&] {
            text_m_->SelStart(0);
            auto len = static_cast<std::int32_t>(vb::Len(text_m_->Text()));
            if (auto_select_) text_m_->SelLength(len);
            else text_m_->SelStart(len);
        });
        step([&] { last_text_ = text_m_->Text(); });
    }
    notify("Text");
}

AmountReading USTextBoxBase::Amount() const { return read_amount(Text(), AmountOptionsView::of(*this)); }

double USTextBoxBase::Value() const {
    std::string n = KeepNumberChars(Text(), true);
    auto v = vb::parse_number(n);
    if (n.empty() || !v) vb::raise(vb::ErrorNumber::TypeMismatch, "Value");
    return *v;
}

// ---- text helpers and files ------------------------------------------------------------------

namespace {
std::string trimmed_setting(const std::string& v) { return vb::Trim(v); }
}  // namespace

void USTextBoxBase::CoinIntSingularText(const std::string& v) { coin_int_singular_ = trimmed_setting(v); notify("CoinIntSingularText"); }
void USTextBoxBase::CoinIntPluralText(const std::string& v) { coin_int_plural_ = trimmed_setting(v); notify("CoinIntPluralText"); }
void USTextBoxBase::CoinDecSingularText(const std::string& v) { coin_dec_singular_ = trimmed_setting(v); notify("CoinDecSingularText"); }
void USTextBoxBase::CoinDecPluralText(const std::string& v) { coin_dec_plural_ = trimmed_setting(v); notify("CoinDecPluralText"); }

double USTextBoxBase::TextCdbl() const { return textinput::TextCdbl(Text(), currency_char_); }
std::string USTextBoxBase::TextTrim() const { return vb::Trim(Text()); }
std::int32_t USTextBoxBase::TextLen() const { return static_cast<std::int32_t>(vb::Len(Text())); }
std::int32_t USTextBoxBase::TextLenEx() const { return static_cast<std::int32_t>(vb::Len(vb::Trim(Text()))); }
std::string USTextBoxBase::TextUCase() const { return vb::UCase(Text()); }
std::string USTextBoxBase::TextLCase() const { return vb::LCase(Text()); }
std::vector<std::string> USTextBoxBase::TextSplit(const std::string& Delimiter) const {
    return textinput::TextSplit(Text(), Delimiter);
}
std::string USTextBoxBase::TextField(std::int16_t Column, const std::string& Delimiter) const {
    return textinput::TextField(Text(), Column, Delimiter);
}
std::string USTextBoxBase::TextNoMask(bool ShowNullMask) const {
    if (multiline_) return {};
    return StripMaskLiterals(text_n_->Text(), mask_, ShowNullMask);
}
std::string USTextBoxBase::TextDate(const std::string& Formater) const { return ReformatDate(Text(), Formater); }
void USTextBoxBase::AppendTextFile(const std::string& FileName) {
    require_live("AppendTextFile");
    append_text_file(FileName, Text());
}
void USTextBoxBase::SaveTextFile(const std::string& FileName) {
    require_live("SaveTextFile");
    save_text_file(FileName, Text());
}
bool USTextBoxBase::IsValidEmail() const { return textinput::IsValidEmail(Text()); }
bool USTextBoxBase::IsValidDate(ENUM_DATE_FORMAT Formater) const {
    const auto f = static_cast<std::int32_t>(Formater);
    if (!IsDateInFormat(Text(), f)) return false;
    // A date valid only once rewritten (a year "0099" that would become 1999) is none.
    const auto patterns = date_patterns();
    const auto i = static_cast<std::size_t>(f);
    return f < 0 || i >= patterns.size() || date_written_plainly(Text(), patterns[i]);
}
std::string USTextBoxBase::NumberUncoded() const {
    if (format_type_ != ENUM_FORMAT_TYPE::To_Currency) return {};
    double amount = vb::CDbl(vb::Variant(text_n_->Text()));
    return AmountInWords(amount, coin_int_singular_, coin_int_plural_, coin_dec_singular_, coin_dec_plural_);
}
std::string USTextBoxBase::ReturnNumbersOnly() const { return KeepNumberChars(Text(), false); }
std::int32_t USTextBoxBase::NumbersOf() const { return static_cast<std::int32_t>(vb::Len(ReturnNumbersOnly())); }
std::int32_t USTextBoxBase::LinesOf() const { return textinput::LinesOf(Text()); }
void USTextBoxBase::LoadTextFile(const std::string& FileName) {
    require_live("LoadTextFile");
    active_box().Text(load_text_file(FileName));
}

// ---- auto-complete ---------------------------------------------------------------------------

void USTextBoxBase::AutoCompleteEx(ENUM_AUTOCOMPLETEFLAGS Flags) {
    require_live("AutoCompleteEx");
    win::SHAutoComplete(hWnd(), static_cast<win::DWORD>(Flags));
}

void USTextBoxBase::InitializeAutoComplete(ado::Connection* CurrentDb, const std::string& TableName,
                                           const std::string& FieldName) {
    require_live("InitializeAutoComplete");
    step([&] {
        auto_complete_ = com::make_ref<cTextEvents>();
        if (CurrentDb) auto_complete_->Texto_Inicializar(*CurrentDb, TableName, FieldName);
    });
}

void USTextBoxBase::FinalizeAutoComplete() {
    require_live("FinalizeAutoComplete");
    step([&] {
        if (!auto_complete_) return;
        auto_complete_->Texto_Finalizar();
        auto_complete_ = nullptr;
    });
}

}  // namespace pelisk
