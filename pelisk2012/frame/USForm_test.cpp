#include "pelisk2012/frame/USForm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/property_table.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;
using pelisk::USButton;
using pelisk::USForm;

// A form of 400 x 300 pixels with a frame and three buttons.
const char* framed_form = R"(PeliskForm 1
Begin Form FMoldura
    Caption = "Moldura"
    ClientWidth = 6000
    ClientHeight = 4500
    Left = 1500
    Top = 1500
    BorderStyle = 0
    BackColor = &HF9F9F9
    Begin USForm Formulario
        Left = 0
        Top = 0
        Width = 6000
        Height = 420
        Theme = 0
        Caption = "Cadastro - Contas"
        ForeColor = &H0000FF
        ForeColorDelimiter = &HFF0000
        AllowResize = True
    End
    Begin USButton USBtn(0)
        Left = 300
        Top = 3600
        Width = 1500
        Height = 375
        TabIndex = 0
        Caption = "&Salvar"
        Default = True
    End
    Begin USButton USBtn(1)
        Left = 2100
        Top = 3600
        Width = 1500
        Height = 375
        TabIndex = 1
        Caption = "Cancelar"
        Cancel = True
    End
    Begin USButton USBtn(2)
        Left = 3900
        Top = 3600
        Width = 1500
        Height = 375
        TabIndex = 2
        Caption = "Ajuda"
    End
End
)";

win::COLORREF bitmap_pixel(int id, int x, int y) {
    win::HBITMAP b = pelisk::resources::load_bitmap(id);
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, b);
    win::COLORREF c = win::GetPixel(dc, x, y);
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(b);
    return c;
}

class FramedForm : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        USForm::register_class();
        USButton::register_class();
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_frame_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (hook_) {
            win::FreeWindowProc(hook_);
            hook_ = nullptr;
        }
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    com::Ref<vb::Form> show(std::string text = framed_form) {
        auto p = (dir_ / "FMoldura.form").string();
        std::ofstream(p, std::ios::binary) << text;
        auto form = com::make_ref<vb::Form>();
        form->form_file(p);
        form->Show();
        t::pump();
        return form;
    }
    static USForm& frame(vb::Form& f) { return static_cast<USForm&>(f.controls().Item("Formulario")); }
    static win::RECT window_rect(vb::Form& f) {
        win::RECT r{};
        win::GetWindowRect(f.hWnd(), &r);
        return r;
    }
    // Runs `during` once the system's move or size loop has started (its events are read
    // from the display queue, so they are queued from inside the loop).
    void on_size_move(vb::Form& f, std::function<void()> during) {
        during_ = std::move(during);
        if (hook_) return;
        win::WNDPROC previous = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(f.hWnd(), win::GWL_WNDPROC));
        hook_ = win::MakeWindowProc([this, previous](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
            if (m == win::WM_ENTERSIZEMOVE && during_) during_();
            return win::CallWindowProc(previous, h, m, w, l);
        });
        win::SetWindowLong(f.hWnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(hook_));
    }
    std::function<void()> during_;
    std::filesystem::path dir_;
    win::WNDPROC hook_ = nullptr;
};

TEST_F(FramedForm, LoadsHeadlessAndCompletesTheFrameAtTheFirstPaint) {
    auto form = show();
    ASSERT_TRUE(form->loaded());
    EXPECT_EQ(form->controls().Count(), 7);  // the frame, three buttons, three borders
    USForm& f = frame(*form);
    EXPECT_TRUE(f.run_mode());
    EXPECT_TRUE(f.borders_created());
    EXPECT_EQ(f.hWnd(), form->hWnd());
    EXPECT_EQ(f.Height(), 420);
    ASSERT_TRUE(f.title_bar());
    EXPECT_EQ(f.title_bar()->hWnd() ? 1 : 0, 1);
    // The host was given the application-window style for the task bar.
    EXPECT_TRUE(static_cast<win::DWORD>(win::GetWindowLong(form->hWnd(), win::GWL_EXSTYLE)) & win::WS_EX_APPWINDOW);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.border(i)) << i;
    EXPECT_EQ(f.border(0)->bounds().right - f.border(0)->bounds().left, 3);
    EXPECT_EQ(f.border(0)->bounds().bottom, 300);
    EXPECT_EQ(f.border(1)->bounds().left, 397);
    EXPECT_EQ(f.border(2)->bounds().top, 297);
    EXPECT_EQ(f.border(2)->bounds().left, 1);
    EXPECT_EQ(f.border(2)->bounds().right, 399);
}

