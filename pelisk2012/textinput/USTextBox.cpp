// The frame of the text boxes: constituents, looks, theme, required marker, layout, the
// minimum height, the tooltip, the side button, and the properties that only store or
// forward a value.
#include "pelisk2012/textinput/USTextBox.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/textinput/mask.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/property_table.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/vb/form.h"

namespace pelisk {


namespace {

// An OLE colour may be a system colour index with the high bit set instead of a plain RGB value,
// so it is resolved before GDI uses it. A value that cannot be translated comes out as black.
win::COLORREF rgb_of(std::uint32_t ole) {
    win::COLORREF c = 0;
    if (win::OleTranslateColor(ole, win::HPALETTE{}, &c) != win::S_OK) c = 0;
    return c;
}

// A property of 16 bits given a wider value: overflow beyond the range.
std::int16_t narrow16(std::int32_t v) {
    // The range is tested on the 32-bit value, because the cast alone would wrap: 40000 would turn
    // into -25536.
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        vb::raise(vb::ErrorNumber::Overflow);
    return static_cast<std::int16_t>(v);
}

// An outline box from (x1, y1) to (x2, y2), both corners included, as a line drawn with
// the box option covers them.
void outline_box(win::HDC dc, int x1, int y1, int x2, int y2, win::COLORREF colour) {
    // The corners may come in any order. FrameRect leaves out the right and bottom edges, so 1 is
    // added to both to cover the far corner. A box of no height becomes a line one pixel thick:
    // (4, 4) to (2, 4) gives the rectangle 2, 4, 5, 5, three pixels in a row.
    win::RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    win::HBRUSH b = win::CreateSolidBrush(colour);
    win::FrameRect(dc, &r, b);
    win::DeleteObject(b);
}

// Uses 15 twips to a pixel and rounds to the nearest: 40 twips give 3 pixels, 50 also give 3, and
// 90 give 6.
int twips_to_px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

}  // namespace

// ---- life cycle ------------------------------------------------------------------------------

USTextBoxBase::USTextBoxBase(bool has_button)
    : has_button_(has_button), btn_gradient_(button_gradient_default()) {}

USTextBoxBase::~USTextBoxBase() = default;

// Both edit boxes exist from the start, TextN for one line and TextM for several, and multiline_
// only decides which one RefreshLayout shows. They have no border of their own because ApplyLook
// draws the frame on the control's surface. The wiring comes last, so none of the settings made
// here reach the OnEdit handlers.
void USTextBoxBase::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    tooltip_ = com::make_ref<CTooltip>();
    text_n_ = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "TextN"));
    text_m_ = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "TextM"));
    for (vb::TextBox* b : {text_n_, text_m_}) {
        b->BorderStyle(0);
        b->MaxLength(255);
    }
    text_m_->MultiLine(true);
    text_m_->ScrollBars(2);
    text_n_->Visible(true);
    wire(*text_n_);
    wire(*text_m_);
}

// Connects one edit box to the control. Changes, focus, KeyDown and KeyPress go to the OnEdit
// handlers together with the box they came from, while the other events are raised again as the
// control's own. The connections are kept in links_, and the handlers hold plain pointers to the
// control and the box.
void USTextBoxBase::wire(vb::TextBox& b) {
    vb::TextBox* box = &b;
    links_.emplace_back(b.Change.connect([this, box] { OnEditChange(*box); }));
    links_.emplace_back(b.GotFocus.connect([this, box] { OnEditGotFocus(*box); }));
    links_.emplace_back(b.LostFocus.connect([this, box] { OnEditLostFocus(*box); }));
    links_.emplace_back(b.KeyDown.connect([this, box](std::int16_t& k, std::int16_t& s) { OnEditKeyDown(*box, k, s); }));
    links_.emplace_back(b.KeyPress.connect([this, box](std::int16_t& k) { OnEditKeyPress(*box, k); }));
    links_.emplace_back(b.KeyUp.connect([this](std::int16_t& k, std::int16_t& s) { KeyUp.raise(k, s); }));
    links_.emplace_back(b.Click.connect([this] { Click.raise(); }));
    links_.emplace_back(b.DblClick.connect([this] { DblClick.raise(); }));
    // The mouse positions are handed on as the box reports them; they are not shifted by the box's
    // place inside the control.
    links_.emplace_back(b.MouseDown.connect(
        [this](std::int16_t& bt, std::int16_t& s, float& x, float& y) { MouseDown.raise(bt, s, x, y); }));
    links_.emplace_back(b.MouseMove.connect(
        [this](std::int16_t& bt, std::int16_t& s, float& x, float& y) { MouseMove.raise(bt, s, x, y); }));
    links_.emplace_back(b.MouseUp.connect(
        [this](std::int16_t& bt, std::int16_t& s, float& x, float& y) { MouseUp.raise(bt, s, x, y); }));
}

