// What shows a form's colour follows it when the colour changes.
#include <gtest/gtest.h>

#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace t = win::testing;

// Each test starts with a reset window manager. TearDown unloads the forms a test left open before
// it resets again, so no form outlives the windows it was shown in.
class FormColors : public ::testing::Test {
protected:
    void SetUp() override { t::reset_window_manager(); }
    void TearDown() override {
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
    }
};

TEST_F(FormColors, TransparentLabelsOfAFramelessFormShowItsNewBackColor) {
    auto form = com::make_ref<vb::Form>();
    form->BorderStyle(0);
    form->BackColor(0x0000FF);  // red
    form->client_size(200, 100);
    form->Show();
    auto& label = static_cast<vb::Label&>(form->controls().Add("Label", "lblT"));
    label.Caption("");
    label.BackStyle(0);
    label.Move(150, 150, 900, 450);  // 10, 10, 60 x 30 pixels
    label.Visible(true);
    auto& box = static_cast<vb::PictureBox&>(form->controls().Add("PictureBox", "picB"));
    box.BorderStyle(0);
    box.Move(1200, 150, 900, 900);
    box.Visible(true);
    auto& inner = static_cast<vb::Label&>(form->controls().Add("Label", "lblIn", &box));
    inner.Caption("");
    inner.BackStyle(0);
    inner.Move(0, 0, 450, 450);
    inner.Visible(true);
    t::pump();
    // Pixel 30, 20 lies inside the label, which covers x 10 to 70 and y 10 to 40, so red here is
    // the form's colour showing through it.
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 30, 20), win::RGB(255, 0, 0));

    form->BackColor(0x00FF00);  // green
    t::pump();
    // Pixel 5, 5 is outside both controls and checks the form's own repaint apart from the
    // label's.
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 5, 5), win::RGB(0, 255, 0));
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 30, 20), win::RGB(0, 255, 0)) << "the label kept the old colour";

    box.BackColor(0xFF0000);  // blue
    t::pump();
    // The box starts at 1200 / 15 = 80, 150 / 15 = 10, and this point is 10 pixels into the label
    // at its corner.
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 80 + 10, 10 + 10), win::RGB(0, 0, 255)) << "the label in the box";
}

}  // namespace