TEST_F(FramedForm, TitleBarPaintsTheSkinPictures) {
    auto form = show();
    USForm& f = frame(*form);
    win::HWND title = f.title_bar()->hWnd();
    const int W = 400;
    const int A = f.host_active() ? 1 : 0;
    const int left = 110 + A, strip = A ? 171 : 151;
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < (y >= 7 ? 7 : 10); ++x) EXPECT_EQ(t::surface_pixel(title, x, y), bitmap_pixel(left, x, y)) << x << "," << y;
        EXPECT_EQ(t::surface_pixel(title, 200, y) & 0xFFFFFF, bitmap_pixel(left, 9, y)) << y;  // no caption there
        for (int x = 0; x < 76; x += 5)
            EXPECT_EQ(t::surface_pixel(title, W - 76 + x, y), bitmap_pixel(strip, x, y)) << x << "," << y;
    }
    // The caption in two colours: red up to the delimiter, blue from it on.
    int red = 0, blue = 0, red_after = 0;
    for (int y = 7; y < 24; ++y)
        for (int x = 7; x < 200; ++x) {
            win::COLORREF c = t::surface_pixel(title, x, y);
            int r = c & 0xFF, b = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF;
            if (r > 200 && g < 120 && b < 120) {
                ++red;
                if (x > 120) ++red_after;
            }
            if (b > 200 && r < 120 && g < 120) ++blue;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    EXPECT_EQ(red_after, 0);
    // The notched top corners of themes 0 and 1.
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(win::GetWindowRgn(form->hWnd(), rgn), 0);
    for (auto [x, y, in] : {std::tuple{0, 0, false}, {3, 0, false}, {1, 1, false}, {0, 3, false}, {2, 1, true},
                            {1, 2, true}, {0, 4, true}, {W - 1, 3, false}, {W - 3, 1, true}, {0, 299, true},
                            {W - 1, 299, true}})
        EXPECT_EQ(win::PtInRegion(rgn, x, y) != 0, in) << x << "," << y;
    win::DeleteObject(rgn);
    // Theme 2 sets no region of its own and draws its own pictures.
    f.Theme(pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(t::surface_pixel(title, W - 1, 10), bitmap_pixel(A ? 371 : 351, 106, 10));
    EXPECT_EQ(f.ForeColor(), 0xFFFFFFu);
    EXPECT_EQ(form->BackColor(), 0xF9F9F9u);
}

TEST_F(FramedForm, CaptionButtonsHoverPressAndActThroughSysCommand) {
    auto form = show();
    USForm& f = frame(*form);
    win::HWND title = f.title_bar()->hWnd();
    const int W = 400;
    auto at = [&](int x, int y) { return t::screen_point(f.title_bar()->hWnd(), x, y); };
    // Hover over close: the close-hot strip and its tooltip.
    win::POINT p = at(W - 76 + 60, 15);
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_EQ(f.button_under_mouse(), 3);
    EXPECT_EQ(f.last_strip(), 174);
    EXPECT_EQ(f.title_bar()->ToolTipText, "Fechar");
    // Leaving the band drops the hover.
    p = at(150, 15);
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_EQ(f.last_hovered(), 0);
    // Maximise, then restore, with the middle button.
    p = at(W - 76 + 35, 14);
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(f.last_strip(), 176);  // pressed maximise
    t::release(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->WindowState(), 2);
    win::RECT r = window_rect(*form);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    int Wmax = f.title_bar()->bounds().right - f.title_bar()->bounds().left;
    p = t::screen_point(title, Wmax - 76 + 30, 18);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->WindowState(), 0);
    // Minimise.
    p = at(W - 76 + 12, 16);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->WindowState(), 1);
    win::ShowWindow(form->hWnd(), win::SW_RESTORE);
    t::pump();
    EXPECT_EQ(form->WindowState(), 0);
    // A disabled close button does nothing; an enabled one closes the form 10 ms later.
    f.EnableCloseButton(false);
    p = at(W - 76 + 58, 12);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_TRUE(form->loaded());
    f.EnableCloseButton(true);
    p = at(W - 76 + 62, 20);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    t::headless_display().advance(20);
    t::pump();
    EXPECT_FALSE(form->loaded());
}

