// A form loaded in design mode, as the designer and the property pages load one: its user
// controls live their design-time life, and nothing of the program runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/user_control.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;
// Shared by Gauge and DesignForm, so the order of entries shows how control and form events
// interleave. SetUp clears it for each test.
std::vector<std::string> g_log;

class Gauge : public vb::UserControl {
public:
    std::string class_name() const override { return "Gauge"; }
    void UserControl_Initialize() override { g_log.push_back("Gauge:Initialize"); }
    void UserControl_ReadProperties(com::PropertyBag&) override {
        // Records the mode as seen while properties are being read, which shows that the ambient
        // value is already set at that point.
        g_log.push_back(std::string("Gauge:ReadProperties UserMode=") + (Ambient().UserMode ? "1" : "0"));
    }
    void UserControl_Resize() override { g_log.push_back("Gauge:Resize"); }
    void UserControl_Show() override { g_log.push_back("Gauge:Show"); }
    void UserControl_Click() override { g_log.push_back("Gauge:Click"); }
};

// Every handler only logs, so a single entry starting with "Form:" in the design-mode run is
// enough to fail the exact comparison.
class DesignForm : public vb::Form {
public:
    void Form_Initialize() override { g_log.push_back("Form:Initialize"); }
    void Form_Load() override { g_log.push_back("Form:Load"); }
    void Form_Activate() override { g_log.push_back("Form:Activate"); }
    void Form_Resize() override { g_log.push_back("Form:Resize"); }
    void Form_Click() override { g_log.push_back("Form:Click"); }
    void Form_QueryUnload(int&, int) override { g_log.push_back("Form:QueryUnload"); }
    void Form_Unload(int&) override { g_log.push_back("Form:Unload"); }
};

// In pixels, the gauge covers 10 to 49 both ways and the label starts at (100, 10), leaving (180,
// 180) as bare form inside the 200 x 200 client area. The timer is due every 10 ms.
const char* design_form = R"(PeliskForm 1
Begin Form FDesign
    ScaleMode = 3
    ClientWidth = 3000
    ClientHeight = 3000
    Begin Gauge g
        Left = 10
        Top = 10
        Width = 40
        Height = 40
    End
    Begin Label lbl
        Left = 100
        Top = 10
        Width = 40
        Height = 20
    End
    Begin Timer tmr
        Interval = 10
    End
End
)";

class DesignMode : public vb::testing::FormTest {
protected:
    // The base fixture is set up first; Gauge must be registered before a test loads a form that
    // names it.
    void SetUp() override {
        FormTest::SetUp();
        g_log.clear();
        vb::register_control("Gauge", [] { return com::Ref<vb::Control>(com::make_ref<Gauge>()); });
    }
    void click(vb::Form& f, int x, int y) {
        win::POINT p = t::screen_point(f.hWnd(), x, y);
        t::click(p.x, p.y);
        t::pump();
    }
};

TEST_F(DesignMode, RaisesNoRunTimeEvents) {
    auto form = com::make_ref<DesignForm>();
    // Set before form_file, since the controls are created and read their properties during
    // loading; the log expects UserMode=0 from that moment.
    form->user_mode(false);
    form->form_file(write("FDesign.form", design_form));
    int ticks = 0, label_clicks = 0;
    form->Show();
    auto& timer = static_cast<vb::TimerControl&>(form->controls().Item("tmr"));
    timer.TimerEvent.connect([&] { ++ticks; });
    auto& lbl = static_cast<vb::Label&>(form->controls().Item("lbl"));
    lbl.Click.connect([&] { ++label_clicks; });
    // Gives the 10 ms timer several rounds of messages in which it could fire, so that zero ticks
    // means something.
    for (int i = 0; i < 5; ++i) {
        win::MSG m;
        if (win::GetMessage(&m, win::HWND{}, 0, 0) > 0) win::DispatchMessage(&m);
        t::pump();
    }
    // One click each on the label, the gauge and the bare form; none may reach a Click handler.
    click(*form, 110, 15);
    click(*form, 20, 20);
    click(*form, 180, 180);
    // Unloading succeeds without asking the program: neither QueryUnload nor Unload may appear in
    // the log.
    EXPECT_TRUE(form->Unload());
    // Compares the whole log, so the order counts and an extra entry fails too. Even
    // Form:Initialize is absent.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Gauge:Initialize", "Gauge:ReadProperties UserMode=0", "Gauge:Resize",
                                               "Gauge:Show"}));
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(label_clicks, 0);

    // The same form at run time hears all of it.
    g_log.clear();
    // No call to user_mode here: a form runs in run mode unless told otherwise. This half proves
    // the handlers do work, so the silence above comes from the mode.
    auto live = com::make_ref<DesignForm>();
    live->form_file(write("FLive.form", design_form));
    live->Show();
    auto& live_timer = static_cast<vb::TimerControl&>(live->controls().Item("tmr"));
    live_timer.TimerEvent.connect([&] { ++ticks; });
    // Stops at the first tick, after five messages at the latest. ticks is still 0 here, as the
    // design-mode half checked.
    for (int i = 0; i < 5 && ticks == 0; ++i) {
        win::MSG m;
        if (win::GetMessage(&m, win::HWND{}, 0, 0) > 0) win::DispatchMessage(&m);
    }
    click(*live, 180, 180);
    EXPECT_GT(ticks, 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Form:Load"), g_log.end());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Form:Click"), g_log.end());
}

}  // namespace

namespace {

class Holder : public vb::UserControl {
public:
    // Set in the constructor, so it already holds when the form creates and shows the control.
    Holder() { InvisibleAtRuntime(true); }
    std::string class_name() const override { return "Holder"; }
};

TEST_F(DesignMode, AControlInvisibleAtRunTimeShowsOnlyInTheDesigner) {
    vb::register_control("Holder", [] { return com::Ref<vb::Control>(com::make_ref<Holder>()); });
    const std::string text = "PeliskForm 1\nBegin Form FH\nBegin Holder h\nWidth = 300\nHeight = 300\nEnd\nEnd\n";
    // The same text is loaded in both modes; only the window's visibility may differ.
    for (bool user_mode : {true, false}) {
        auto form = com::make_ref<vb::Form>();
        form->user_mode(user_mode);
        form->form_file(write("FH.form", text));
        form->Show();
        vb::Control& h = form->controls().Item("h");
        // The Visible property stays True in both modes; what differs is whether the window is
        // really on the screen.
        EXPECT_TRUE(h.Visible());
        EXPECT_EQ(win::IsWindowVisible(h.hWnd()) != 0, !user_mode) << "user mode " << user_mode;
        // Switching Visible off and on must not bring the window up at run time, and must bring it
        // back in the designer.
        h.Visible(false);
        h.Visible(true);
        EXPECT_EQ(win::IsWindowVisible(h.hWnd()) != 0, !user_mode) << "user mode " << user_mode;
        form->Unload();
    }
}

}  // namespace
