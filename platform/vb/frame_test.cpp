// The runtime's Frame: a container whose etched line and caption lie under what it holds;
// BorderStyle 0 shows neither; a disabled frame greys its caption; its access key passes the
// focus on.
#include "platform/vb/frame.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

const char* frame_form = R"(PeliskForm 1
Begin Form FFrame
    ScaleMode = 3
    ClientWidth = 4500
    ClientHeight = 3000
    BackColor = &HFFFFFF
    BorderStyle = 0
    Begin Frame fraDados
        Left = 10
        Top = 10
        Width = 200
        Height = 120
        Caption = "&Dados"
        BackColor = &HE0E0E0
        ForeColor = &H800000
        Begin Label lblNome
            Left = 300
            Top = 600
            Width = 900
            Height = 300
            Caption = "Nome"
            BackColor = &H00FF00
        End
        Begin TextBox txtNome
            Left = 1500
            Top = 600
            Width = 1200
            Height = 300
            TabIndex = 1
        End
    End
    Begin Frame fraLiso
        Left = 220
        Top = 10
        Width = 60
        Height = 60
        Caption = "Liso"
        BorderStyle = 0
        BackColor = &H0000FF
    End
End
)";

class FrameTest : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form = com::make_ref<vb::Form>();
        form->form_file(write("FFrame.form", frame_form));
        form->Load();
        form->Show();
        t::pump();
    }
    vb::Frame& frame(const char* name) { return dynamic_cast<vb::Frame&>(form->controls().Item(name)); }
    // The frame's rows that hold its line: the first row (from the top, in column 100) that
    // is not the frame's colour.
    int line_row(win::HWND h) {
        for (int y = 0; y < 40; ++y)
            if (t::surface_pixel(h, 100, y) != 0xE0E0E0) return y;
        return -1;
    }
    com::Ref<vb::Form> form;
};

TEST_F(FrameTest, TheLineAndCaptionLieUnderWhatTheFrameHolds) {
    vb::Frame& f = frame("fraDados");
    win::HWND h = f.hWnd();
    ASSERT_TRUE(h);
    // Contained controls are placed in twips inside the frame.
    vb::Control& box = form->controls().Item("txtNome");
    EXPECT_EQ(box.Container(), &f);
    win::RECT br{};
    win::GetWindowRect(box.hWnd(), &br);
    win::POINT p{br.left, br.top};
    win::ScreenToClient(h, &p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 40);
    // The etched line: shadow over highlight, half a caption line down; at the sides too.
    int y = line_row(h);
    ASSERT_GT(y, 2);
    EXPECT_EQ(t::surface_pixel(h, 100, y), win::GetSysColor(win::COLOR_3DSHADOW));
    EXPECT_EQ(t::surface_pixel(h, 100, y + 1), win::GetSysColor(win::COLOR_3DHIGHLIGHT));
    EXPECT_EQ(t::surface_pixel(h, 0, 60), win::GetSysColor(win::COLOR_3DSHADOW));
    EXPECT_EQ(t::surface_pixel(h, 199, 60), win::GetSysColor(win::COLOR_3DHIGHLIGHT));
    EXPECT_EQ(t::surface_pixel(h, 100, 119), win::GetSysColor(win::COLOR_3DHIGHLIGHT));
    // The caption breaks the line: in ForeColor from column 8, the frame's colour 2 pixels before.
    EXPECT_EQ(t::surface_pixel(h, 6, y), 0xE0E0E0u);
    int inked = 0;
    for (int x = 8; x < 50; ++x)
        for (int r = 0; r < 2 * y + 2; ++r) inked += t::surface_pixel(h, x, r) == 0x800000u;
    EXPECT_GT(inked, 5);
    // The label lies on the frame, over its face.
    EXPECT_EQ(t::surface_pixel(h, 25, 45), 0x00FF00u);
    // Without a border: neither line nor caption, only the colour.
    win::HWND plain = frame("fraLiso").hWnd();
    for (int yy = 0; yy < 60; yy += 3)
        for (int x = 0; x < 60; x += 3) ASSERT_EQ(t::surface_pixel(plain, x, yy), 0x0000FFu) << x << "," << yy;
    // A new caption and border repaint the face.
    frame("fraLiso").BorderStyle(1);
    t::pump();
    EXPECT_EQ(t::surface_pixel(plain, 0, 30), win::GetSysColor(win::COLOR_3DSHADOW));
    EXPECT_THROW(frame("fraLiso").BorderStyle(2), vb::Error);
}

TEST_F(FrameTest, ADisabledFrameGreysItsCaptionAndItsAccessKeyPassesTheFocusOn) {
    vb::Frame& f = frame("fraDados");
    win::HWND h = f.hWnd();
    int y = line_row(h);
    auto count = [&](win::COLORREF c) {
        int n = 0;
        for (int x = 8; x < 50; ++x)
            for (int r = 0; r < 2 * y + 2; ++r) n += t::surface_pixel(h, x, r) == c;
        return n;
    };
    EXPECT_EQ(f.access_keys(), "d");
    f.Enabled(false);
    t::pump();
    EXPECT_EQ(count(0x800000u), 0);
    EXPECT_GT(count(win::GetSysColor(win::COLOR_3DSHADOW)), 5);
    f.Enabled(true);
    t::pump();
    EXPECT_GT(count(0x800000u), 5);
    // Alt+D: the text box after it takes the focus.
    t::key_down(win::VK_MENU);
    t::key_down('D');
    t::key_up('D');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(win::GetFocus(), form->controls().Item("txtNome").hWnd());
}

}  // namespace
