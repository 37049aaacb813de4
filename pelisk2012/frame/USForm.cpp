/*
 * Draws a skinned title bar and three sizing borders on a host form and makes them behave like a
 * system frame. Reading the properties in run mode subclasses the host; its first paint then
 * creates the borders and subclasses them and the title bar. From there messages arrive in
 * zWndProc and pass to FormWindowProc, which repaints, tracks the caption buttons and hands moving
 * and sizing back to the system. The flags run_mode_, closing_, container_lost_ and
 * borders_created_ decide whether painting and message handling go ahead. Much of the code pumps
 * messages, so the host's presence is checked again afterwards.
 */
#include "pelisk2012/frame/USForm.h"

#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/frame/title_bar.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace pelisk {

using namespace title_bar;

namespace {

// In pixels. The skin drawing, the docked picture, the resize rule and the Height property share
// this value, so they change together.
constexpr int title_height = 28;
constexpr int tpp = vb::twips_per_pixel;

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// One skin picture, drawn whole or a part of it stretched, from the library's resources.
bool draw_skin(win::HDC dc, int id, int x, int y, int w, int h, int sx = 0, int sy = 0, int sw = -1, int sh = -1) {
    // A picture that cannot be loaded gives false before anything is created, and PaintTitleBar
    // uses that result to stop drawing.
    win::HBITMAP bmp = resources::load_bitmap(id);
    if (!bmp) return false;
    int bw = 0, bh = 0;
    resources::bitmap_size(id, bw, bh);
    // A negative source width or height stands for the whole picture, so callers that draw it
    // complete can leave the source arguments out.
    if (sw < 0) sw = bw;
    if (sh < 0) sh = bh;
    win::HDC mem = win::CreateCompatibleDC(dc);
    win::HGDIOBJ old = win::SelectObject(mem, bmp);
    // Equal sizes are copied pixel for pixel; otherwise the part is stretched. A source 1 pixel
    // wide and 28 high drawn at width 290 repeats that one column across the target.
    if (w == sw && h == sh) win::BitBlt(dc, x, y, w, h, mem, sx, sy, win::SRCCOPY);
    else win::StretchBlt(dc, x, y, w, h, mem, sx, sy, sw, sh, win::SRCCOPY);
    // The bitmap has to be out of the device context before it is deleted, because GDI does not
    // delete a bitmap that is still selected.
    win::SelectObject(mem, old);
    win::DeleteDC(mem);
    win::DeleteObject(bmp);
    return true;
}

// The class names that Theme() passes its number on to when ChangeThemeControls is on. The
// comparison is exact, so a themed control missing here keeps its own look.
constexpr const char* themed_classes[] = {"USButton", "USCalendar", "USComboBox", "USFlexGrid", "USGroupBox",
                                          "USListBox", "USMenu", "USPictureLCD", "USProgressBar", "USRibbon",
                                          "USStatusBar", "USTab", "USTextBox", "USTextBoxEx", "USToolBar",
                                          "USTreeView"};

}  // namespace

USForm::USForm() { properties().reset(*this); }
USForm::~USForm() = default;

void USForm::register_class() {
    vb::register_control("USForm", [] { return com::Ref<vb::Control>(com::make_ref<USForm>()); });
}

// Gives the parent form only while it is loaded. A failed lookup also sets container_lost_, which
// stops painting and message handling until DrawForm clears it, so code that merely wants to ask
// about the parent calls Parent() instead.
vb::Form* USForm::host() {
    vb::Form* f = alive() ? Parent() : nullptr;
    if (!f || !f->loaded()) {
        container_lost_ = true;
        return nullptr;
    }
    return f;
}

// 0 is left, 1 is right and 2 is bottom. CreateBorderPictures fills its slots in the same order,
// and FormWindowProc derives the sizing direction from this number.
vb::PictureBox* USForm::border(int which) const {
    switch (which) {
    case 0: return pic_l_.get();
    case 1: return pic_r_.get();
    case 2: return pic_b_.get();
    default: return nullptr;
    }
}

// Client width in pixels, or 0 while the title bar has no window. The skin, the hit test and the
// window region all measure from it.
int USForm::title_width() const {
    if (!title_ || !title_->hWnd()) return 0;
    win::RECT r{};
    win::GetClientRect(title_->hWnd(), &r);
    return r.right;
}

// ---- life cycle ---------------------------------------------------------------------------

void USForm::UserControl_Initialize() {
    // The defaults go into the fields before Theme() runs, since Theme() overwrites some of them
    // with its preset colours. The title bar comes last and is painted with the result.
    ScaleMode(vb::ScaleMode::Pixels);
    CanGetFocus(false);
    properties().reset(*this);
    host_active_ = true;
    // The close timer: its one tick unloads the host (DeactivateForm).
    step([&] {
        auto& t = static_cast<vb::TimerControl&>(controls().Add("VB.Timer", "TFim"));
        tfim_ = com::ref_of(&t);
        tfim_->Interval(10);
        // The timer starts switched off. DeactivateForm switches it on, and its tick switches it
        // off again.
        tfim_->Enabled(false);
        // The handler captures this, so its connection is kept in title_events_, which
        // UserControl_Terminate clears before it lets go of the timer and the title bar.
        title_events_.emplace_back(tfim_->TimerEvent.connect([this] { tfim_timer(); }));
    });
    Theme(ENUM_THEME::Windows_8);
    CreateTitleBar();
}

void USForm::UserControl_InitProperties() {
    // Placement in the designer: the host gets a frameless look that the frame draws over.
    vb::Form* f = Parent();
    if (f) {
        step([&] {
            f->BorderStyle(0);
            // An MDI child lives inside its parent window and is given no task-bar entry of its
            // own.
            if (!f->MDIChild()) f->ShowInTaskBar(true);
        });
        step([&] { f->BackColor(0xF9F9F9); });
        step([&] {
            ZOrder(0);
            Align(1);
        });
    }
    // These three keys take their starting values from outside the frame: icon and caption from
    // the host, the font from the container. The other properties keep the defaults already set by
    // reset.
    properties().init_keys(*this, {"Icon", "Caption", "Font"}, com::each_step);
}

