/*
 * Draws a themed menu bar on a form and opens the form's own menus from it. Start-up builds the
 * bar, gripper, measuring label and a hidden title template. AddMenuObj then loads one picture box
 * per title, and the title's number also indexes menus_ and captions_. Mouse, click and access-key
 * input meets in TitleMouseMove, which highlights, and TitleClick, which runs the popup.
 * Subclassed window messages feed ResetTitle, which restores the plain look. The shared state is
 * hovered_ (0 for none), menu_open_ and tracking_; a theme change passes through the property
 * table to Layout.
 */
#include "pelisk2012/smallcontrols/USMenu.h"

#include <array>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table.h"
#include "platform/user/menu.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/menu.h"
#include "platform/vb/msgbox.h"

namespace pelisk {

namespace {

constexpr win::UINT wm_mousemove = 512, wm_mouseleave = 675, wm_exitmenuloop = 530;
// Colours are laid out as 0x00BBGGRR with red in the lowest byte, the order in which DrawGradient
// splits and rebuilds them.
constexpr std::uint32_t template_back = 0x00E2A981;
constexpr std::uint32_t disabled_grey = 0x0099A8AC;
constexpr std::uint32_t inner_top = 0x0049D3FF, inner_bottom = 0x0092E6FF;

struct ThemeLook {
    std::uint32_t bar, frame_fill, frame_line;
    bool inner_gradient;
};
// Indexed directly by theme_, so the order must follow the theme numbers 0 to 2. Code that reads
// it checks that range first.
constexpr ThemeLook looks[3] = {
    {0x00B07D56, 0x00C8F7FE, 0x0078A8C1, true},   // Office Blue
    {0x00CCC4BC, 0x00C8F7FE, 0x0078A8C1, true},   // Office Silver
    {0x00DDCCBE, 0x00FED8B2, 0x00E7A665, false},  // Windows 8
};

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The pixel sizes of the frames
// and regions depend on this.
int round_even(double v) { return static_cast<int>(vb::round_half_even(v)); }

void DrawLine(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out the end point, so a line from x1 to x2 colours x1 to x2 - 1.
    win::LineTo(dc, x2, y2);
    // The pen must be out of the device context before it is deleted, because GDI does not delete
    // a selected object.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// The right and bottom edges lie on x + width and y + height themselves, so the outline spans
// width + 1 by height + 1 pixels. Callers pass sizes already reduced to stay inside the title.
void DrawRectangle(win::HDC dc, int x, int y, int width, int height, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x, y, nullptr);
    win::LineTo(dc, x + width, y);
    win::LineTo(dc, x + width, y + height);
    win::LineTo(dc, x, y + height);
    win::LineTo(dc, x, y);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// Rows y + 1 … y + height − 1 from the first colour towards the second (never reached).
void DrawGradient(win::HDC dc, std::uint32_t first, std::uint32_t second, int x, int y, int right, int height) {
    const auto split = [](std::uint32_t c) {
        return std::array<int, 3>{static_cast<int>(c & 0xFF), static_cast<int>((c / 0x100) & 0xFF),
                                  static_cast<int>((c & 0xFF0000) / 0x10000)};
    };
    const auto a = split(first), b = split(second);
    // Checked before the division by height below. A height of 1 passes but draws nothing, since
    // the loop needs at least 2.
    if (height == 0) return;
    float steps[3];
    for (int k = 0; k < 3; ++k) steps[k] = static_cast<float>(b[k] - a[k]) / static_cast<float>(height);
    // For the inner highlight of a 24-pixel title, height is 13 and blue runs from 73 towards 146,
    // about 5.6 a row. Row 1 gets 79 and row 12 gets 140; 146 itself would be row 13.
    for (int i = 1; i <= height - 1; ++i) {
        std::uint32_t c = 0;
        for (int k = 0; k < 3; ++k)
            c |= static_cast<std::uint32_t>(round_even(a[k] + static_cast<double>(steps[k] * static_cast<float>(i))))
                 << (8 * k);
        DrawLine(dc, x, y + i, right, y + i, c);
    }
}

// The colours are handed on in reverse, so colour_b lies at the top and colour_a is approached at
// the bottom. The outline comes last because the fill also covers the left column.
void DrawGradientRect(win::HDC dc, std::uint32_t colour_a, std::uint32_t colour_b, const win::RECT& r, bool outline,
                      std::uint32_t outline_colour) {
    // The rectangle is read as x, y, width, height.
    DrawGradient(dc, colour_b, colour_a, r.left, r.top, r.left + r.right, r.bottom);
    if (outline) DrawRectangle(dc, r.left, r.top, r.right, r.bottom, outline_colour);
}

vb::Form* form_of(const vb::Control& c) { return c.Parent(); }

}  // namespace

USMenu::USMenu() : sub_(com::make_ref<cSelfSub>()) {}
USMenu::~USMenu() = default;

void USMenu::register_class() {
    vb::register_control("USMenu", [] { return com::Ref<vb::Control>(com::make_ref<USMenu>()); });
}

// Each raise wraps the letter in a fresh argument list, so a handler that changes its argument
// does not affect the sender or other handlers.
com::Connection USMenu::connect_event(com::DispId dispid, std::function<void(com::Args&)> handler) {
    if (dispid != 1) vb::raise(vb::ErrorNumber::ObjectDoesntSupport, "USMenu");
    return AcessKeyPressed.connect([handler](const std::string& letter) {
        com::Args a{vb::Variant(letter)};
        handler(a);
    });
}

// Index 0 is the hidden template and 1 to count_ are the titles. The const_cast is needed because
// the lookup goes through the non-const controls().
vb::PictureBox& USMenu::title(int index) const {
    return static_cast<vb::PictureBox&>(const_cast<USMenu*>(this)->controls().Item("PictureEx", index));
}

// ---- life cycle ---------------------------------------------------------------------------

void USMenu::UserControl_Initialize() {
    for (int t = 0; t < 3; ++t) {
        step([&] {
            strips_[t] = com::Picture::from_bitmap(resources::load_bitmap("MENUSTRIP" + std::to_string(t)));
        });
        step([&] {
            grippers_[t] = com::Picture::from_bitmap(resources::load_bitmap("MENUGRIP" + std::to_string(t)));
        });
    }
    // Created first because the gripper, the label and the titles take it as their parent. Their
    // positions are therefore relative to the bar, in twips.
    bar_ = static_cast<vb::PictureBox*>(&controls().Add("PictureBox", "PictureCenter"));
    bar_->BorderStyle(0);
    bar_->AutoRedraw(true);
    bar_->Move(0, 0, 3000, 360);
    bar_->Visible(true);
    // Movement on the bare bar shows that no popup is holding the mouse, so the next mouse-leave
    // may reset the highlight again.
    bar_->MouseMove.connect([this](std::int16_t&, std::int16_t&, float&, float&) { menu_open_ = false; });
    gripper_ = static_cast<vb::PictureBox*>(&controls().Add("PictureBox", "Picture1", bar_));
    gripper_->BorderStyle(0);
    gripper_->Move(120, 100, 60, 165);
    gripper_->Visible(true);
    // An invisible auto-sizing label that serves as a ruler: AddMenuObj gives it a title's font
    // and caption and reads back the width.
    measure_ = static_cast<vb::Label*>(&controls().Add("Label", "lblTemp", bar_));
    measure_->AutoSize(true);
    measure_->Caption("");
    measure_->Visible(false);
    // The template every title is loaded from: element 0 of the array, never shown.
    com::PropertyBag none;
    auto& t0 = static_cast<vb::PictureBox&>(controls().load("PictureBox", "PictureEx", 0, bar_, none));
    t0.BorderStyle(0);
    t0.BackColor(template_back);
    t0.ForeColor(0x80000008u);
    t0.Move(0, 20, 600, 360);
    t0.Visible(false);
    // Connected once on the control array, so titles loaded later by AddMenuObj report here with
    // their index and need no connection of their own.
    auto titles = controls().Array("PictureEx");
    titles.on(&vb::PictureBox::MouseMove,
              [this](int index, std::int16_t&, std::int16_t&, float&, float&) { TitleMouseMove(index); });
    titles.on(&vb::PictureBox::Click, [this](int index) { TitleClick(index); });
}

// The setters go through this table, so a new Theme or ShowButtonLine value reports the change and
// then runs Layout. The titles are not repainted by that; each takes the new look when it is next
// painted.
const com::PropertyTable<USMenu>& USMenu::properties() {
    static const com::PropertyTable<USMenu> table = [] {
        using P = USMenu;
        namespace after = com::after;
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& row) { p.PropertyChanged(row.name); })
            .on(after::relayout, [](P& p, const auto&) { step([&] { p.Layout(); }); });
        // In the order of a saved form.
        t.member(&P::show_button_line_, "ShowButtonLine", 0x68030000, false, after::changed | after::relayout);
        t.member(&P::theme_, "Theme", 0x68030001, 2, after::changed | after::relayout);
        return t;
    }();
    return table;
}