TEST_F(FramedForm, SystemCloseGoesThroughDeactivateForm) {
    auto form = show();
    USForm& f = frame(*form);
    com::Ref<vb::Control> keep(&f);
    win::SendMessage(form->hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    t::headless_display().advance(20);
    t::pump();
    EXPECT_FALSE(form->loaded());
}

// The system close (Alt+F4, the desktop's close) reaches the host's QueryUnload once: a host that
// keeps itself (a question about unsaved input answered Cancelar) is not closed again by the
// frame 10 ms later, which asked the user the same question a second time.
TEST_F(FramedForm, AHostThatKeptItselfOnTheSystemCloseIsNotClosedAgain) {
    struct Recusa : vb::Form {
        int perguntas = 0;
        bool recusar = true;
        void Form_QueryUnload(int& Cancel, int) override {
            ++perguntas;
            Cancel = recusar ? 1 : 0;
        }
    };
    auto p = (dir_ / "FRecusa.form").string();
    std::ofstream(p, std::ios::binary) << framed_form;
    auto form = com::make_ref<Recusa>();
    form->form_file(p);
    form->Show();
    t::pump();
    win::SendMessage(form->hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    t::headless_display().advance(20);
    t::pump();
    t::headless_display().advance(20);
    t::pump();
    EXPECT_TRUE(form->loaded());
    EXPECT_EQ(form->perguntas, 1);
    // The frame still works: its close button closes the host once it lets itself go.
    form->recusar = false;
    win::SendMessage(form->hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    t::pump();
    EXPECT_FALSE(form->loaded());
    EXPECT_EQ(form->perguntas, 2);
}

TEST_F(FramedForm, DraggingTheTitleBarMovesAndTheBordersSize) {
    auto form = show();
    USForm& f = frame(*form);
    win::RECT before = window_rect(*form);
    win::POINT p = t::screen_point(f.title_bar()->hWnd(), 150, 15);
    on_size_move(*form, [p] {
        t::move_mouse(p.x + 40, p.y + 25);
        t::release(p.x + 40, p.y + 25);
    });
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::pump();
    win::RECT moved = window_rect(*form);
    EXPECT_EQ(moved.left, before.left + 40);
    EXPECT_EQ(moved.top, before.top + 25);
    EXPECT_EQ(moved.right - moved.left, before.right - before.left);
    // The right border sizes the host; the frame follows.
    win::POINT q = t::screen_point(f.border(1)->hWnd(), 1, 100);
    on_size_move(*form, [q] {
        t::move_mouse(q.x + 50, q.y);
        t::release(q.x + 50, q.y);
    });
    t::move_mouse(q.x, q.y);
    t::press(q.x, q.y);
    t::pump();
    win::RECT sized = window_rect(*form);
    EXPECT_EQ(sized.right - sized.left, 450);
    EXPECT_EQ(sized.left, moved.left);
    EXPECT_EQ(f.border(1)->bounds().left, 447);
    EXPECT_EQ(f.title_bar()->bounds().right, 450);
}

TEST_F(FramedForm, TheTopRimSizesAndAllowMoveOffKeepsTheFormInPlace) {
    auto form = show();
    USForm& f = frame(*form);
    win::RECT before = window_rect(*form);
    // Theme 0: a press at y <= 5 is the rim; in the middle it sizes from the top edge.
    win::POINT p = t::screen_point(f.title_bar()->hWnd(), 150, 2);
    on_size_move(*form, [p] {
        t::move_mouse(p.x, p.y - 30);
        t::release(p.x, p.y - 30);
    });
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::pump();
    win::RECT sized = window_rect(*form);
    EXPECT_EQ(sized.top, before.top - 30);
    EXPECT_EQ(sized.bottom, before.bottom);
    // With AllowMove off a press on the caption moves nothing.
    f.AllowMove(false);
    win::POINT q = t::screen_point(f.title_bar()->hWnd(), 150, 15);
    bool loop_started = false;
    on_size_move(*form, [&loop_started, q] {
        loop_started = true;
        t::release(q.x, q.y);
    });
    t::move_mouse(q.x, q.y);
    t::press(q.x, q.y);
    t::move_mouse(q.x + 60, q.y + 60);
    t::release(q.x + 60, q.y + 60);
    t::pump();
    EXPECT_FALSE(loop_started);
    EXPECT_EQ(window_rect(*form).left, sized.left);
    // With AllowResize off the rim does nothing either.
    f.AllowResize(false);
    p = t::screen_point(f.title_bar()->hWnd(), 170, 1);
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::release(p.x, p.y);
    t::pump();
    EXPECT_FALSE(loop_started);
}

TEST_F(FramedForm, DoubleClickMaximisesAndRestoresAndActivationIsReported) {
    auto form = show();
    USForm& f = frame(*form);
    std::vector<bool> activated;
    f.FormActivated.connect([&](bool& v) { activated.push_back(v); });
    win::POINT p = t::screen_point(f.title_bar()->hWnd(), 120, 14);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->WindowState(), 2);
    p = t::screen_point(f.title_bar()->hWnd(), 140, 16);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->WindowState(), 0);
    // Without AllowResize a double click does nothing.
    f.AllowResize(false);
    p = t::screen_point(f.title_bar()->hWnd(), 160, 12);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->WindowState(), 0);
    activated.clear();
    win::SendMessage(form->hWnd(), win::WM_NCACTIVATE, 0, 0);
    EXPECT_FALSE(f.host_active());
    // The inactive look: the strip of the inactive set.
    EXPECT_EQ(f.last_strip(), 151);
    win::SendMessage(form->hWnd(), win::WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(activated, (std::vector<bool>{false, true}));
    EXPECT_EQ(f.last_strip(), 171);
}

// A framed form shown without the keyboard (behind the active one) shows the inactive look,
// not the active one it was loaded with; it turns active when it is activated.
TEST_F(FramedForm, AFormShownWithoutTheKeyboardShowsAnInactiveCaption) {
    auto active = show();
    ASSERT_EQ(win::GetActiveWindow(), active->hWnd());
    auto p = (dir_ / "FAtras.form").string();
    std::ofstream(p, std::ios::binary) << framed_form;
    auto behind = com::make_ref<vb::Form>();
    behind->form_file(p);
    behind->Load();
    ASSERT_TRUE(frame(*behind).host_active());
    win::ShowWindow(behind->hWnd(), win::SW_SHOWNOACTIVATE);
    t::pump();
    EXPECT_EQ(win::GetActiveWindow(), active->hWnd());
    EXPECT_TRUE(frame(*active).host_active());
    EXPECT_FALSE(frame(*behind).host_active());
    win::SetActiveWindow(behind->hWnd());
    t::pump();
    EXPECT_TRUE(frame(*behind).host_active());
    EXPECT_FALSE(frame(*active).host_active());
    behind->Unload();
}

TEST_F(FramedForm, FadingInAndOutLeavesTheFormShownThenUnloaded) {
    std::string text = framed_form;
    text.replace(text.find("        AllowResize = True\n"), 0, "        FadeIn = True\n        FadeOut = True\n");
    auto form = show(text);
    ASSERT_TRUE(form->loaded());
    EXPECT_TRUE(frame(*form).FadeIn());
    EXPECT_TRUE(win::IsWindowVisible(form->hWnd()));
    win::BYTE alpha = 255;
    win::DWORD flags = 0;
    // Faded in (when the host was sized before its first paint) it ends opaque.
    if (win::GetLayeredWindowAttributes(form->hWnd(), nullptr, &alpha, &flags)) {
        EXPECT_EQ(alpha, 255);
    }
    EXPECT_TRUE(frame(*form).borders_created());
    // The fade-out runs while the form unloads, pumping messages, and the unload completes.
    form->Unload();
    EXPECT_FALSE(form->loaded());
}

TEST_F(FramedForm, ABadFrameValueOrAnUnknownControlFailsTheLoadByName) {
    struct Case {
        const char* from;
        const char* to;
        const char* names[3];
    } cases[] = {
        {"        Theme = 0\n", "        Theme = \"azul\"\n", {"FMoldura.form", "Formulario", "Theme"}},
        {"        AllowResize = True\n", "        AllowResize = Font(Name=\"Arial\")\n", {"FMoldura.form", "Formulario", "AllowResize"}},
        {"Begin USButton USBtn(2)", "Begin USBotao USBtn(2)", {"FMoldura.form", "USBtn(2)", "USBotao"}},
    };
    for (const Case& c : cases) {
        std::string text = framed_form;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        auto p = (dir_ / "FMoldura.form").string();
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
        auto form = com::make_ref<vb::Form>();
        form->form_file(p);
        try {
            form->Load();
            ADD_FAILURE() << "loaded: " << c.to;
        } catch (const vb::Error& e) {
            for (const char* n : c.names) EXPECT_NE(e.description().find(n), std::string::npos) << e.description();
        }
        EXPECT_FALSE(form->loaded());
    }
}

TEST_F(FramedForm, MinimumSizeAndMaximisedSize) {
    auto form = show();
    form->Width(1500);
    form->Height(300);
    t::pump();
    EXPECT_EQ(form->Width(), 4005.0f);  // 4000 twips are 266.67 pixels: 267 pixels
    EXPECT_EQ(form->Height(), 495.0f);  // 490 twips are 32.67 pixels: 33 pixels
    win::MINMAXINFO mmi{};
    win::SendMessage(form->hWnd(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&mmi));
    win::RECT wa{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0);
    EXPECT_EQ(mmi.ptMaxSize.x, wa.right);
    EXPECT_EQ(mmi.ptMaxSize.y, wa.bottom);
    EXPECT_EQ(mmi.ptMaxPosition.x, 0);
}

// A desktop with a panel along its left and top edges.
class PanelDisplay : public display::HeadlessBackend {
public:
    display::Rect work_area() const override { return {64, 32, 1920, 1040}; }
};

TEST_F(FramedForm, MaximisingFillsTheWorkAreaBesideAPanelOnTheLeftAndTop) {
    display::replace(std::make_unique<PanelDisplay>());
    auto form = show();
    USForm& f = frame(*form);
    win::POINT p = t::screen_point(f.title_bar()->hWnd(), 400 - 76 + 35, 14);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    ASSERT_EQ(form->WindowState(), 2);
    win::RECT r = window_rect(*form);
    EXPECT_EQ(r.left, 64);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1040);
    // Restoring gives the form its place back.
    win::SendMessage(form->hWnd(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    t::pump();
    r = window_rect(*form);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 400);
}

TEST_F(FramedForm, AQuickClickOnTheTitleBarStartsNoMove) {
    auto form = show();
    USForm& f = frame(*form);
    win::RECT before = window_rect(*form);
    win::POINT p = t::screen_point(f.title_bar()->hWnd(), 150, 15);
    // Press and release are both waiting when the press is handled; the frame's pump takes
    // the release before it asks for the move. The pointer then goes on with no button held.
    bool loop_started = false;
    on_size_move(*form, [&loop_started, p] {
        loop_started = true;
        t::move_mouse(p.x + 80, p.y + 60);
    });
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::release(p.x, p.y);
    t::pump();
    t::move_mouse(p.x + 120, p.y + 90);
    t::pump();
    EXPECT_FALSE(loop_started);
    win::RECT after = window_rect(*form);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    // A press that is still held moves the form as before (late enough not to be the
    // second click of a double click, which would maximise).
    t::headless_display().advance(1000);
    on_size_move(*form, [p] {
        t::move_mouse(p.x + 30, p.y + 20);
        t::release(p.x + 30, p.y + 20);
    });
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(window_rect(*form).left, before.left + 30);
}

TEST_F(FramedForm, CaptionButtonTooltipsShowWhereThePointerRests) {
    auto form = show();
    USForm& f = frame(*form);
    f.ToolTipMaximize("Tela cheia");
    win::HWND tip = f.title_tip_window();
    ASSERT_TRUE(win::IsWindow(tip));
    auto rest_at = [&](int x, int y) {
        win::POINT p = t::screen_point(f.title_bar()->hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
        t::headless_display().advance(600);
        t::pump();
        return p;
    };
    const struct {
        int x;
        const char* shown;
    } cases[] = {{400 - 76 + 60, "Fechar"}, {400 - 76 + 12, "Minimizar"}, {400 - 76 + 35, "Tela cheia"}};
    for (const auto& c : cases) {
        // Over the caption there is no tip; over a button, its own.
        rest_at(150, 15);
        EXPECT_FALSE(win::tooltip_showing(tip)) << c.shown;
        win::POINT p = rest_at(c.x, 15);
        EXPECT_TRUE(win::tooltip_showing(tip)) << c.shown;
        EXPECT_EQ(win::tooltip_text(tip), c.shown);
        // Below the pointer, not under it.
        win::RECT r{};
        win::GetWindowRect(tip, &r);
        EXPECT_GT(r.top, p.y) << c.shown;
    }
    // Leaving the title bar takes the tip away; a disabled button shows none.
    rest_at(150, 100);
    EXPECT_FALSE(win::tooltip_showing(tip));
    f.EnableCloseButton(false);
    rest_at(150, 15);
    rest_at(400 - 76 + 60, 15);
    EXPECT_FALSE(win::tooltip_showing(tip));
}

TEST_F(FramedForm, PropertiesRoundTripWithTheirKeysAndDefaults) {
    auto form = show();
    USForm& f = frame(*form);
    com::PropertyBag bag;
    f.write_properties(bag);
    EXPECT_EQ(bag.ReadProperty("Theme").to_int32(), 0);
    EXPECT_EQ(bag.ReadProperty("ForeColor").to_int32(), 0x0000FF);
    EXPECT_TRUE(bag.ReadProperty("AllowResize").to_bool());
    EXPECT_FALSE(bag.contains("AllowMove"));
    EXPECT_FALSE(bag.contains("ToolTipClose"));
    // AutoRedraw False differs from its absent-key default True, so it is written.
    EXPECT_FALSE(bag.contains("AutoRedraw"));
    f.AutoRedraw(false);
    com::PropertyBag redraw;
    f.write_properties(redraw);
    ASSERT_TRUE(redraw.contains("AutoRedraw"));
    EXPECT_FALSE(redraw.ReadProperty("AutoRedraw").to_bool());
    f.ToolTipClose("Sair");
    f.CaptionDelimiter(":");
    f.ChangeThemeControls(true);
    f.ShowMinimize(false);
    com::PropertyBag again;
    f.write_properties(again);
    EXPECT_EQ(again.ReadProperty("ChangeThemeControls").to_int32(), -1);
    again.put("Width", 6000);
    again.put("Height", 420);
    auto& copy = static_cast<USForm&>(form->controls().load("USForm", "Copia", -1, nullptr, again));
    EXPECT_EQ(copy.ToolTipClose(), "Sair");
    EXPECT_EQ(copy.CaptionDelimiter(), ":");
    EXPECT_TRUE(copy.ChangeThemeControls());
    EXPECT_FALSE(copy.ShowMinimize());
    EXPECT_EQ(copy.Caption(), "Cadastro - Contas");
    EXPECT_EQ(copy.Theme(), pelisk::ENUM_THEME::Office_Blue);
    form->controls().remove(copy);
}

TEST_F(FramedForm, ThemeWalkSetsTheButtonsTheme) {
    auto form = show();
    USForm& f = frame(*form);
    auto& b = static_cast<USButton&>(form->controls().Item("USBtn", 1));
    f.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(b.Theme(), pelisk::ENUM_THEME::Windows_8);  // ChangeThemeControls is off
    f.ChangeThemeControls(true);
    f.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(b.Theme(), pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(b.BorderColor(), 0x808080u);
    EXPECT_EQ(form->BackColor(), 0xEDE8E5u);
}

TEST_F(FramedForm, PlacedAsANewControlItTakesTheHostsLook) {
    auto form = com::make_ref<vb::Form>();
    form->Caption("Novo formulário");
    form->Load();
    auto& f = static_cast<USForm&>(form->controls().Add("Pelisk2012.USForm", "USForm1"));
    EXPECT_EQ(form->BorderStyle(), 0);
    EXPECT_EQ(form->BackColor(), 0xF9F9F9u);
    EXPECT_EQ(f.Caption(), "Novo formulário");
    EXPECT_EQ(f.Align(), 1);
    EXPECT_EQ(f.GradientColor1(), 0xFFFFFFu);
    EXPECT_EQ(f.GradientColor2(), 0xF9F9F9u);
    EXPECT_FALSE(f.run_mode());
    EXPECT_EQ(f.Height(), 420);
    // A new control saved at once stores the Windows 8 gradient colours.
    com::PropertyBag bag;
    f.write_properties(bag);
    EXPECT_EQ(bag.ReadProperty("GradientColor1").to_int32(), 0xFFFFFF);
    EXPECT_EQ(bag.ReadProperty("GradientColor2").to_int32(), 0xF9F9F9);
    form->Unload();
}

TEST_F(FramedForm, AFrameThatLostItsHostOrIsRemovedDoesNotCrash) {
    auto form = show();
    win::HWND host = form->hWnd();
    USForm& f = frame(*form);
    com::Ref<vb::Control> keep(&f);
    win::HWND title = f.title_bar()->hWnd();
    form->controls().remove(f);
    EXPECT_FALSE(f.alive());
    // Messages for the host keep coming; none reaches the released frame.
    win::SendMessage(host, win::WM_PAINT, 0, 0);
    win::SendMessage(host, win::WM_SIZE, 0, 0);
    win::SendMessage(host, win::WM_NCACTIVATE, 0, 0);
    win::SendMessage(host, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    win::SendMessage(title, win::WM_MOUSEMOVE, 0, 0);
    t::pump();
    // Properties set on the released frame do nothing harmful; its methods raise error 5.
    f.Caption("Sem moldura");
    f.Theme(pelisk::ENUM_THEME::Office_Blue);
    for (auto call : {+[](USForm& x) { x.DeactivateForm(); }, +[](USForm& x) { x.DrawForm(); }}) {
        try {
            call(f);
            ADD_FAILURE() << "no error";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    t::headless_display().advance(20);
    t::pump();
    SUCCEED();
}

TEST_F(FramedForm, AButtonRemovedInItsClickInsideAFramedFormDoesNotCrash) {
    auto form = show();
    auto& b = static_cast<USButton&>(form->controls().Item("USBtn", 2));
    b.Click.connect([&] { form->Unload(); });
    win::POINT p = t::screen_point(b.hWnd(), 10, 10);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_FALSE(form->loaded());
}

// A form saved before (a frame away from every default, one at them) loads and saves byte
// for byte, its side file (the icon) too.
TEST_F(FramedForm, AKeptFormLoadsAndSavesByteForByte) {
    const std::string kept = "pelisk2012/frame/testdata/USForm_saved.form";
    const std::string copy = (dir_ / "Guardado.form").string();
    std::ofstream(copy, std::ios::binary) << form_testing::kept_file(kept);
    std::ofstream(vb::side_file_path(copy), std::ios::binary) << form_testing::kept_file(vb::side_file_path(kept));
    auto form = com::make_ref<vb::Form>();
    form->form_file(copy);
    form->Load();
    ASSERT_TRUE(form->loaded());
    const std::string path = (dir_ / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, kept);
    form_testing::expect_same_file(vb::side_file_path(path), vb::side_file_path(kept));
}

// Every stored key: a value unlike its default given by its late-bound name, written, and
// read back by a second frame. Theme goes first: its presets would overwrite the colours;
// AllowResize is already on in the form, and stays so.
TEST_F(FramedForm, EveryStoredKeyIsWrittenAndReadBack) {
    auto form = show();
    USForm& f = frame(*form);
    const std::string host_caption = form->Caption();
    const com::Ref<com::Font> host_font = form->Font();
    auto font = com::make_ref<com::Font>("Arial", 11.25);
    auto icon = com::Picture::from_pixels(2, 2, std::vector<std::uint32_t>(4, 0x00FF00).data());
    const std::pair<const char*, vb::Variant> values[] = {
        {"Theme", 1},
        {"ChangeThemeControls", true},
        {"FadeIn", true},
        {"FadeOut", true},
        {"GradientColor1", 0x102030},
        {"GradientColor2", 0x203040},
        {"AutoRedraw", false},
        {"UseGradient", true},
        {"ForeColor", 0x304050},
        {"ForeColorDelimiter", 0x405060},
        {"ShowMaximize", false},
        {"ShowMinimize", false},
        {"ShowClose", false},
        {"ToolTipMaximize", "Ampliar"},
        {"ToolTipMinimize", "Reduzir"},
        {"ToolTipClose", "Sair"},
        {"EnableMaximizeButton", false},
        {"EnableMinimizeButton", false},
        {"EnableCloseButton", false},
        {"ShowControlBox", false},
        {"Font", vb::Variant(font)},
        {"AllowMove", false},
        {"AllowResize", true},
        {"Caption", "Contas a pagar"},
        {"CaptionDelimiter", ":"},
        {"Icon", vb::Variant(icon)},
    };
    for (const auto& [key, value] : values) {
        if (value.is_object()) com::set_property(f, key, value);
        else com::let_property(f, key, value);
    }
    // The caption and the font are written against the host's, which their lets changed too.
    form->Caption(host_caption);
    form->Font(host_font);
    com::PropertyBag bag;
    f.write_properties(bag);
    for (const auto& [key, value] : values) EXPECT_TRUE(bag.contains(key)) << key << " not written";
    bag.put("Width", 6000);
    bag.put("Height", 420);
    auto& copy = static_cast<USForm&>(form->controls().load("USForm", "Copia", -1, nullptr, bag));
    for (const auto& [key, value] : values) {
        vb::Variant back = com::call(copy, key);
        EXPECT_TRUE(com::property_values_equal(back, value)) << key << " read back as " << back.to_string();
    }
    form->controls().remove(copy);
}

TEST_F(FramedForm, EveryRowOfItsTableIsWrittenAndReadBack) {
    auto form = show();
    auto write = [](USForm& f, com::PropertyBag& bag) { f.UserControl_WriteProperties(bag); };
    auto read = [](USForm& f, com::PropertyBag& bag) { f.UserControl_ReadProperties(bag); };
    // A new frame holds the Windows 8 gradient and no redraw, unlike a stored form without the keys.
    auto& fresh = static_cast<USForm&>(form->controls().Add("USForm", "USForm2"));
    com::testing::expect_defaults_not_written<USForm>(USForm::properties(), fresh, write,
                                                      {"GradientColor1", "GradientColor2", "AutoRedraw"});
    com::testing::expect_round_trip<USForm>(USForm::properties(), frame(*form), fresh, write, read);
}

}  // namespace