// One table, built on first use and shared by all frames, describes each property: its field,
// dispatch id, default, setter and place in the stored form. It therefore holds no state of a
// single frame; the lambdas get the frame as their argument.
const com::PropertyTable<USForm>& USForm::properties() {
    static const com::PropertyTable<USForm> table = [] {
        using P = USForm;
        namespace after = com::after;
        // For properties whose value shows in the title bar: a change is reported through
        // PropertyChanged and the title bar is painted again. Members without this flag and
        // without a setter of their own, such as AllowMove, need no repaint.
        constexpr std::uint32_t painted = after::changed | after::repaint;
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& r) { p.PropertyChanged(r.key); })
            .on(after::repaint, [](P& p, const auto&) { p.repaint_title(); });
        auto host_caption = [](const P& p) {
            // Without a parent the default caption is the empty string.
            vb::Form* f = p.Parent();
            return vb::Variant(f ? f->Caption() : std::string());
        };
        auto ambient_font = [](const P& p) { return p.Ambient().Font; };
        // In the interface's order: group 1 lies between DrawForm and FullScreen, group 2 after it.
        t.member(&P::theme_, "Theme", 0x6803001B, 2).let_by(&P::Theme).in_group(1);
        t.member(&P::fade_in_, "FadeIn", 0x6803001A, false).in_group(1);
        t.member(&P::fade_out_, "FadeOut", 0x68030019, false).in_group(1);
        t.member(&P::gradient1_, "GradientColor1", 0x68030018, 0xFCEDE1u).in_group(1);
        t.member(&P::gradient2_, "GradientColor2", 0x68030017, 0xFFFFFFu).in_group(1);
        t.published("hWnd", 0x68030016, [](const P& p) { return vb::Variant(static_cast<std::int32_t>(p.hWnd().id)); })
            .not_stored()
            .in_group(1);
        // A stored form without the key, and a new frame, take the host's caption; the let
        // gives it to the host too and marks nothing changed.
        t.member(&P::caption_, "Caption", 0, std::string()).default_from(host_caption).let_by(&P::Caption).in_group(1);
        t.member(&P::caption_delimiter_, "CaptionDelimiter", 0x68030015, std::string("-"), painted).in_group(1);
        t.member(&P::enable_close_, "EnableCloseButton", 0x68030014, true, painted).in_group(1);
        t.member(&P::enable_max_, "EnableMaximizeButton", 0x68030013, true, painted).in_group(1);
        t.member(&P::enable_min_, "EnableMinimizeButton", 0x68030012, true, painted).in_group(1);
        // The title bar keeps the font; it is stored against the container's, and the set
        // gives it to the host too.
        t.accessor<com::Ref<com::Font>>(
             "Font", 0x68030011, [](const P& p) { return p.Font(); },
             [](P& p, com::Ref<com::Font> f) {
                 // The font lives in the title picture and not in a field, so without a title bar
                 // there is nothing to set here.
                 if (p.title_) p.title_->Font(std::move(f));
             },
             0)
            .default_from([ambient_font](const P& p) { return vb::Variant(ambient_font(p)); })
            .read_by([ambient_font](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant&) {
                const com::Ref<com::Font> a = ambient_font(p);
                // The fallback goes from the stored font to the container's font and then to the
                // library's default font, so the title bar is not handed a null font merely
                // because the container has none.
                com::Ref<com::Font> f = bag.read_font(key, a ? a : com::Font::default_font());
                if (p.title_) p.title_->Font(std::move(f));
            })
            .let_by(&P::Font)
            .in_group(1);
        t.member(&P::fore_color_, "ForeColor", 0x68030010, 0xFFFFFFu, painted).in_group(1);
        t.member(&P::fore_delimiter_, "ForeColorDelimiter", 0x6803000F, 0xE0E0E0u, painted).in_group(1);
        // A new frame takes the host's icon where it has one.
        t.member(&P::icon_, "Icon", 0x6803000E, vb::Variant::nothing())
            .starts_from([](const P& p) {
                vb::Form* f = p.Parent();
                com::Ref<com::Picture> i = f ? f->Icon() : nullptr;
                // A missing or empty host icon leaves the frame's current icon as the starting
                // value.
                return com::PropertyValue<com::Ref<com::Picture>>::to(i && !i->empty() ? i : p.icon_);
            })
            .let_by(&P::Icon)
            .in_group(1);
        t.member(&P::allow_move_, "AllowMove", 0x6803000D, true).in_group(1);
        t.member(&P::allow_resize_, "AllowResize", 0x6803000C, false).in_group(1);
        t.member(&P::control_box_, "ShowControlBox", 0x6803000B, true, painted).in_group(1);
        t.member(&P::show_close_, "ShowClose", 0x6803000A, true, painted).in_group(1);
        t.member(&P::show_max_, "ShowMaximize", 0x68030009, true, painted).in_group(1);
        t.member(&P::show_min_, "ShowMinimize", 0x68030008, true, painted).in_group(1);
        t.member(&P::tt_close_, "ToolTipClose", 0x68030007, std::string("Fechar")).in_group(1);
        t.member(&P::tt_max_, "ToolTipMaximize", 0x68030006, std::string("Maximizar")).in_group(1);
        t.member(&P::tt_min_, "ToolTipMinimize", 0x68030005, std::string("Minimizar")).in_group(1);
        // A stored form without the key redraws the host; a new frame (no menu bar here) does not.
        t.member(&P::auto_redraw_, "AutoRedraw", 0x68030004, true).starts_as(false).in_group(1);
        // Kept as -1 or 0, shown as a Boolean.
        t.member(&P::change_theme_controls_, "ChangeThemeControls", 0x68030003, 0)
            .shown_by([](const P& p) { return vb::Variant(p.ChangeThemeControls()); })
            .let_with([](P& p, const vb::Variant& v) { p.ChangeThemeControls(v.to_bool()); })
            .in_group(1);
        t.member(&P::use_gradient_, "UseGradient", 0x68030002, false).in_group(1);
        t.published("Height", 0x68030001, [](const P& p) { return vb::Variant(p.Height()); }).not_stored().in_group(2);
        t.published("Width", 0x68030000, [](const P& p) { return vb::Variant(p.Width()); }).not_stored().in_group(2);
        // Theme stands before the colours because its setter writes preset values into ForeColor,
        // ForeColorDelimiter and both gradient colours. A stored colour handled ahead of it could
        // be replaced by the preset. Keep that order when adding a key.
        t.read_order({"Font", "Theme", "ChangeThemeControls", "FadeIn", "FadeOut", "GradientColor1", "GradientColor2",
                      "UseGradient", "ForeColor", "ForeColorDelimiter", "ShowMinimize", "ShowMaximize", "ShowClose",
                      "ToolTipMaximize", "ToolTipMinimize", "ToolTipClose", "EnableMaximizeButton",
                      "EnableMinimizeButton", "EnableCloseButton", "ShowControlBox", "AllowMove", "AllowResize",
                      "Caption", "CaptionDelimiter", "AutoRedraw", "Icon"})
            .write_order({"Theme", "ChangeThemeControls", "FadeIn", "FadeOut", "GradientColor1", "GradientColor2",
                          "AutoRedraw", "UseGradient", "ForeColor", "ForeColorDelimiter", "ShowMaximize",
                          "ShowMinimize", "ShowClose", "ToolTipMaximize", "ToolTipMinimize", "ToolTipClose",
                          "EnableMaximizeButton", "EnableMinimizeButton", "EnableCloseButton", "ShowControlBox",
                          "Font", "AllowMove", "AllowResize", "Caption", "CaptionDelimiter", "Icon"});
        return t;
    }();
    return table;
}

void USForm::UserControl_ReadProperties(com::PropertyBag& bag) {
    // The mode is taken before the properties are read, because setters such as Theme() behave
    // differently in run mode.
    run_mode_ = Ambient().UserMode;
    // The borders are not made here: the host's first WM_PAINT finds this flag false and creates
    // them.
    borders_created_ = false;
    properties().read(*this, bag, [](const std::string&) {}, com::each_step);
    host_active_ = true;
    vb::Form* f = Parent();
    if (run_mode_ && f) {
        step([&] {
            // The handle is kept because FadeOutWindow needs it at a time when the parent can no
            // longer be asked. Theme() also tests it before it colours the host.
            host_hwnd_ = f->hWnd();
            if (f->ShowInTaskBar()) {
                auto ex = static_cast<win::DWORD>(win::GetWindowLong(host_hwnd_, win::GWL_EXSTYLE));
                // WS_EX_APPWINDOW puts a top-level window on the task bar even when its other
                // styles would leave it out, as can happen with a form that has no border.
                win::SetWindowLong(host_hwnd_, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(ex | win::WS_EX_APPWINDOW));
            }
        });
        // Subclassing waits for run mode and comes after the properties are read, so the first
        // message handled already meets the stored settings.
        SubclassParent();
    }
    repaint_title();
}