void USMenu::UserControl_InitProperties() {
    step([&] { vb::Control::Align(1); });
    properties().init(*this);
    // A new bar lays itself out in its theme, as a change of theme does.
    step([&] { Theme(theme_); });
}

void USMenu::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Remembered because zWndProc ignores the subclassed messages while the form is being
    // designed.
    user_mode_ = Ambient().UserMode;
    properties().read(*this, bag, com::each_step);
    step([&] { Layout(); });
}

void USMenu::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, com::each_step);
}

void USMenu::UserControl_Resize() { step([&] { Layout(); }); }

void USMenu::UserControl_Terminate() {
    if (titles_added_) {
        // Starts at 1, since element 0 is the template and was not added by AddMenuObj.
        // titles_added_ keeps a second call from unloading the titles again.
        for (int i = 1; i <= count_; ++i) step([&] { controls().Array("PictureEx").Unload(i); });
        step([&] { sub_->sc_Terminate(); });
        titles_added_ = false;
    }
    form_subclassed_ = false;
    sub_ = nullptr;
}

// ---- the bar --------------------------------------------------------------------------------

const com::Picture* USMenu::strip() const {
    return theme_ >= 0 && theme_ <= 2 ? strips_[theme_].get() : nullptr;
}

void USMenu::Layout() {
    if (laying_out_) return;  // setting the height resizes the control again
    laying_out_ = true;
    // The bar itself stays 360 twips high, so with the button line on, the extra 20 twips show the
    // control's own background below it.
    step([&] { UserHeight(show_button_line_ ? 380.0f : 360.0f); });
    step([&] { gripper_->Top(show_button_line_ ? 110.0f : 100.0f); });
    step([&] { bar_->Move(0, 0, UserWidth(), 360); });
    step([&] { bar_->Cls(); });
    if (theme_ >= 0 && theme_ <= 2) {
        step([&] { bar_->BackColor(looks[theme_].bar); });
        step([&] { gripper_->Picture(grippers_[theme_]); });
        step([&] {
            // The strip is stretched to 120 twips more than the bar and drawn 60 higher, which
            // cuts 60 off its top and bottom. PaintTitleBack depends on these numbers.
            vb::PaintPictureArea area;
            area.width1 = bar_->ScaleWidth();
            area.height1 = bar_->ScaleHeight() + 120;
            if (strips_[theme_]) bar_->PaintPicture(*strips_[theme_], 0, -60, area);
        });
    }
    // Must follow the theme's colour change above, so that the line under the bar matches it.
    // Outside the themes the bar keeps its last back colour.
    step([&] { BackColor(bar_->BackColor()); });
    step([&] { Cls(); });
    step([&] { bar_->Refresh(); });
    laying_out_ = false;
}