// Lays the control out first, then checks that the edit box and one pixel of frame above and below
// it fit the client area. This matters for the single-line box, whose height follows its font; the
// multiline box is sized from the client area itself. With a 16-pixel line in a 15-pixel client
// area, 18 pixels are wanted, or 270 twips at 15 to the pixel, which a visible side button raises
// to 285.
void USTextBoxBase::UserControl_Resize() {
    step([&] {
        Cls();
        RefreshLayout();
    });
    step([&] {
        int h = active_box().bounds().bottom - active_box().bounds().top;
        win::RECT c{};
        win::GetClientRect(vb::Control::hWnd(), &c);
        if (h + 2 > c.bottom) {
            // With the side button the box is at least 285 twips high, and never lower than
            // its line (a taller font would otherwise be cut and the box resized for ever).
            int want = (h + 2) * vb::twips_per_pixel;
            if (has_button_ && button_visible_) want = std::max(want, 285);
            if (want == c.bottom * vb::twips_per_pixel) return;
            UserHeight(static_cast<float>(want));
            RefreshLayout();
        }
    });
}

void USTextBoxBase::UserControl_Show() {
    step([&] { CreateToolTip(); });
}

// busy_ goes up first and stays up. Once tooltip_ is null, CreateToolTip and DestroyToolTip have
// nothing left to act on. The refusal tip is closed before its reference is dropped.
void USTextBoxBase::UserControl_Terminate() {
    busy_ = true;
    tooltip_ = nullptr;
    step([&] { close_refusal_tip(); });
    refusal_tip_ = nullptr;
    auto_complete_ = nullptr;
}

win::LRESULT USTextBoxBase::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // The control's own window takes no focus of its own: the edit box in use does, as a
    // user control passes the focus to its constituent.
    if (msg == win::WM_SETFOCUS && alive()) {
        vb::TextBox& box = active_box();
        // If the box has no window yet, is hidden or is disabled, the message goes on to the base
        // class instead.
        if (box.hWnd() && box.Visible() && box.Enabled()) {
            win::SetFocus(box.hWnd());
            return 0;
        }
    }
    return vb::UserControl::window_proc(msg, w, l);
}

// ---- looks and layout ------------------------------------------------------------------------

int USTextBoxBase::line_height() const {
    // TextN's font is the one that counts, since the result sets that box's height; the control's
    // own font stands in until the box exists. Without a font the height is 0.
    com::Ref<com::Font> f = text_n_ ? text_n_->Font() : Font();
    if (!f) return 0;
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, f->handle());
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(dc, &tm);
    // The old font goes back in before the context is deleted, so that the font is not left
    // selected in it.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return tm.tmHeight;
}

// Only the three themes listed change the border colour; with another value the current border
// stays. The side button is told of the theme in either case.
void USTextBoxBase::ApplyTheme() {
    switch (theme_) {
    case ENUM_THEME::Office_Blue: BorderColor(15912627); break;
    case ENUM_THEME::Office_Silver: BorderColor(12500670); break;
    case ENUM_THEME::Windows_8: BorderColor(14404026); break;
    default: break;
    }
    apply_button_theme();
}

void USTextBoxBase::draw_required_marker(win::HDC dc, std::uint32_t border) {
    // Drawn in twips on the surface: a 90-twip square with a small triangle inside.
    auto box = [&](int x1, int y1, int x2, int y2, std::uint32_t c) {
        outline_box(dc, twips_to_px(x1), twips_to_px(y1), twips_to_px(x2), twips_to_px(y2), rgb_of(c));
    };
    // In pixels the frame runs from 0 to 6 both ways. The next three boxes shrink to lines: row 4
    // from x 2 to 4, row 3 from x 3 to 4, and column 4 from y 2 to 4. Together they fill a
    // six-pixel triangle with its right angle at the lower right.
    box(0, 0, 90, 90, border);
    box(60, 60, 30, 60, required_color_);
    box(60, 40, 50, 50, required_color_);
    box(60, 30, 60, 60, required_color_);
}