void USForm::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, [](const std::string&) {}, com::each_step);
}

void USForm::UserControl_Resize() {
    // The frame stays 28 pixels high.
    win::RECT b = bounds();
    // The test also ends the recursion: if set_bounds brings another resize, the height is 28 by
    // then and nothing more is set. A frame dropped 40 pixels high at top 0 gets bottom 28.
    if (b.bottom - b.top != title_height) {
        b.bottom = b.top + title_height;
        set_bounds(b);
    }
    // At design time the host is not subclassed, so the resize itself has to repaint. In run mode
    // the host's WM_SIZE does this through RefreshFrame.
    if (!run_mode_) repaint_title();
}

void USForm::UserControl_Terminate() {
    if (sub_) {
        // After the host went away its window is gone too; ending every subclass (the host's
        // included) keeps messages that arrive later from reaching a released frame.
        step([&] { sub_->sc_Terminate(); });
    }
    sub_ = nullptr;
    title_tip_ = nullptr;
    taskbar_ = nullptr;
    // The fade needs the host's window, so it is left out when the host is known to be lost or
    // when the frame was never put up.
    if (borders_created_ && !container_lost_) FadeOutWindow();
    // The handlers capture this; they are disconnected before the pictures and the timer are
    // released.
    title_events_.clear();
    pic_l_ = pic_r_ = pic_b_ = nullptr;
    title_ = nullptr;
    tfim_ = nullptr;
    pic_gradient_ = nullptr;
}

// ---- the frame pictures -------------------------------------------------------------------

void USForm::PrepareFramePicture(vb::PictureBox& pic, bool visible, bool dock_top) {
    // Each setting is a step of its own, so one that fails does not keep the picture from getting
    // the rest.
    step([&] { pic.ScaleMode(vb::ScaleMode::Pixels); });
    step([&] { pic.BorderStyle(0); });
    // With AutoRedraw the picture keeps what is drawn on it. The paint methods rely on this: they
    // draw once and then only invalidate the window.
    step([&] { pic.AutoRedraw(true); });
    step([&] { pic.BackColor(0xFFFFFF); });
    step([&] { pic.Visible(visible); });
    step([&] {
        if (dock_top) {
            win::RECT r{0, 0, 0, title_height};
            // Width 0 is enough because docking at the top stretches the picture across the frame.
            // The height has to be set, as docking keeps it.
            pic.set_bounds(r);
            pic.Align(1);
        } else {
            win::RECT r = pic.bounds();
            // A border starts as a single pixel where it stands; PaintFrameBorders gives it its
            // real place once the host's size is known.
            pic.set_bounds({r.left, r.top, r.left + 1, r.top + 1});
        }
    });
    step([&] { pic.ZOrder(0); });
}

void USForm::CreateTitleBar() {
    if (title_created_) return;
    // Set before the work starts, so a creation that fails is not tried again by a later call.
    title_created_ = true;
    step([&] {
        auto& t = static_cast<vb::PictureBox&>(controls().Add("VB.PictureBox", "QJPicT"));
        title_ = com::ref_of(&t);
        // The title picture covers the control, so the user's clicks land on it. Its events are
        // raised again as the frame's own, and the mouse arguments go through by reference, which
        // lets a handler's change travel back.
        title_events_.emplace_back(t.Click.connect([this] { Click.raise(); }));
        title_events_.emplace_back(t.DblClick.connect([this] { DblClick.raise(); }));
        title_events_.emplace_back(t.MouseDown.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseDown.raise(b, s, x, y); }));
        title_events_.emplace_back(t.MouseMove.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseMove.raise(b, s, x, y); }));
        title_events_.emplace_back(t.MouseUp.connect(
            [this](std::int16_t& b, std::int16_t& s, float& x, float& y) { MouseUp.raise(b, s, x, y); }));
        t.Font(vb::UserControl::Font());
        PrepareFramePicture(t, true, true);
    });
    repaint_title();
}

void USForm::CreateBorderPictures() {
    vb::Form* f = host();
    if (!f) return;
    // The host loses its system border before the pictures are made, so they are placed in a
    // client area that already fills the whole window.
    SetParentWindowStyle(*f, false);
    const char* names[] = {"QJPicL", "QJPicR", "QJPicB"};
    com::Ref<vb::PictureBox>* slots[] = {&pic_l_, &pic_r_, &pic_b_};
    for (int i = 0; i < 3; ++i) {
        step([&] {
            // The borders belong to the host's control collection, not to the frame, and can
            // outlast release_frame. An existing one is taken over by its name, since adding a
            // second control under the same name would clash.
            vb::Control* existing = f->controls().find(names[i]);
            auto& p = existing ? static_cast<vb::PictureBox&>(*existing)
                               : static_cast<vb::PictureBox&>(f->controls().Add("VB.PictureBox", names[i]));
            *slots[i] = com::ref_of(&p);
            PrepareFramePicture(p, true, false);
            // The borders only draw and size the window: Tab and the arrow keys of the
            // buttons must never stop on them.
            p.TabStop(false);
        });
    }
    step([&] {
        // The new borders were just raised to the front, so the frame is raised once more and
        // docked at the top again.
        ZOrder(0);
        Align(1);
    });
    // This has to come last: it subclasses the border windows, which exist only now.
    SubclassTitleBar();
}

void USForm::SetParentWindowStyle(vb::Form& f, bool force) {
    // The host's scale is switched to twips for the size change below and put back at the end. An
    // early return in the step leaves just the lambda, so the scale is restored in that case too.
    SetParentScaleTwips(true);
    step([&] {
        if (!force && f.BorderStyle() == 0) return;  // no menus on this platform: nothing to strip
        auto style = static_cast<win::DWORD>(win::GetWindowLong(f.hWnd(), win::GWL_STYLE));
        // Clears the sizing border, the dialog frame, the caption and the two caption boxes and
        // leaves the other style bits alone, so that the skinned frame is the only one visible.
        style &= ~(win::WS_THICKFRAME | win::WS_DLGFRAME | win::WS_BORDER | win::WS_CAPTION | win::WS_MINIMIZEBOX |
                   win::WS_MAXIMIZEBOX);
        win::SetWindowLong(f.hWnd(), win::GWL_STYLE, static_cast<win::LONG_PTR>(style));
        // With AutoRedraw on, a host in its normal state shrinks by 80 twips in width and by the
        // title height. At 15 twips a pixel that height is 28 * 15 = 420 twips. A maximized or
        // minimized host keeps its size.
        if (!force && auto_redraw_ && f.WindowState() == 0) {
            f.Width(f.Width() - 80);
            f.Height(f.Height() - static_cast<float>(title_height * tpp));
        }
    });
    SetParentScaleTwips(false);
}

