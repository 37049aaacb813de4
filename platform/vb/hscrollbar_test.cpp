// HScrollBar: Change on every real change of Value (code, arrows, page), Scroll while the
// thumb is dragged and one Change when it is let go; the whole window is the bar.
#include "platform/vb/hscrollbar.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

const char* bar_form = R"(PeliskForm 1
Begin Form FBarra
    ScaleMode = 3
    ClientWidth = 4500
    ClientHeight = 3000
    Begin HScrollBar hsb
        Left = 10
        Top = 10
        Width = 200
        Height = 17
        Max = 100
        LargeChange = 10
        SmallChange = 2
        Value = 5
    End
End
)";

class Bar : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form = com::make_ref<vb::Form>();
        form->form_file(write("FBarra.form", bar_form));
        form->Load();
        form->Show();
        t::pump();
        bar().Change.connect([this] { ++changes; });
        bar().Scroll.connect([this] { ++scrolls; });
    }
    vb::HScrollBar& bar() { return dynamic_cast<vb::HScrollBar&>(form->controls().Item("hsb")); }
    com::Ref<vb::Form> form;
    int changes = 0, scrolls = 0;
};

TEST_F(Bar, ChangeOnlyOnRealChanges) {
    auto& b = bar();
    EXPECT_EQ(b.Value(), 5);
    b.Value(5);
    EXPECT_EQ(changes, 0);
    b.Value(50);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(win::GetScrollPos(b.hWnd(), win::SB_HORZ), 50);
    EXPECT_THROW(b.Value(101), vb::Error);
    // A shorter range pulls Value in, with Change.
    b.Max(20);
    EXPECT_EQ(b.Value(), 20);
    EXPECT_EQ(changes, 2);
}

TEST_F(Bar, ArrowsPagesAndTheThumb) {
    auto& b = bar();
    win::SendMessage(b.hWnd(), win::WM_HSCROLL, win::SB_LINERIGHT, 0);
    EXPECT_EQ(b.Value(), 7);
    win::SendMessage(b.hWnd(), win::WM_HSCROLL, win::SB_PAGELEFT, 0);
    EXPECT_EQ(b.Value(), 0);
    win::SendMessage(b.hWnd(), win::WM_HSCROLL, win::SB_LINELEFT, 0);  // at the end: nothing
    EXPECT_EQ(changes, 2);
    // The mouse on the right arrow of the bar (the whole window).
    win::RECT r{};
    win::GetWindowRect(b.hWnd(), &r);
    t::click(r.right - 3, (r.top + r.bottom) / 2);
    t::pump();
    EXPECT_EQ(b.Value(), 2);
    EXPECT_EQ(changes, 3);
    // Dragging the thumb: Scroll as it moves, one Change at the end.
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    ASSERT_TRUE(win::GetScrollInfo(b.hWnd(), win::SB_HORZ, &si));
    const int arrow = win::GetSystemMetrics(win::SM_CXHSCROLL);
    const int y = (r.top + r.bottom) / 2;
    int x = r.left + arrow + 3;
    t::press(x, y);
    for (int i = 1; i <= 5; ++i) t::move_mouse(x + i * 20, y);
    t::release(x + 100, y);
    t::pump();
    EXPECT_GT(scrolls, 0);
    EXPECT_GT(b.Value(), 20);
    EXPECT_EQ(changes, 4);
}

}  // namespace
