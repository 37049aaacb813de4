// Every control of the library after its form was unloaded: its window, surface and
// constituent controls are gone, so each member called on it (late-bound, or directly where
// it needs them) raises error 5 naming the control, never reaches a freed part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USGroupBox.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/USScrollBar.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/smallcontrols/USMenu.h"
#include "pelisk2012/smallcontrols/USPictureLCD.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/statusbar/USStatusBar.h"
#include "pelisk2012/systray/USSysTray.h"
#include "pelisk2012/tabstrip/USTab.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/menu.h"

namespace {

namespace t = win::testing;
using namespace pelisk;

// One control class: how it is registered, and members a program calls on it directly that
// need its window, surface or constituents.
struct ControlCase {
    // Serves three ends: the class name after "Begin" in the form text, the name the class is
    // registered under, and the suffix of the test name. It must therefore be spelt as registered,
    // be unique in the table, and hold only characters gtest takes in a test name.
    const char* name;
    // Called at the start of the case's test, before the form text that names the class is read.
    void (*register_class)();
    // May be empty, as for USImageList; then only the late-bound loop exercises the class. Each
    // entry receives the base type and casts it itself through as<>.
    std::vector<std::function<void(vb::Control&)>> direct;
};

// The cast is to a reference, so a control of the wrong class throws std::bad_cast instead of
// giving null. expect_error_5 catches only vb::Error, so a mismatched table entry fails the test
// rather than passing as the expected error.
template <class T>
T& as(vb::Control& c) {
    return dynamic_cast<T&>(c);
}

const std::vector<ControlCase>& cases() {
    // Built once, on the first call, which the suite's instantiation below makes. A new control
    // class needs one entry here and its header above; its test then exists without further code.
    static const std::vector<ControlCase> all = {
        {"USButton", &USButton::register_class, {[](vb::Control& c) { as<USButton>(c).Refresh(); }}},
        {"USCheckBox", &USCheckBox::register_class, {[](vb::Control& c) { as<USCheckBox>(c).Refresh(); }}},
        {"USOptionButton", &USOptionButton::register_class, {[](vb::Control& c) { as<USOptionButton>(c).Refresh(); }}},
        {"USForm", &USForm::register_class, {[](vb::Control& c) { as<USForm>(c).CenterOnScreen(nullptr); }}},
        {"USGroupBox", &USGroupBox::register_class, {[](vb::Control& c) { as<USGroupBox>(c).ClearPicture32Dib(); }}},
        {"USImageList", &USImageList::register_class, {}},
        {"USLabel", &USLabel::register_class, {[](vb::Control& c) { as<USLabel>(c).Refresh(); }}},
        {"USFlexGrid",
         &USFlexGrid::register_class,
         {[](vb::Control& c) { as<USFlexGrid>(c).ForceCellEdit(0, 0); },
          [](vb::Control& c) { as<USFlexGrid>(c).AddItem("x\ty"); },
          [](vb::Control& c) { as<USFlexGrid>(c).AddColumn("x"); }}},
        {"USAlphaImage", &USAlphaImage::register_class, {[](vb::Control& c) { as<USAlphaImage>(c).ClearImage(); }}},
        {"USAnimatedImage",
         &USAnimatedImage::register_class,
         {[](vb::Control& c) { as<USAnimatedImage>(c).LoadAnimatedGIF_File("x.gif"); }}},
        {"USComboBox",
         &USComboBox::register_class,
         {[](vb::Control& c) { as<USComboBox>(c).AddItem(vb::Variant("x")); },
          [](vb::Control& c) { as<USComboBox>(c).Clear(); }}},
        {"USListBox",
         &USListBox::register_class,
         {[](vb::Control& c) { as<USListBox>(c).AddItem(vb::Variant("x")); },
          [](vb::Control& c) { as<USListBox>(c).StartEdit(); }}},
        {"USScrollBar", &USScrollBar::register_class, {[](vb::Control& c) { as<USScrollBar>(c).Refresh(); }}},
        {"USRibbon", &USRibbon::register_class, {[](vb::Control& c) { as<USRibbon>(c).Clear(); }}},
        {"USCalendar", &USCalendar::register_class, {[](vb::Control& c) { as<USCalendar>(c).Refresh(); }}},
        {"USMenu", &USMenu::register_class, {[](vb::Control& c) { as<USMenu>(c).AddMenuObj("x", nullptr); }}},
        {"USPictureLCD", &USPictureLCD::register_class, {[](vb::Control& c) { as<USPictureLCD>(c).ClearPicture32Dib(0); }}},
        {"USProgressBar", &USProgressBar::register_class, {[](vb::Control& c) { as<USProgressBar>(c).DrawProgressBar(); }}},
        {"USStatusBar", &USStatusBar::register_class, {[](vb::Control& c) { as<USStatusBar>(c).AddPanel(); }}},
        {"USSysTray", &USSysTray::register_class, {[](vb::Control& c) { as<USSysTray>(c).SysTrayAddIcon(); }}},
        {"USTab", &USTab::register_class, {[](vb::Control& c) { as<USTab>(c).Refresh(); }}},
        {"USTextBox", &USTextBox::register_class, {[](vb::Control& c) { as<USTextBox>(c).ClearControl(); }}},
        {"USTextBoxEx", &USTextBoxEx::register_class, {[](vb::Control& c) { as<USTextBoxEx>(c).ClearControl(); }}},
        {"USToolBar", &USToolBar::register_class, {[](vb::Control& c) { as<USToolBar>(c).AddButton(); }}},
        {"USTreeView", &USTreeView::register_class, {[](vb::Control& c) { as<USTreeView>(c).Clear(); }}},
    };
    return all;
}

// Gives each case a freshly reset window manager and a directory for its form file. placed does
// the real work: it writes a form, shows it, unloads it and hands back the control that outlived
// it.
class StaleControls : public ::testing::TestWithParam<ControlCase> {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // The process id is part of the name, so test processes running side by side do not
        // overwrite each other's FTeste.form.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_stale_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Catches forms still loaded when a test ended early. They are unloaded before the window
        // manager they were shown under is reset.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    // The control on a shown form, kept by the caller once the form is gone.
    com::Ref<vb::Control> placed(const char* cls) {
        // The control lies wholly inside the form: 300 + 4500 = 4800 of 9000 across and 300 + 3000
        // = 3300 of 6000 down. It is named "ctl", the name expect_error_5 later looks for.
        const std::string text = std::string("PeliskForm 1\nBegin Form FTeste\n    ClientWidth = 9000\n") +
                                 "    ClientHeight = 6000\n    Begin " + cls +
                                 " ctl\n        Left = 300\n        Top = 300\n        Width = 4500\n"
                                 "        Height = 3000\n    End\nEnd\n";
        const auto path = (dir_ / "FTeste.form").string();
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before form_file is given the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        auto form = com::make_ref<vb::Form>();
        form->form_file(path);
        form->Show();
        t::pump();
        // The reference has to be taken while the form still holds the control. It keeps the
        // object itself alive through Unload, which is the state under test.
        com::Ref<vb::Control> c(&form->controls().Item("ctl"));
        form->Unload();
        // Lets the messages left by unloading run before the caller sees the control.
        t::pump();
        return c;
    }
    std::filesystem::path dir_;
};

// Passes only if the call throws a vb::Error with number 5 whose description names the control.
// Another kind of exception is not caught here and ends the test as a failure.
void expect_error_5(const std::function<void()>& call, const std::string& what) {
    try {
        call();
        // Records the failure without leaving the test, so the caller's loop goes on and one run
        // reports each member that did not raise.
        ADD_FAILURE() << what << ": no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 5) << what << ": " << e.description();
        EXPECT_NE(e.description().find("ctl"), std::string::npos) << what << ": " << e.description();
    }
}

TEST_P(StaleControls, EveryMemberRaisesError5OnceTheFormIsUnloaded) {
    const ControlCase& c = GetParam();
    // Must come before placed, whose form text refers to the class by its registered name.
    c.register_class();
    com::Ref<vb::Control> ctl = placed(c.name);
    ASSERT_TRUE(ctl);
    // Makes sure the control really is dead; on a live one the loops below would prove nothing
    // about unloading. Being an ASSERT, it stops the test here.
    ASSERT_FALSE(ctl->alive());
    // Late-bound: every member of the control's interface, whatever it is.
    const com::DispatchTable* table = ctl->dispatch_table();
    ASSERT_TRUE(table);
    for (const com::Member& m : table->members()) {
        com::Args args;
        // The argument list is empty even for members that take arguments. They must still give
        // error 5, so the check for a dead control has to come before any complaint about missing
        // arguments.
        expect_error_5([&] { com::invoke(*ctl, m.dispid, m.kind, args); }, m.name);
    }
    // Directly: the members that need what is gone.
    for (std::size_t i = 0; i < c.direct.size(); ++i)
        expect_error_5([&] { c.direct[i](*ctl); }, "direct call " + std::to_string(i));
    // What it keeps of itself still reads.
    EXPECT_EQ(ctl->Name(), "ctl");
}

// The suffix is the class name, so a failure reads as USComboBox rather than as a bare index.
INSTANTIATE_TEST_SUITE_P(Library, StaleControls, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ControlCase>& i) { return std::string(i.param.name); });

}  // namespace