void USForm::SetWindowRegion() {
    // Theme 2 has square corners and needs no region. At design time the host belongs to the
    // designer and is not shaped.
    if (theme_ == 2 || !run_mode_) return;
    vb::Form* f = host();
    if (!f) return;
    int W = title_width();
    // The host's height is kept in twips: at 15 twips a pixel 6000 becomes 400.
    int H = round_even(static_cast<double>(host_height_) / tpp);
    win::HRGN rgn = win::CreateRectRgn(0, 0, W, H);
    // The region starts as the full rectangle, and each small rectangle from corner_cuts is taken
    // out of it, which leaves the rounded corners. CombineRgn copies the result, so each cut can
    // be deleted straight away.
    for (const auto& c : corner_cuts(W)) {
        win::HRGN cut = win::CreateRectRgn(c.left, c.top, c.right, c.bottom);
        win::CombineRgn(rgn, rgn, cut, win::RGN_DIFF);
        win::DeleteObject(cut);
    }
    // Handing the host a region repaints it, and its paint repaints the title bar: an
    // unchanged region is therefore not handed over again, or the two would chase each other.
    win::HRGN current = win::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist, hence the empty one above. It
    // returns 0 for a window without a region, so the first region counts as different and is set.
    bool same = win::GetWindowRgn(f->hWnd(), current) != 0 && win::EqualRgn(current, rgn);
    win::DeleteObject(current);
    if (same) {
        // This region was not handed over, so it still has to be deleted here.
        win::DeleteObject(rgn);
        return;
    }
    // The window owns the region from here on.
    win::SetWindowRgn(f->hWnd(), rgn, win::TRUE);
}

void USForm::RefreshFrame() {
    // Nothing is drawn while the host is minimized (1), lost or closing, or before its borders
    // exist. Callers can therefore ask for a refresh at any moment.
    if (GetParentWindowState() == 1 || container_lost_ || closing_ || !borders_created_) return;
    repaint_title();
    PaintFrameBorders();
}

