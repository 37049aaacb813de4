// The mouse over a form's own area: MouseDown, MouseMove, MouseUp (and Click) of the form, in
// its scale units, only where no control takes the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

class MouseForm : public vb::Form {
public:
    std::vector<std::string> log;
    // The casts drop the fraction of a position, toward zero for negative ones. A left press at
    // pixel 200,150 in twips reads "Down 1 0 3000,2250".
    static std::string text(const char* what, std::int16_t b, std::int16_t s, float x, float y) {
        return std::string(what) + " " + std::to_string(b) + " " + std::to_string(s) + " " +
               std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    }
    void Form_MouseDown(std::int16_t b, std::int16_t s, float x, float y) override { log.push_back(text("Down", b, s, x, y)); }
    void Form_MouseMove(std::int16_t b, std::int16_t s, float x, float y) override { log.push_back(text("Move", b, s, x, y)); }
    void Form_MouseUp(std::int16_t b, std::int16_t s, float x, float y) override { log.push_back(text("Up", b, s, x, y)); }
    void Form_Click() override { log.push_back("Click"); }
};

class FormMouseTest : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form = com::make_ref<MouseForm>();
        // With no border or caption, client coordinates start at the window's own corner, so the
        // pixel positions used below count from there.
        form->BorderStyle(0);
        form->Move(1500, 1500, 6000, 4500);  // 400 x 300 pixels at (100, 100)
        form->Load();
        // A label (windowless) and a picture box (a window of its own) cover two corners.
        auto& label = static_cast<vb::Label&>(form->controls().Add("VB.Label", "lbl"));
        // At 15 twips a pixel the label covers x 0 to 100 and y 0 to 50; the picture box below
        // covers x 300 to 400 over the same height.
        label.Move(0, 0, 1500, 750);
        label.Visible(true);
        // Both controls write into the form's log, so a single list shows who heard a movement and
        // whether anyone else heard it too.
        label.MouseMove.connect([this](std::int16_t&, std::int16_t&, float&, float&) { form->log.push_back("label"); });
        auto& pic = static_cast<vb::PictureBox&>(form->controls().Add("VB.PictureBox", "pic"));
        pic.Move(4500, 0, 1500, 750);
        pic.Visible(true);
        pic.MouseMove.connect([this](std::int16_t&, std::int16_t&, float&, float&) { form->log.push_back("picture"); });
        form->Show();
        t::pump();
        // Drops whatever showing the window produced, so that each test starts from an empty log.
        form->log.clear();
    }
    // The mouse helpers take screen positions; this turns client pixels of the form into them.
    win::POINT at(int x, int y) { return t::screen_point(form->hWnd(), x, y); }
    com::Ref<MouseForm> form;
};

TEST_F(FormMouseTest, TheFormsOwnAreaHearsTheMouseInTwipsAndControlsKeepTheirs) {
    struct Case {
        int x, y;
        std::string heard;
    };
    // The form reports twips: 200 * 15 is 3000 and 150 * 15 is 2250. The last point lies right of
    // and below the label (150 > 100, 60 > 50), and shows that the form hears the mouse again
    // after a control had it.
    const Case cases[] = {
        {200, 150, "Move 0 0 3000,2250"},  // the bare form
        {20, 10, "label"},                 // a windowless control
        {320, 10, "picture"},              // a control with a window
        {150, 60, "Move 0 0 2250,900"},
    };
    for (const Case& c : cases) {
        form->log.clear();
        win::POINT p = at(c.x, c.y);
        t::move_mouse(p.x, p.y);
        t::pump();
        // Exactly one entry: a movement must not be reported to both the control and the form
        // beneath it.
        ASSERT_EQ(form->log.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(form->log[0], c.heard);
    }
}

TEST_F(FormMouseTest, PressAndReleaseGiveDownUpAndForTheLeftButtonClick) {
    win::POINT p = at(200, 150);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    // How many movements accompany a click is not what is tested, so Move entries are taken out
    // before the order is compared.
    form->log.erase(std::remove_if(form->log.begin(), form->log.end(), [](const std::string& s) { return s.rfind("Move", 0) == 0; }),
                    form->log.end());
    EXPECT_EQ(form->log, (std::vector<std::string>{"Down 1 0 3000,2250", "Up 1 0 3000,2250", "Click"}));
    form->log.clear();
    // The right button arrives as 2 and ends without a Click.
    t::click(p.x, p.y, display::Button::Right);
    t::pump();
    form->log.erase(std::remove_if(form->log.begin(), form->log.end(), [](const std::string& s) { return s.rfind("Move", 0) == 0; }),
                    form->log.end());
    EXPECT_EQ(form->log, (std::vector<std::string>{"Down 2 0 3000,2250", "Up 2 0 3000,2250"}));
}

TEST_F(FormMouseTest, ADragFromTheFormStaysWithTheFormOutsideItAndInItsScaleMode) {
    // In pixels the expected positions are the same numbers that are passed to at().
    form->ScaleMode(vb::ScaleMode::Pixels);
    win::POINT p = at(200, 150);
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::pump();
    form->log.clear();
    // Beyond the window while held: still the form's, with the button; released out there it
    // is no click.
    win::POINT m = at(150, 60);
    t::move_mouse(m.x, m.y);
    // 450 is past the form's width of 400 and -20 is above its top edge, so the position must
    // arrive unclamped and with its sign.
    win::POINT r = at(450, -20);
    t::move_mouse(r.x, r.y);
    t::release(r.x, r.y);
    t::pump();
    EXPECT_EQ(form->log, (std::vector<std::string>{"Move 1 0 150,60", "Move 1 0 450,-20", "Up 1 0 450,-20"}));
    // If the capture outlived the release, the form would go on taking the movements and the label
    // below would stay silent.
    EXPECT_FALSE(win::GetCapture());
    // Released, the label hears the pointer again.
    form->log.clear();
    win::POINT q = at(20, 10);
    t::move_mouse(q.x, q.y);
    t::pump();
    EXPECT_EQ(form->log, std::vector<std::string>{"label"});
}

TEST_F(FormMouseTest, AFormInDesignModeRunsNoMouseHandler) {
    auto design = com::make_ref<MouseForm>();
    // Design mode is set before Show, so that no handler runs while the window appears either.
    design->user_mode(false);
    design->BorderStyle(0);
    // 9000 twips is pixel 600. The fixture's form spans 100 to 500 across and 100 to 400 down, so
    // the two windows do not overlap and the click can reach only this one.
    design->Move(9000, 9000, 3000, 3000);
    design->Show();
    t::pump();
    win::POINT p = t::screen_point(design->hWnd(), 50, 50);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_TRUE(design->log.empty());
    design->Unload();
}

}  // namespace