// Look -1 is disabled, 2 is hovered, and any other value is normal. The argument is a reference:
// on a disabled control the caller's variable is itself changed to -1.
void USTextBoxBase::ApplyLook(std::int16_t& look) {
    step([&] {
        if (!Enabled()) look = -1;
        com::Ref<com::Font> font = look == -1 ? font_disabled_ : look == 2 ? font_over_ : Font();
        std::uint32_t back = look == -1 ? back_color_disabled_ : look == 2 ? back_color_over_ : back_color_;
        std::uint32_t fore = look == -1 ? fore_color_disabled_ : look == 2 ? fore_color_over_ : fore_color_;
        std::uint32_t border = look == -1 ? border_color_disabled_ : look == 2 ? border_color_over_ : border_color_;
        look_ = look;
        vb::TextBox& box = active_box();
        // The surface takes the new colour first: clearing it then fills it with that colour.
        vb::UserControl::BackColor(back);
        Cls();
        step([&] {
            if (font) box.Font(font);
        });
        step([&] { box.BackColor(back); });
        step([&] { box.ForeColor(fore); });
        win::HDC dc = hDC();
        // This return leaves only the enclosing step; by then the look and the box's colours are
        // already set.
        if (!dc) return;
        win::RECT c{};
        win::GetClientRect(vb::Control::hWnd(), &c);
        outline_box(dc, 0, 0, c.right - 1, c.bottom - 1, rgb_of(border));
        if (required_) draw_required_marker(dc, border);
        Refresh();
    });
}

// The order matters. LayoutButton comes first because it measures the button width that the text
// box must leave free, and ApplyLook comes before the placing because it gives the box the font
// that line_height measures. busy_ is up throughout, including while the text is assigned again.
void USTextBoxBase::RefreshLayout() {
    busy_ = true;
    step([&] { LayoutButton(); });
    step([&] {
        std::int16_t look = 1;
        ApplyLook(look);
    });
    step([&] {
        text_n_->Enabled(Enabled());
        text_m_->Enabled(Enabled());
    });
    step([&] {
        win::RECT c{};
        win::GetClientRect(vb::Control::hWnd(), &c);
        const int sw = c.right, sh = c.bottom;
        // The left margin of 10 clears the required marker, which ends at pixel 6. In a client
        // area 200 wide with the marker and a 40-pixel button, the width is 200 - 12 - 42 = 146,
        // so the text ends at 156 and the button starts at 158.
        const float m = required_ ? 10.0f : 4.0f;
        int width = sw - (required_ ? 12 : 6);
        if (has_button_ && button_visible_) width -= button_width() + 2;
        if (multiline_) {
            text_m_->Move(m, 1.0f, static_cast<float>(std::max(width, 0)), static_cast<float>(std::max(sh - 2, 0)));
        } else {
            // One line of TextN's font, centred.
            int h = line_height();
            // A 16-pixel line in a 25-pixel client area starts at 4. If the line is taller than
            // the area the top turns negative, until UserControl_Resize makes the control higher.
            text_n_->Move(m, static_cast<float>((sh - h) / 2), static_cast<float>(std::max(width, 0)),
                          static_cast<float>(h));
        }
    });
    step([&] {
        // last_text_ is the copy that survives a change between the two boxes: whichever is active
        // now receives it.
        active_box().Text(last_text_);
        active_box().ToolTipText = tt_description_;
    });
    step([&] {
        active_box().Visible(true);
        (multiline_ ? *text_n_ : *text_m_).Visible(false);
    });
    busy_ = false;
}

void USTextBoxBase::repaint_surface() { Refresh(); }

// ---- frame properties -----------------------------------------------------------------------

void USTextBoxBase::Multiline(bool v) {
    multiline_ = v;
    if (v) {
        mask_.clear();
        format_type_ = ENUM_FORMAT_TYPE::To_Text;
    }
    notify("Multiline");
    RefreshLayout();
}

// This is the window of the active edit box, not of the control. Code here that needs the
// control's own client area therefore asks vb::Control::hWnd().
win::HWND USTextBoxBase::hWnd() const { return active_box().hWnd(); }