// ---- titles ---------------------------------------------------------------------------------

std::string USMenu::GetAccessKey(const std::string& caption) {
    const long long length = static_cast<long long>(vb::Len(caption));
    if (length < 2) return {};
    auto ch = [&](long long position) { return vb::Mid(caption, position, 1); };
    std::string key;
    // Backwards from the second-last character: a "&" in the last place never counts.
    long long start = length - 1;
    // Stepping over a "&&" at the very start leaves start at 0, which is no valid position to
    // search from.
    while (start > 0) {
        const auto found = static_cast<long long>(vb::InStrRev(caption, "&", start));
        if (found <= 0) break;
        if (found == 1) {
            key = ch(2);
            break;
        }
        if (ch(found - 1) != "&") {
            key = ch(found + 1);
            break;
        }
        start = found - 2;  // "&&": a plain ampersand
    }
    // A "&" found as the key is half of a "&&", a plain ampersand: no key.
    return key == "&" ? std::string() : vb::LCase(key);
}

// Appends title number count_ + 1. The order inside matters: font and caption set the measured
// width, the width and the previous title set the place, and the caption must be stored before
// PaintNormal draws it.
void USMenu::AddMenuObj(const std::string& mnuCaption, com::Object* mnuControl, bool mnuEnabled,
                        std::uint32_t mnuForeColor) {
    require_live("AddMenuObj");
    const std::int16_t n = ++count_;
    // One more than the title number, because element 0 stays unused to match the template.
    step([&] { menus_.resize(static_cast<std::size_t>(n) + 1); });
    step([&] { captions_.resize(static_cast<std::size_t>(n) + 1); });
    step([&] {
        auto* menu = dynamic_cast<vb::Menu*>(mnuControl);
        // A menu is accepted only if it belongs to the same form as this bar. Otherwise the entry
        // stays null and TitleClick returns early.
        if (menu && menu->Parent() && menu->Parent() == form_of(*this)) menus_[n] = com::Ref<vb::Menu>(menu);
    });
    vb::PictureBox* t = nullptr;
    step([&] { t = &static_cast<vb::PictureBox&>(controls().Array("PictureEx").Load(n)); });
    if (!t) return;
    step([&] {
        vb::Form* form = form_of(*this);
        // Cloned, so that a later change to the title's font does not reach the form's font; the
        // label gets its own copy too.
        com::Ref<com::Font> f = form && form->Font() ? form->Font()->clone() : com::Font::default_font()->clone();
        t->Font(f);
        measure_->Font(f->clone());
    });
    step([&] { measure_->Caption(mnuCaption); });
    captions_[n] = mnuCaption;
    step([&] { t->ForeColor(mnuEnabled ? mnuForeColor : disabled_grey); });
    step([&] {
        t->Width(measure_->Width() + 80);
        t->Top(20);
    });
    step([&] { measure_->Caption(""); });
    step([&] {
        if (n == 1) t->Left(200);
        else {
            vb::PictureBox& before = title(n - 1);
            // With the previous title at 195 and 600 wide, this one starts at 885, before any
            // rounding to whole pixels.
            t->Left(before.Left() + before.Width() + 90);
        }
    });
    step([&] { t->Enabled(mnuEnabled); });
    step([&] { t->Visible(true); });
    step([&] { t->AutoRedraw(true); });
    step([&] { t->ZOrder(0); });
    step([&] { SetRoundRegion(*t, theme_ == 2 ? 0 : 2, theme_ == 2 ? 0 : 2); });
    step([&] { PaintNormal(n); });
    step([&] {
        // Both messages are needed: the move arms the leave tracking in zWndProc, and the leave
        // then takes the highlight off.
        sub_->sc_Subclass(t->hWnd(), 0, 1, this, false);
        sub_->sc_AddMsg(t->hWnd(), wm_mouseleave, eMsgWhen::MSG_AFTER);
        sub_->sc_AddMsg(t->hWnd(), wm_mousemove, eMsgWhen::MSG_AFTER);
    });
    titles_added_ = true;
    const std::string key = GetAccessKey(mnuCaption);
    // The keys form one space-separated list: "a e" and "j" become "a e j". The outer Trim removes
    // the leading space when the list was empty.
    if (!key.empty()) step([&] { AccessKeys(vb::Trim(vb::Trim(AccessKeys()) + " " + key)); });
}