void USForm::SubclassParent() {
    // An existing sub_ means the host is already subclassed, which makes repeated calls from
    // DrawForm harmless. release_frame sets it to null, after which the host can be subclassed
    // again.
    if (sub_) return;
    vb::Form* f = host();
    if (!f) return;
    step([&] {
        sub_ = com::make_ref<cSelfSub>();
        win::HWND h = f->hWnd();
        sub_->sc_Subclass(h, 0, 1, this, false);
        // The messages are delivered after the window's own procedure has run. FormWindowProc
        // counts on this: on WM_SIZE the form already reports its new size, and what it writes for
        // WM_GETMINMAXINFO is the last word.
        for (win::UINT m : {win::WM_LBUTTONDOWN, win::WM_RBUTTONDOWN, win::WM_LBUTTONUP, win::WM_RBUTTONUP,
                            win::WM_NCLBUTTONDOWN, win::WM_NCRBUTTONDOWN, win::WM_NCLBUTTONUP, win::WM_NCRBUTTONUP,
                            win::WM_SYSCOMMAND, win::WM_NCACTIVATE, win::WM_SIZE, win::WM_PAINT,
                            win::WM_GETMINMAXINFO})
            sub_->sc_AddMsg(h, static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
    });
}

void USForm::SubclassTitleBar() {
    // The subclass object is made by SubclassParent, so that has to run first.
    if (!sub_) return;
    // The tip that shows the title bar's tooltip text; it watches the title bar's mouse
    // from the first move on.
    step([&] {
        // The tip is made once; later calls keep it, and set_title_tip changes its text.
        if (title_tip_ || !title_ || !title_->hWnd()) return;
        title_tip_ = com::make_ref<CTooltip>();
        title_tip_->TipText(title_->ToolTipText);
        title_tip_->Create(title_->hWnd());
    });
    step([&] {
        if (!title_) return;
        win::HWND t = title_->hWnd();
        sub_->sc_Subclass(t, 0, 1, this, false);
        for (win::UINT m : {win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP, win::WM_LBUTTONDOWN, win::WM_MOUSEMOVE,
                            win::WM_MOUSELEAVE})
            sub_->sc_AddMsg(t, static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
    });
    // The borders need fewer messages than the title bar: moves for the pointer and presses for
    // sizing. A border that could not be created is passed over.
    for (auto* p : {&pic_l_, &pic_r_, &pic_b_}) {
        if (!*p) continue;
        step([&] {
            win::HWND h = (*p)->hWnd();
            sub_->sc_Subclass(h, 0, 1, this, false);
            for (win::UINT m : {win::WM_LBUTTONUP, win::WM_LBUTTONDOWN, win::WM_MOUSEMOVE})
                sub_->sc_AddMsg(h, static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
        });
    }
}

// ---- painting -----------------------------------------------------------------------------

std::int16_t USForm::CaptionStripId(std::int32_t pressed) {
    // Chooses the picture of the button strip for the present state. The pressed argument is the
    // wParam of a mouse message, which carries the mouse buttons held down, and window state 2 is
    // maximized.
    return caption_strip_id(theme_, run_mode_, host_active_, GetParentWindowState() == 2, button_under_mouse_,
                            pressed);
}

void USForm::PaintTitleBar(std::int16_t& strip) {
    // At design time the title bar is painted without a host check. In run mode the conditions are
    // those of RefreshFrame, repeated here because the mouse handlers call this method directly.
    if (run_mode_ && (GetParentWindowState() == 1 || container_lost_ || closing_ || !borders_created_)) return;
    // Active and inactive pictures have neighbouring ids, so A is added to the id: an active title
    // bar uses B + 11, an inactive one B + 10.
    const int A = host_active_ ? 1 : 0;
    const int B = ThemeResourceBase(theme_);
    // The drawing sits in a lambda that is called at once, so a missing picture ends the drawing
    // alone; the invalidation and the window region below still follow.
    [&] {
        if (!title_) return;
        win::HDC dc = title_->hDC();
        if (!dc) return;
        const int W = title_width();
        const int S = strip_width(theme_);
        title_->Cls();
        if (!draw_skin(dc, B + 10 + A, 0, 0, 10, title_height)) return;
        // The first 10 pixels are drawn as they are, and the column at x = 9 is stretched over the
        // rest. With W = 300 that column fills the remaining 290 pixels.
        if (!draw_skin(dc, B + 10 + A, 10, 0, W - 10, title_height, 9, 0, 1, title_height)) return;
        // A caller that passes 0 asks for the strip with no button lit, and the id chosen is
        // written back through the reference.
        if (strip == 0) strip = plain_strip_id(theme_, run_mode_, host_active_, GetParentWindowState() == 2);
        last_strip_ = strip;
        if (!draw_skin(dc, strip, W - S, 0, S, title_height)) return;
        Buttons b{control_box_, show_min_, show_max_, show_close_, enable_min_, enable_max_, enable_close_};
        // The strip picture holds all the buttons. A hidden one is painted over with the same
        // background column, which is why this has to follow the strip.
        for (const Run& r : hidden_button_runs(theme_, W, b))
            draw_skin(dc, B + 10 + A, r.x, 0, r.width, title_height, 9, 0, 1, title_height);
        // The 16 pixel icon at y = 6 leaves 6 pixels above and below in the 28 pixel bar.
        if (icon_ && !icon_->empty()) step([&] { icon_->draw(dc, 8, 6, 16, 16); });
        step([&] { DrawCaptionText(); });
    }();
    // The surface keeps the picture; the next pump shows it.
    if (title_ && title_->hWnd()) win::InvalidateRect(title_->hWnd(), nullptr, win::FALSE);
    // The region depends on the width of the title bar, so it is checked after each painting; when
    // nothing has changed it is not set again.
    SetWindowRegion();
}

void USForm::DrawCaptionText() {
    if (!title_) return;
    win::HDC dc = title_->hDC();
    const int W = title_width();
    // With an icon the text starts at 28, which is 4 pixels after the icon's right edge at 8 + 16
    // = 24; without one it starts at 7. On the right it stops at the button strip, or 7 pixels
    // before the edge when there is no control box.
    win::RECT r{icon_ && !icon_->empty() ? 28 : 7, 7, control_box_ ? W - strip_width(theme_) : W - 7, 28};
    std::uint32_t grey = theme_ == 2 ? 0x3B3B3B : 0x808080;
    // An inactive host gets one grey for both parts of the caption, and the chosen colours come
    // back with activation.
    std::uint32_t text = host_active_ ? fore_color_ : grey;
    std::uint32_t delim = host_active_ ? fore_delimiter_ : grey;
    win::SetBkMode(dc, win::TRANSPARENT);
    win::HGDIOBJ old{};
    com::Ref<com::Font> font = Font();
    // The previous font is remembered and selected again at the end, since the device context
    // belongs to the picture and lives longer than this call's reference to the font.
    if (font) old = win::SelectObject(dc, font->handle());
    // The values go to the device context as they are: a system colour is not translated.
    win::SetTextColor(dc, static_cast<win::COLORREF>(text));
    // The last delimiter counts, and it belongs to the second part. "A - B - C" with "-" is found
    // at index 6 and splits into "A - B " and "- C". An empty delimiter leaves the caption in one
    // piece.
    std::size_t p = caption_delimiter_.empty() ? std::string::npos : caption_.rfind(caption_delimiter_);
    if (p == std::string::npos) {
        DrawTextAuto(dc, caption_, -1, r, 0);
    } else {
        std::string first = caption_.substr(0, p);
        DrawTextAuto(dc, first, -1, r, 0);
        win::RECT m{0, 0, 0, 0};
        // DT_CALCRECT measures without drawing. The width of the first part moves the left edge,
        // so the second part follows on directly. When the caption begins with the delimiter the
        // first part is empty, and the edge stays where it was.
        if (!first.empty()) DrawTextAuto(dc, first, -1, m, win::DT_CALCRECT | win::DT_SINGLELINE);
        r.left += m.right - m.left;
        win::SetTextColor(dc, static_cast<win::COLORREF>(delim));
        DrawTextAuto(dc, caption_.substr(p), -1, r, 0);
    }
    if (old) win::SelectObject(dc, old);
}

void USForm::HitTestCaptionButtons(int x, int y) {
    // Both results are cleared first, so each early return below leaves no button marked and the
    // normal pointer.
    button_under_mouse_ = 0;
    set_title_pointer(vb::vbDefault);
    if (!control_box_) return;
    Buttons b{control_box_, show_min_, show_max_, show_close_, enable_min_, enable_max_, enable_close_};
    Hit h = hit_test(theme_, title_width(), b, x, y);
    if (!title_) return;
    if (!h.in_strip) {
        if (theme_ >= 0 && theme_ <= 2) set_title_tip("");
        return;
    }
    // 1 is minimize, 2 is maximize or restore and 3 is close. Inside the strip but on no button it
    // takes the default branch, which clears the tip.
    button_under_mouse_ = h.button;
    switch (h.button) {
    case 1: set_title_tip(tt_min_); break;
    case 2: set_title_tip(tt_max_); break;
    case 3: set_title_tip(tt_close_); break;
    default: set_title_tip(""); break;
    }
}

void USForm::set_title_tip(const std::string& text) {
    if (!title_) return;
    title_->ToolTipText = text;
    // The platform shows a picture's tooltip text when the pointer rests over it; the tip
    // follows every change, and an empty text shows none.
    if (title_tip_ && title_tip_->TipText() != text) title_tip_->TipText(text);
}

void USForm::PaintFrameBorders() {
    if (!run_mode_) return;
    // A size of 0 means that no WM_SIZE or WM_PAINT has stored the host's measurements yet, so
    // there is nothing to place the borders by.
    if (GetParentWindowState() == 1 || container_lost_ || closing_ || !borders_created_ || host_width_ == 0 ||
        host_height_ == 0)
        return;
    const int A = host_active_ ? 1 : 0;
    const int B = ThemeResourceBase(theme_);
    // Border thickness in pixels.
    const int T = theme_ == 2 ? 5 : 3;
    if (theme_ < 0 || theme_ > 2) return;
    if (!pic_l_ || !pic_r_ || !pic_b_) return;
    // The stored sizes are in twips, while the pictures are placed in pixels.
    const int host_w = round_even(host_width_ / tpp), host_h = round_even(host_height_ / tpp);
    step([&] {
        // Positions in the host's pixels; the host's client area is its whole window.
        pic_l_->Cls();
        // The old drawing is cleared and the picture is sized before it is drawn on, so the skin
        // fills its new area. The left border runs the host's full height, from x = 0 to T.
        pic_l_->set_bounds({0, 0, T, host_h});
        draw_skin(pic_l_->hDC(), B + 20 + A, 0, 0, T, host_h);
        win::InvalidateRect(pic_l_->hWnd(), nullptr, win::FALSE);
        pic_r_->Cls();
        // For a host 400 pixels wide and T = 3 this border covers x from 397 to 400.
        pic_r_->set_bounds({host_w - T, 0, host_w, host_h});
        draw_skin(pic_r_->hDC(), B + 40 + A, 0, 0, T, host_h);
        win::InvalidateRect(pic_r_->hWnd(), nullptr, win::FALSE);
        pic_b_->Cls();
        // The bottom border is set in by one pixel at each side: 1 to 399 for a host 400 wide.
        pic_b_->set_bounds({1, host_h - T, host_w - 1, host_h});
        draw_skin(pic_b_->hDC(), B + 30 + A, 0, 0, host_w, T);
        win::InvalidateRect(pic_b_->hWnd(), nullptr, win::FALSE);
    });
}

void USForm::ReadWorkArea() {
    step([&] {
        win::RECT r{};
        // When the call fails, the last known work area stays in use.
        if (win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &r, 0)) work_area_ = r;
    });
}

void USForm::SplitMousePosition(win::LPARAM lParam, std::int32_t& x, std::int32_t& y) {
    // The position of this message, also after the pump has run the messages behind it.
    std::int32_t mx = 0, my = 0;
    // The result goes into locals first. Callers pass mouse_x_ and mouse_y_, which a mouse message
    // handled inside DoEvents overwrites; assigning after the pump puts this message's position
    // back. As the pump can also unload the host, callers check still_here() next.
    split_mouse_position(static_cast<std::int32_t>(lParam), mx, my);
    step([] { vb::DoEvents(); });
    x = mx;
    y = my;
}

void USForm::ResetCaptionHover(bool reset) {
    if (!run_mode_ || closing_ || !control_box_) return;
    step([&] {
        // Forgetting the lit button makes the comparison below differ whenever a button was under
        // the mouse. Leaving the close button, for instance, compares 0 with 3 and paints the
        // plain strip, while leaving from an empty spot compares 0 with 0 and paints nothing.
        if (reset) last_hovered_ = 0;
        set_title_tip("");
        if (last_hovered_ != button_under_mouse_) {
            std::int16_t s = 0;
            PaintTitleBar(s);
        }
    });
}

std::int16_t USForm::GetParentWindowState() {
    if (!run_mode_) return 0;
    // The parent is asked directly and not through host(), so that a mere query does not mark the
    // container as lost. Without a loaded host, and at design time, the answer is 0, the normal
    // state.
    vb::Form* f = alive() ? Parent() : nullptr;
    if (!f || !f->loaded()) return 0;
    std::int16_t s = 0;
    step([&] { s = f->WindowState(); });
    return s;
}

bool USForm::SetParentScaleTwips(bool enable) {
    // Calls come in pairs, true and then false. There is one saved_scale_, so a second true before
    // the false would save twips over the host's real scale. Returns false when there is no host
    // or the change failed.
    vb::Form* f = host();
    if (!f) return false;
    return step([&] {
        if (enable) {
            saved_scale_ = static_cast<std::int16_t>(f->ScaleMode());
            f->ScaleMode(vb::ScaleMode::Twips);
        } else {
            f->ScaleMode(static_cast<vb::ScaleMode>(saved_scale_));
        }
    });
}

void USForm::set_title_pointer(std::int16_t pointer) {
    if (title_) title_->MousePointer(pointer);
}

// ---- the window procedure -----------------------------------------------------------------

void USForm::zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                      win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) {
    (void)bBefore, (void)bHandled, (void)lReturn, (void)lParamUser;
    if (!alive()) return;
    // Handling a message can unload the host and with it release this frame. The reference keeps
    // the object until the handler has returned.
    com::Ref<vb::Control> keep(this);
    // An error raised while handling ends here and does not travel on through the window
    // procedure.
    step([&] { FormWindowProc(lng_hWnd, uMsg, wParam, lParam); });
}

void USForm::FormWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    // DeactivateForm sets closing_ and clears run_mode_, so messages that come in before the
    // timer's tick are ignored.
    if (container_lost_ || closing_ || !run_mode_) return;
    vb::Form* f = host();
    if (!f) return;
    // To be asked after everything that pumps or sends messages, since the host may be unloaded in
    // there. Once it says false, f must not be used again and the handler has to return.
    auto still_here = [&] { return alive() && !container_lost_ && !closing_ && run_mode_ && host(); };
    if (hwnd == f->hWnd()) {
        switch (msg) {
        case win::WM_GETMINMAXINFO: {
            ReadWorkArea();
            auto* mmi = reinterpret_cast<win::MINMAXINFO*>(lParam);
            // The work area's own rectangle: a panel on the left or at the top keeps its
            // place and the form does not run off the other side.
            if (mmi) {
                // ptMaxSize is a width and height, not a corner. A work area from x = 60 to 1920
                // and y = 0 to 1080 gives a size of 1860 by 1080 at the position 60, 0.
                mmi->ptMaxSize = win::POINT{work_area_.right - work_area_.left, work_area_.bottom - work_area_.top};
                mmi->ptMaxPosition = win::POINT{work_area_.left, work_area_.top};
            }
            break;
        }
        case win::WM_SIZE: {
            // Stored for the painting methods, which work from these twip values and not from the
            // form.
            host_height_ = f->Height();
            host_width_ = f->Width();
            if (!f->MDIChild() && f->WindowState() != 1) {
                SetParentScaleTwips(true);
                step([&] {
                    // The smallest size is 4000 by 490 twips. Widening the host changes its size
                    // again, so another WM_SIZE can be handled from within this line; that is why
                    // the host is checked afterwards.
                    if (host_width_ < 4000) f->Width(4000);
                    if (host_height_ < 490) f->Height(490);
                });
                SetParentScaleTwips(false);
                if (!still_here()) return;
            }
            if (f->WindowState() != 1) {
                // Until the first paint has created the borders the window counts as newly shown,
                // and this is where it fades in. Later size changes go straight to the refresh.
                if (!borders_created_) FadeInWindow();
                if (!still_here()) return;
                RefreshGradient();
                if (!still_here()) return;
                RefreshFrame();
            }
            break;
        }
        case win::WM_PAINT:
            host_height_ = f->Height();
            host_width_ = f->Width();
            if (!borders_created_) {
                CreateBorderPictures();
                // Set after the creation, so that refreshes set off while the pictures are being
                // made are turned away by RefreshFrame.
                borders_created_ = true;
            }
            RefreshFrame();
            break;
        case win::WM_NCACTIVATE: {
            host_active_ = wParam != 0;
            RefreshFrame();
            // The event takes its argument by reference. The copy keeps a handler that changes it
            // from altering host_active_.
            bool value = host_active_;
            FormActivated.raise(value);
            break;
        }
        case win::WM_SYSCOMMAND:
            // The host has carried the close out already (its WM_CLOSE ran its QueryUnload):
            // closed, it took the frame with it; still here, it kept itself (a question about
            // unsaved input answered Cancelar), and closing it once more 10 ms later would ask
            // the user the same question again.
            if (wParam == win::SC_CLOSE && control_box_ && show_close_ && !f->loaded()) DeactivateForm();
            break;
        default: break;
        }
        return;
    }
    if (title_ && hwnd == title_->hWnd()) {
        const int W = title_width();
        switch (msg) {
        case win::WM_MOUSEMOVE: {
            // Without a control box there are no buttons to light, and the title bar gives no
            // sizing pointer either.
            if (!control_box_) return;
            SplitMousePosition(lParam, mouse_x_, mouse_y_);
            if (!still_here()) return;
            const int x = mouse_x_, y = mouse_y_;
            // The outer 3 pixels at each side belong to sizing, even at the height of the buttons.
            bool sizing = x < 3 || x > W - 3;
            bool hover = false;
            if (!sizing) {
                if (theme_ == 0 || theme_ == 1) {
                    // In themes 0 and 1 the rows 6 to 26 belong to the buttons and the rest to the
                    // rim. Theme 2 has its buttons at the very top, in rows 0 to 21.
                    if (y > 5 && y < 27) hover = true;
                    else {
                        if (y >= 3) ResetCaptionHover(true);
                        sizing = true;
                    }
                } else if (theme_ == 2) {
                    if (y < 22) hover = true;
                    else {
                        ResetCaptionHover(true);
                        sizing = true;
                    }
                }
            }
            if (hover) {
                HitTestCaptionButtons(x, y);
                // The strip is painted again only when the pointer reaches another button or
                // leaves one, which keeps plain moves from flickering.
                if (button_under_mouse_ != last_hovered_) {
                    std::int16_t s = CaptionStripId(static_cast<std::int32_t>(wParam));
                    PaintTitleBar(s);
                    last_hovered_ = button_under_mouse_;
                }
            } else if (sizing) {
                if (!allow_resize_) return;
                // A maximized host cannot be sized and keeps the normal pointer. Otherwise, with W
                // = 300 and y = 2, x = 4 gives the top left corner, x = 296 the top right corner
                // and x = 150 the top edge.
                if (GetParentWindowState() == 2) set_title_pointer(vb::vbDefault);
                else if (x < 8) set_title_pointer(vb::vbSizeNWSE);
                else if (x > round_even(W - 8)) set_title_pointer(vb::vbSizeNESW);
                else if (y < 6) set_title_pointer(vb::vbSizeNS);
                else set_title_pointer(vb::vbDefault);
            }
            // The system sends one WM_MOUSELEAVE for each request, so tracking is asked for again
            // as the mouse moves.
            TrackMouseLeave(title_->hWnd());
            break;
        }
        case win::WM_LBUTTONDOWN: {
            SplitMousePosition(lParam, mouse_x_, mouse_y_);
            if (!still_here()) return;
            const int x = mouse_x_, y = mouse_y_;
            bool press = false, rim = false;
            // The row alone decides here: the button rows count as a press, the others as the rim
            // that sizes the window.
            if (theme_ == 0 || theme_ == 1) (y > 5 && y < 27 ? press : rim) = true;
            else if (theme_ == 2) (y < 22 ? press : rim) = true;
            if (rim) {
                if (!allow_resize_) return;
                vb::DoEvents();
                if (!still_here()) return;
                // The press gave the title picture the mouse capture. It has to be released before
                // the host is told of a press on its own frame, or the system's sizing loop would
                // not get the mouse. SendMessage returns when the drag is over.
                win::ReleaseCapture();
                win::WPARAM hit = x < 8 ? win::HTTOPLEFT : x > round_even(W - 8) ? win::HTTOPRIGHT : win::HTTOP;
                win::SendMessage(f->hWnd(), win::WM_NCLBUTTONDOWN, hit, 0);
                if (!still_here()) return;
            } else if (press && control_box_) {
                HitTestCaptionButtons(x, y);
                std::int16_t s = CaptionStripId(static_cast<std::int32_t>(wParam));
                PaintTitleBar(s);
                last_hovered_ = button_under_mouse_;
            }
            // Moving needs the left button alone, with no Ctrl or Shift in wParam, a host that is
            // not maximized, and a press that hit no button. The host is then told that its
            // caption was pressed, and the system does the dragging.
            if (wParam == win::MK_LBUTTON && GetParentWindowState() < 2 && allow_move_ && last_hovered_ == 0) {
                vb::DoEvents();
                if (!still_here()) return;
                win::ReleaseCapture();
                win::SendMessage(f->hWnd(), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
                if (!still_here()) return;
            }
            vb::DoEvents();
            break;
        }
        case win::WM_LBUTTONUP: {
            SplitMousePosition(lParam, mouse_x_, mouse_y_);
            if (!still_here()) return;
            if (!(mouse_y_ > 5 && mouse_y_ < 27) || !control_box_) return;
            // A button acts on release, and the hit test is made again at that point. A press on
            // the close button that ends on an empty part of the bar therefore closes nothing.
            HitTestCaptionButtons(mouse_x_, mouse_y_);
            std::int16_t s = CaptionStripId(static_cast<std::int32_t>(wParam));
            PaintTitleBar(s);
            last_hovered_ = button_under_mouse_;
            vb::DoEvents();
            if (!still_here()) return;
            switch (button_under_mouse_) {
            case 1:
                if (control_box_ && show_min_) win::SendMessage(f->hWnd(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
                break;
            case 2:
                // The same button serves both ways: a normal window is maximized, any other state
                // is restored.
                if (f->WindowState() == 0) {
                    if (control_box_ && show_max_) win::SendMessage(f->hWnd(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
                } else {
                    win::SendMessage(f->hWnd(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
                }
                break;
            // Closing goes through the timer, so the frame is not unloaded from inside the
            // handling of its own mouse message.
            case 3: DeactivateForm(); break;
            default: break;
            }
            break;
        }
        case win::WM_LBUTTONDBLCLK:
            // A double click toggles between maximized and normal under the same settings that
            // govern the maximize button, and needs AllowResize as well.
            if (allow_resize_ && control_box_ && enable_max_ && show_max_) {
                vb::DoEvents();
                if (!still_here()) return;
                win::SendMessage(f->hWnd(), win::WM_SYSCOMMAND, f->WindowState() != 0 ? win::SC_RESTORE : win::SC_MAXIMIZE,
                                 0);
            }
            break;
        case win::WM_MOUSELEAVE: ResetCaptionHover(true); break;
        default: break;
        }
        return;
    }
    // The borders.
    if (!allow_resize_ || GetParentWindowState() != 0) return;
    vb::PictureBox* which = nullptr;
    int side = -1;
    for (int i = 0; i < 3; ++i)
        if (border(i) && border(i)->hWnd() == hwnd) {
            // The index found is the side number of border(): 0 left, 1 right, 2 bottom.
            which = border(i);
            side = i;
        }
    if (!which) return;
    if (msg == win::WM_MOUSEMOVE) {
        if (side < 2) {
            which->MousePointer(vb::vbSizeWE);
        } else {
            win::RECT rc{};
            win::GetClientRect(hwnd, &rc);
            // The low word of lParam is the x position within the border. The outer 3 pixels at
            // each end show a corner pointer, the stretch between them the vertical one.
            const int x = static_cast<int>(lParam & 0xFFFF), Wb = rc.right;
            which->MousePointer(x < 3 ? vb::vbSizeNESW : x > round_even(Wb - 3) ? vb::vbSizeNWSE : vb::vbSizeNS);
        }
    } else if (msg == win::WM_LBUTTONDOWN && wParam == win::MK_LBUTTON) {
        // As in the title bar, the capture is given up first and the system sizes the host from
        // the hit code; left is the starting value and the other two sides replace it.
        win::ReleaseCapture();
        win::WPARAM hit = win::HTLEFT;
        if (side == 1) hit = win::HTRIGHT;
        if (side == 2) {
            win::RECT rc{};
            win::GetClientRect(hwnd, &rc);
            const int x = static_cast<int>(lParam & 0xFFFF), Wb = rc.right;
            // On a bottom border 398 pixels wide, x = 5 sizes from the bottom left corner, x = 395
            // from the bottom right corner and x = 200 from the bottom edge.
            hit = x > round_even(Wb - 8) ? win::HTBOTTOMRIGHT : x < 8 ? win::HTBOTTOMLEFT : win::HTBOTTOM;
        }
        win::SendMessage(f->hWnd(), win::WM_NCLBUTTONDOWN, hit, 0);
    }
}

// ---- members ------------------------------------------------------------------------------

void USForm::Theme(ENUM_THEME v) {
    // The number is stored first, because the presets, the loop over the controls and the final
    // refresh all read theme_.
    properties().set(*this, theme_, static_cast<std::int32_t>(v));
    struct Preset {
        std::uint32_t back1, fore, delim, g1, g2, back2;
    };
    // Indexed by the theme number, so the rows have to stay in the order 0, 1, 2.
    static const Preset presets[] = {
        {0xFCEDE1, 0x3B3B3B, 0xB75F31, 0xFFFFFF, 0xFCEDE1, 0xFCEDE1},
        {0xFFFFFF, 0x3B3B3B, 0xB75F31, 0xFFFFFF, 0xEDE8E5, 0xEDE8E5},
        {0xF9F9F9, 0xFFFFFF, 0xE0E0E0, 0xFFFFFF, 0xF9F9F9, 0xF9F9F9},
    };
    vb::Form* f = alive() ? Parent() : nullptr;
    // A number outside the presets is kept in theme_ but changes no colours.
    if (theme_ >= 0 && theme_ <= 2) {
        const Preset& p = presets[theme_];
        if (host_hwnd_ && f) step([&] { f->BackColor(p.back1); });
        step([&] { ForeColor(p.fore); });
        step([&] { ForeColorDelimiter(p.delim); });
        step([&] { GradientColor1(p.g1); });
        step([&] { GradientColor2(p.g2); });
        // In run mode this second back colour is the one that stays. It differs from the first in
        // theme 1, where 0xFFFFFF is followed by 0xEDE8E5.
        if (run_mode_ && f) step([&] { f->BackColor(p.back2); });
    }
    if (change_theme_controls_ != 0 && f) {
        // The loop works on its own list of references, because DoEvents can add or remove
        // controls on the host while it runs.
        std::vector<com::Ref<vb::Control>> items = f->controls().items();
        for (auto& c : items) {
            std::string cls = c->class_name();
            bool themed = false;
            for (const char* n : themed_classes) themed = themed || cls == n;
            if (!themed) continue;
            step([] { vb::DoEvents(); });
            if (!alive()) return;
            // The property is set by name, and a control that refuses it ends its own step while
            // the loop goes on with the next.
            step([&] { com::let_property(*c, "Theme", static_cast<std::int32_t>(theme_)); });
        }
    }
    RefreshFrame();
}

void USForm::Caption(std::string v) {
    caption_ = std::move(v);
    // The host has no visible caption of its own, but its window text is what the task bar shows,
    // so it gets the same caption.
    if (vb::Form* f = alive() ? Parent() : nullptr) step([&] { f->Caption(caption_); });
    repaint_title();
}

// The title picture holds the font. Until it exists the control's own font stands in, which is
// also the one CreateTitleBar starts it with.
com::Ref<com::Font> USForm::Font() const { return title_ ? title_->Font() : vb::UserControl::Font(); }

void USForm::Font(com::Ref<com::Font> f) {
    step([&] {
        if (title_) title_->Font(f);
        if (vb::Form* host_form = alive() ? Parent() : nullptr) host_form->Font(f);
    });
    PropertyChanged("Font");
    repaint_title();
}

void USForm::Icon(com::Ref<com::Picture> p) {
    icon_ = std::move(p);
    step([&] {
        // An empty picture clears the icon in the title bar but is not passed on, so the host
        // keeps the icon it has.
        if (icon_ && !icon_->empty())
            if (vb::Form* f = alive() ? Parent() : nullptr) f->Icon(icon_);
    });
    PropertyChanged("Icon");
    repaint_title();
}

// In twips, and the same for every frame: at 15 twips a pixel, 28 * 15 = 420.
std::int32_t USForm::Height() const { return title_height * tpp; }

std::int32_t USForm::Width() const {
    win::RECT b = bounds();
    return (b.right - b.left) * tpp;
}

void USForm::DrawForm() {
    require_live("DrawForm");
    // Lifts the stop that host() sets when it finds no loaded form; otherwise RefreshFrame would
    // return at once.
    container_lost_ = false;
    host_active_ = true;
    step([&] {
        RefreshFrame();
        SubclassParent();
        // Follows SubclassParent because it needs the sub_ made there.
        SubclassTitleBar();
    });
    // SubclassParent may have set the mark again through host(). Clearing it once more lets the
    // next message or refresh decide anew.
    container_lost_ = false;
}

void USForm::CenterOnScreenEx() {
    require_live("CenterOnScreenEx");
    vb::Form* f = host();
    // A minimized or maximized host is left where it is.
    if (!f || f->WindowState() != 0) return;
    step([&] {
        win::RECT wa{};
        win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0);
        // Vertically the form is centred above the bottom of the work area, horizontally on the
        // full screen width. At 15 twips a pixel a bottom of 1040 is 15600, and a form 6000 high
        // gets top = 4800.
        float bottom = static_cast<float>(wa.bottom * tpp);
        float left = (vb::Screen().Width() - f->Width()) / 2;
        float top = (bottom - f->Height()) / 2;
        // The form moves in twips whatever its scale; its scale is switched around the move
        // all the same, and put back.
        vb::ScaleMode saved = f->ScaleMode();
        f->ScaleMode(vb::ScaleMode::Pixels);
        // A step within the step, so a failing move still reaches the line that puts the scale
        // back.
        step([&] { f->Move(left, top); });
        f->ScaleMode(saved);
    });
}

void USForm::TranslucentForm(std::uint8_t level) {
    require_live("TranslucentForm");
    if (vb::Form* f = host()) step([&] { SetWindowTranslucency(f->hWnd(), level); });
}

void USForm::DeactivateForm() {
    require_live("DeactivateForm");
    // Starts the close without carrying it out. Both flags silence painting and message handling
    // at once, and the unload follows on the timer's tick, outside the message that asked for it.
    run_mode_ = false;
    closing_ = true;
    if (tfim_) step([&] { tfim_->Enabled(true); });
}

void USForm::tfim_timer() {
    // Unloading the host can drop the last other reference to this frame, while the code below
    // still uses its fields.
    com::Ref<vb::Control> keep(this);
    bool ok = step([&] {
        tfim_->Enabled(false);
        vb::Form* f = Parent();
        if (!f || !f->loaded()) vb::raise(vb::ErrorNumber::ClientSiteNotAvailable);
        // Keeps the form object in existence after its unload, so that loaded() can still be
        // asked.
        com::Ref<vb::Form> hold(f);
        f->Unload();
        if (!alive()) return;
        // A host that refuses to unload is still loaded: closing_ goes back to false, run_mode_ to
        // true, and the frame works on as before.
        closing_ = !f->loaded();
        run_mode_ = true;
        // Raised on purpose when the host is gone but the frame still lives: it makes the step
        // return false, which leads to release_frame below.
        if (!f->loaded()) vb::raise(vb::ErrorNumber::ClientSiteNotAvailable);
    });
    if (!ok && alive()) release_frame();
}

void USForm::release_frame() {
    // A null sub_ shows that the frame is already released or was never attached, so a second call
    // does nothing.
    if (!sub_) return;
    // Comes before the fade, whose message pump would otherwise bring messages back into this
    // frame.
    step([&] { sub_->sc_Terminate(); });
    sub_ = nullptr;
    title_tip_ = nullptr;
    taskbar_ = nullptr;
    if (borders_created_) FadeOutWindow();
    pic_l_ = pic_r_ = pic_b_ = nullptr;
}

void USForm::UnloadSubClass() {
    require_live("UnloadSubClass");
    release_frame();
}

void USForm::FadeInWindow() {
    if (!fade_in_ || !IsWindowsNT()) return;
    vb::Form* f = host();
    if (!f) return;
    step([&] {
        win::HWND h = f->hWnd();
        // Hidden first, so the window is not seen at full strength before the first alpha value is
        // set.
        f->Visible(false);
        for (int i = 1; i <= 255; ++i) {
            vb::DoEvents();
            // DoEvents may have destroyed the window, so the handle is checked on each of the 255
            // rounds before it is used.
            if (!win::IsWindow(h)) return;
            auto ex = static_cast<win::DWORD>(win::GetWindowLong(h, win::GWL_EXSTYLE));
            // The layered style has to be on the window before SetLayeredWindowAttributes can take
            // effect.
            win::SetWindowLong(h, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(ex | win::WS_EX_LAYERED));
            win::SetLayeredWindowAttributes(h, 0, static_cast<win::BYTE>(i), win::LWA_ALPHA);
            if (!alive() || !f->loaded()) return;
            // Shown after the alpha is set: the window first appears at 1 of 255 and reaches full
            // strength in the last round.
            f->Visible(true);
        }
    });
}

void USForm::FadeOutWindow() {
    if (!fade_out_ || !IsWindowsNT()) return;
    // Uses the handle stored by UserControl_ReadProperties and not host(), because the fade also
    // runs while the frame is being taken down.
    win::HWND h = host_hwnd_;
    step([&] {
        for (int i = 1; i <= 255; ++i) {
            vb::DoEvents();
            if (!win::IsWindow(h)) return;
            auto ex = static_cast<win::DWORD>(win::GetWindowLong(h, win::GWL_EXSTYLE));
            win::SetWindowLong(h, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(ex | win::WS_EX_LAYERED));
            // The alpha falls from 254 in the first round to 0 in the last, which leaves the
            // window fully transparent.
            win::SetLayeredWindowAttributes(h, 0, static_cast<win::BYTE>(255 - i), win::LWA_ALPHA);
        }
    });
}

}  // namespace pelisk