// ---- tooltip ---------------------------------------------------------------------------------

void USTextBoxBase::CreateToolTip() {
    // Nothing is created for an empty description, outside user mode or after termination. The
    // edit boxes' own tip texts are cleared so that they do not compete with this tooltip, and
    // Create comes after all the settings, on the window of the box active at that moment.
    require_live("CreateToolTip");
    if (tt_description_.empty() || !Ambient().UserMode || !tooltip_) return;
    text_n_->ToolTipText.clear();
    text_m_->ToolTipText.clear();
    tooltip_->BackColor(rgb_of(tt_back_));
    tooltip_->Centered(tt_centered_);
    tooltip_->DelayTime(tt_delay_);
    tooltip_->ForeColor(rgb_of(tt_fore_));
    tooltip_->Icon(tt_icon_);
    tooltip_->Style(tt_style_);
    tooltip_->TipText(tt_description_);
    tooltip_->Title(tt_title_);
    tooltip_->VisibleTime(tt_visible_);
    tooltip_->Create(hWnd());
}

void USTextBoxBase::DestroyToolTip() {
    require_live("DestroyToolTip");
    if (!tt_description_.empty() && Ambient().UserMode && tooltip_) tooltip_->Destroy();
}

// ---- side-button properties -----------------------------------------------------------------

// ---- caller-kept and forwarded properties ---------------------------------------------------

void USTextBoxBase::AditionalTag(int n, std::string v) {
    // Tags are numbered from 1 to 4 for the caller but stored from 0, so tag 4 lies in tags_[3].
    if (n < 1 || n > 4) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    tags_[static_cast<std::size_t>(n - 1)] = std::move(v);
    static const char* names[] = {"AditionalTag1", "AditionalTag2", "AditionalTag3", "AditionalTag4"};
    notify(names[n - 1]);
}

// This property and those after it read from the active box but write to both, so the value still
// holds when Multiline changes which box is in use.
std::int16_t USTextBoxBase::Alignment() const { return active_box().Alignment(); }
void USTextBoxBase::Alignment(std::int32_t v) {
    // Narrowed before either box is touched, so a value out of range changes neither.
    std::int16_t a = narrow16(v);
    text_n_->Alignment(a);
    text_m_->Alignment(a);
    notify("Alignment");
}

std::string USTextBoxBase::DataField() const { return active_box().DataField; }
void USTextBoxBase::DataField(const std::string& v) {
    text_n_->DataField = v;
    text_m_->DataField = v;
    notify("Datafield");
}

bool USTextBoxBase::Locked() const { return active_box().Locked(); }
void USTextBoxBase::Locked(bool v) {
    text_n_->Locked(v);
    text_m_->Locked(v);
    notify("Locked");
}

std::string USTextBoxBase::PasswordChar() const { return active_box().PasswordChar(); }
void USTextBoxBase::PasswordChar(const std::string& v) {
    text_n_->PasswordChar(v);
    text_m_->PasswordChar(v);
    notify("PasswordChar");
}

std::int32_t USTextBoxBase::SelStart() const { return active_box().SelStart(); }
void USTextBoxBase::SelStart(std::int32_t v) {
    // Each box is compared with its own position, since the two can differ.
    if (text_n_->SelStart() != v) text_n_->SelStart(v);
    if (text_m_->SelStart() != v) text_m_->SelStart(v);
    notify("SelStart");
}

std::int32_t USTextBoxBase::SelLength() const { return active_box().SelLength(); }
void USTextBoxBase::SelLength(std::int32_t v) {
    if (text_n_->SelLength() != v) text_n_->SelLength(v);
    if (text_m_->SelLength() != v) text_m_->SelLength(v);
    notify("SelLength");
}

std::string USTextBoxBase::SelText() const { return active_box().SelText(); }
void USTextBoxBase::SelText(const std::string& v) {
    text_n_->SelText(v);
    text_m_->SelText(v);
    notify("SelText");
}

std::int16_t USTextBoxBase::MaxLength() const { return static_cast<std::int16_t>(active_box().MaxLength()); }
void USTextBoxBase::MaxLength(std::int32_t v) {
    std::int16_t n = narrow16(v);
    text_n_->MaxLength(n);
    text_m_->MaxLength(n);
    notify("MaxLength");
}