void USMenu::SetRoundRegion(vb::PictureBox& t, int corner_w, int corner_h) {
    win::HRGN rgn = win::CreateRoundRectRgn(0, 0, round_even(t.ScaleWidth() / 15) + 1, round_even(t.ScaleHeight() / 15),
                                            corner_w, corner_h);
    // After a successful call the window owns the region, so it must not be deleted here.
    win::SetWindowRgn(t.hWnd(), rgn, 1);
}

void USMenu::PaintTitleBack(vb::PictureBox& t) {
    step([&] { t.Cls(); });
    if (const com::Picture* s = strip()) {
        step([&] {
            vb::PaintPictureArea area;
            area.width1 = t.ScaleWidth();
            area.height1 = t.ScaleHeight() + 120;
            // Drawn 80 twips up where the bar uses 60, because a title sits 20 twips below the
            // bar's top. With the same stretched height, the strip runs on from bar to title
            // without a step, give or take pixel rounding.
            t.PaintPicture(*s, 0, -80, area);
        });
    }
}

void USMenu::DrawCaption(vb::PictureBox& t, int index, int raise) {
    step([&] {
        // The text is centred in this rectangle, so a higher top lifts it by half as much. In a
        // 24-pixel title the centre is at 11 for raise 0 and at 10 for raise 2.
        win::RECT r{3, -raise - 2, round_even(t.ScaleWidth() / 15), round_even(t.ScaleHeight() / 15)};
        const win::HDC dc = t.hDC();
        win::HGDIOBJ old = win::SelectObject(dc, t.Font() ? t.Font()->handle() : win::HFONT{});
        win::SetTextColor(dc, vb::ole_to_rgb(t.ForeColor()));
        const int mode = win::SetBkMode(dc, win::TRANSPARENT);
        DrawTextAuto(dc, captions_.at(static_cast<std::size_t>(index)), -1, r, win::DT_VCENTER | win::DT_SINGLELINE);
        win::SetBkMode(dc, mode);
        win::SelectObject(dc, old);
    });
    // The caption went straight to the device context, so the box has to be told to show it.
    step([&] { t.Refresh(); });
}