// ---- USTextBox: the side button ------------------------------------------------------------

USTextBox::USTextBox() : USTextBoxBase(true) {}

void USTextBox::register_class() {
    vb::register_control("USTextBox", [] { return com::Ref<vb::Control>(com::make_ref<USTextBox>()); });
}

void USTextBox::UserControl_Initialize() {
    // The base runs first because it creates the edit boxes and sets the pixel scale.
    USTextBoxBase::UserControl_Initialize();
    // The button is added by its class name, so the class has to be registered before the Add
    // below.
    if (!vb::is_registered_control("USButton")) USButton::register_class();
    button_ = static_cast<USButton*>(&controls().Add("Pelisk2012.USButton", "Botao"));
    button_->Visible(false);
    click_link_ = button_->Click.connect([this] { ButtonClick.raise(); });
}

// A multiline box takes no side button, so a request to show one is stored as false. The layout is
// redone because the text box's width depends on the button.
void USTextBox::ButtonVisible(bool v) {
    button_visible_ = Multiline() ? false : v;
    notify("ButtonVisible");
    RefreshLayout();
    repaint_surface();
}

int USTextBox::button_width() const { return button_w_; }

void USTextBox::apply_button_theme() {
    if (button_) button_->Theme(Theme());
}

// Copies the stored button properties to the button and sets its width and place. A hidden button
// is only hidden; its old width stays in button_w_, which does no harm because RefreshLayout
// subtracts it only while the button is visible.
void USTextBox::LayoutButton() {
    if (!button_) return;
    step([&] { button_->Visible(button_visible_); });
    if (!button_visible_) return;
    step([&] {
        if (ButtonFont()) button_->Font(ButtonFont());
    });
    step([&] { button_->HandPointer(ButtonHandPointer()); });
    step([&] { button_->GradientColors(ButtonGradientColors()); });
    step([&] { button_->Enabled(ButtonEnabled()); });
    step([&] {
        // As wide as the caption the button has now, measured in the text box's font, plus
        // a little room on each side.
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        win::HGDIOBJ old = win::SelectObject(dc, Font()->handle());
        win::SIZE sz{};
        std::string caption = button_->Caption();
        win::GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &sz);
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        // The 8 pixels are 4 on each side: a caption 52 pixels wide gives a button of 60.
        button_w_ = sz.cx + 8;
    });
    step([&] {
        win::RECT c{};
        win::GetClientRect(vb::Control::hWnd(), &c);
        int w = button_w_;
        // Leaves 2 pixels free at the right, top and bottom, inside the frame. In a client area of
        // 200 by 25 a 60-pixel button runs from x 138 to 198 and is 21 high; the height never
        // drops below 4.
        button_->Move(static_cast<float>(c.right - (w + 2)), 2.0f, static_cast<float>(w),
                      static_cast<float>(c.bottom > 4 ? c.bottom - 4 : 4));
    });
    step([&] { button_->Caption(ButtonCaption()); });
    step([&] { button_->ForeColor(ButtonForeColor()); });
    step([&] {
        // All three border states get the text box's current border colour, so the button's frame
        // matches it and does not change on hovering or pressing.
        std::uint32_t b = Enabled() ? BorderColor() : BorderColorDisabled();
        button_->BorderColor(b);
        button_->BorderColorDown(b);
        button_->BorderColorOver(b);
    });
    step([&] { button_->PictureAlignment(ButtonPictureAlignment()); });
    step([&] { button_->Picture(ButtonPicture()); });
    step([&] { button_->PictureOver(ButtonPictureOver()); });
    step([&] { button_->PictureSize(ButtonPictureSize()); });
    step([&] { button_->PictureSizeX(ButtonPictureSizeX()); });
    step([&] { button_->PictureSizeY(ButtonPictureSizeY()); });
    step([&] { button_->Refresh(); });
}

// ---- USTextBoxEx ----------------------------------------------------------------------------

USTextBoxEx::USTextBoxEx() : USTextBoxBase(false) {}

// This variant tells the base it has no side button, so the layout reserves no width for one and
// the 285-twip minimum height does not apply.
void USTextBoxEx::register_class() {
    vb::register_control("USTextBoxEx", [] { return com::Ref<vb::Control>(com::make_ref<USTextBoxEx>()); });
}

}  // namespace pelisk