void USMenu::PaintNormal(int index) {
    vb::PictureBox* t = nullptr;
    step([&] { t = &title(index); });
    if (!t) return;
    PaintTitleBack(*t);
    DrawCaption(*t, index, 0);
}

void USMenu::PaintHighlighted(int index) {
    vb::PictureBox* t = nullptr;
    step([&] { t = &title(index); });
    if (!t) return;
    step([&] { t->Cls(); });
    const double w = t->ScaleWidth() / 15.0, h = t->ScaleHeight() / 15.0;
    const bool known = theme_ >= 0 && theme_ <= 2;
    // Outside the themes the frame takes the Office colours.
    const ThemeLook& look = looks[known ? theme_ : 0];
    step([&] {
        const win::RECT frame{0, 0, round_even(w - 1), round_even(h - 2)};
        DrawGradientRect(t->hDC(), look.frame_fill, look.frame_fill, frame, true, look.frame_line);
    });
    const bool office = theme_ != 2;
    if (known && look.inner_gradient) {
        step([&] {
            // A 24-pixel title gives top 8 and height 13, so the gradient fills rows 9 to 20 and
            // leaves the frame's fill visible around it.
            const win::RECT inner{1, round_even(h / 3), round_even(w - 3), round_even(h - h / 3 - 3)};
            DrawGradientRect(t->hDC(), inner_bottom, inner_top, inner, false, 0);
        });
    }
    DrawCaption(*t, index, office ? 2 : 0);
}

// Index 0 stands for the title now highlighted. Whatever the index, the call also clears hovered_
// and menu_open_, so callers must set those afterwards.
void USMenu::ResetTitle(int index) {
    const int which = index == 0 ? hovered_ : index;
    if (which >= 1 && which <= count_) PaintNormal(which);
    hovered_ = 0;
    menu_open_ = false;
}

void USMenu::TitleMouseMove(int index) {
    // Mouse moves arrive in a stream; without this check each would repaint all the titles and
    // clear menu_open_ under an open menu.
    if (index == hovered_) return;
    for (int i = 1; i <= count_; ++i)
        if (i != index) ResetTitle(i);
    PaintHighlighted(index);
    // Set last, because the ResetTitle calls in the loop put it back to 0.
    hovered_ = index;
}

void USMenu::TitleClick(int index) {
    if (index < 1 || index > count_ || !menus_[static_cast<std::size_t>(index)]) return;
    // The popup runs a message loop of its own, in which the chosen item's code may unload the
    // form. These references keep the control and the menu in existence until the call returns.
    com::Ref<USMenu> keep(this);
    com::Ref<vb::Menu> menu = menus_[static_cast<std::size_t>(index)];
    // While this is set, a mouse-leave caused by the pointer entering the popup does not take the
    // highlight off.
    menu_open_ = true;
    vb::Form* form = form_of(*this);
    step([&] {
        // The form's window stays subclassed from the first menu on, so that every menu's
        // end puts the title back.
        if (form && !form_subclassed_ && sub_) {
            form_window_ = form->hWnd();
            sub_->sc_Subclass(form_window_, 0, 1, this, false);
            sub_->sc_AddMsg(form_window_, wm_exitmenuloop, eMsgWhen::MSG_AFTER);
            form_subclassed_ = true;
        }
    });
    step([&] {
        if (!form) return;
        const vb::ScaleMode s = form->ScaleMode();
        const float top = Top(), left = Left();
        const float x = title(index).Left();
        // The title's Left is in twips, and 15 twips make a pixel here: 195 becomes 13. Both
        // branches drop the menu 20 pixels below the bar's top, as 300 twips are 20 pixels.
        if (s == vb::ScaleMode::Pixels) form->PopupMenu(*menu, 0, left + x / 15, top + 20);
        else if (s == vb::ScaleMode::Twips) form->PopupMenu(*menu, 0, left + x, top + 300);
        else
            vb::MsgBox("Por favor altere a propriedade \"ScaleMode\" do formulário para 1 - Twip ou 3 - Pixel.",
                       vb::vbCritical, "Erro ao carregar o menu");
    });
    // The control may have been terminated while the menu was open; its titles must not be painted
    // then.
    if (!alive()) return;
    // Also covers the case where only the message box appeared and no menu loop ended to reset the
    // title.
    ResetTitle(0);
    win::EndMenu();
}

void USMenu::MenuClick(std::int16_t Index) {
    // Highlighting has to come first, since it may clear menu_open_, which TitleClick then sets.
    step([&] { TitleMouseMove(Index); });
    step([&] { TitleClick(Index); });
}

void USMenu::UserControl_AccessKeyPress(std::int16_t& KeyAscii) {
    // The key is a code page 1252 byte, so 231 becomes "ç". Zero, negative or larger values give
    // an empty letter, which still raises the event but matches no title.
    const std::string letter = KeyAscii > 0 && KeyAscii < 256
                                   ? vb::from_cp1252(std::string(1, static_cast<char>(KeyAscii)))
                                   : std::string();
    step([&] { AcessKeyPressed.raise(letter); });
    const std::string wanted = vb::LCase(letter);
    for (int i = 1; i <= count_; ++i) {
        // The title's own access key, so that a "&&" (a plain ampersand) never matches.
        if (!wanted.empty() && GetAccessKey(captions_[static_cast<std::size_t>(i)]) == wanted) {
            MenuClick(static_cast<std::int16_t>(i));
            // Where two titles share a key, the one added first wins.
            return;
        }
    }
}

void USMenu::zWndProc(bool, bool&, win::LRESULT&, win::HWND lng_hWnd, win::UINT uMsg, win::WPARAM, win::LPARAM,
                      win::LONG_PTR&) {
    if (!user_mode_) return;
    switch (uMsg) {
    case wm_mousemove:
        // A tracking request yields a single leave message, so the flag is set on the first move
        // and cleared on leave, and the next move asks again.
        if (!tracking_) {
            tracking_ = true;
            TrackMouseLeave(lng_hWnd);
        }
        break;
    case wm_mouseleave:
        if (tracking_) {
            tracking_ = false;
            if (!menu_open_) ResetTitle(0);
        }
        break;
    case wm_exitmenuloop:
        // Sent to the form's window when a menu closes, by choice or by Esc, so the highlight goes
        // even if the mouse-leave was skipped while the menu was open.
        ResetTitle(0);
        break;
    default:
        break;
    }
}

// ---- dispatch -----------------------------------------------------------------------------

const com::DispatchTable* USMenu::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USMenu;
        T t("USMenu");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.get("hWnd", 0x68030002, pb([](P& p, com::Args&) -> vb::Variant { return p.hWnd(); }));
        properties().publish(t, "Theme");
        t.method("MenuClick", 0x6003000A, pb([](P& p, com::Args& a) -> vb::Variant {
            p.MenuClick(com::arg(a, 0).to_int16());
            return {};
        }));
        properties().publish(t, "ShowButtonLine");
        t.method("AddMenuObj", 0x60030016, pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& object = com::arg(a, 1);
            // An argument that is not an object becomes null, which adds a title without a menu.
            com::Ref<com::Object> o = object.is_object() ? vb::ref_cast<com::Object>(object.to_object()) : nullptr;
            // Late-bound callers may omit the last two arguments; the fallbacks here must stay
            // equal to the defaults declared for AddMenuObj.
            const bool enabled = a.size() > 2 && !a[2].is_missing() ? a[2].to_bool() : true;
            const std::uint32_t colour =
                a.size() > 3 && !a[3].is_missing() ? static_cast<std::uint32_t>(a[3].to_int32()) : 0x00B75F31u;
            p.AddMenuObj(com::arg(a, 0).to_string(), o.get(), enabled, colour);
            return {};
        }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
