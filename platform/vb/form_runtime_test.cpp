/*
 * Runs real forms on the headless display and checks what an application would notice: the order
 * of events, focus and keys, the mouse, timers, modal loops, unloading, and form files written and
 * read back. Most tests build a LogForm, often from the text in basic_form, and the test classes
 * append each event to the shared g_log. A test clears that log just before the step it measures,
 * drives the step through the input helpers or the form's own methods, and compares the entries.
 * Input is posted as messages, so a pump must come between a key or click and its check. The
 * fixture resets the window manager around each test and gives it a scratch folder.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"
#include "platform/vb/user_control.h"

namespace {

namespace t = win::testing;
using Log = std::vector<std::string>;
// Shared by the test's forms and controls, so the order between them can be compared as one list.
// SetUp empties it; entries from building a form stay until a test clears them.
Log g_log;

void log(std::string s) { g_log.push_back(std::move(s)); }

// A user control that records its life cycle and takes Enter, Escape and an access key.
class LogControl : public vb::UserControl {
public:
    // DefaultCancel lets the control be a form's Default or Cancel button and take Enter while it
    // has the focus; the Enter and Escape tests rest on it.
    LogControl() {
        DefaultCancel(true);
        ScaleMode(vb::ScaleMode::Pixels);
    }
    std::string class_name() const override { return "LogControl"; }

    std::string Caption;
    std::int32_t Value = 0;
    // Runs inside UserControl_Click before the Click event is raised, so a test can remove the
    // control while its own handler is still on the stack.
    std::function<void(LogControl&)> on_click;
    com::Event<> Click;

    void UserControl_Initialize() override { log(display_name() + ":Initialize"); }
    // Runs for a control added by code, where nothing is stored to read. One loaded from a form
    // file gets ReadProperties in its place.
    void UserControl_InitProperties() override {
        log(display_name() + ":InitProperties");
        Caption = Ambient().DisplayName;
    }
    void UserControl_ReadProperties(com::PropertyBag& b) override {
        log(display_name() + ":ReadProperties");
        // The fallback is the same expression UserControl_WriteProperties gives as the default.
        // The two must stay equal, or a caption left out of the file would come back as something
        // else.
        Caption = b.read_string("Caption", Ambient().DisplayName);
        // As the library's controls do: a value that cannot be converted leaves the field
        // as it was and the next key is read.
        try {
            // The error is swallowed here on purpose: the malformed-file test expects the load to
            // fail all the same, so the loader cannot depend on the control letting the error
            // through.
            Value = b.read_long("Value", 0);
        } catch (const vb::Error&) {
            log(display_name() + ":bad Value");
        }
        // Only a leading ampersand counts: "&Salvar" gives "S" and "Cancelar" gives no key. The
        // size test keeps a lone "&" from yielding an empty key by way of substr.
        AccessKeys(Caption.size() > 1 && Caption[0] == '&' ? Caption.substr(1, 1) : "");
    }
    void UserControl_WriteProperties(com::PropertyBag& b) override {
        // The default follows the value. A value equal to its default is left out of the saved
        // text, which the round-trip test checks with Value.
        b.WriteProperty("Caption", Caption, Ambient().DisplayName);
        b.WriteProperty("Value", Value, 0);
    }
    void UserControl_Resize() override { log(display_name() + ":Resize"); }
    void UserControl_Show() override { log(display_name() + ":Show"); }
    void UserControl_Hide() override { log(display_name() + ":Hide"); }
    void UserControl_Terminate() override { log(display_name() + ":Terminate"); }
    void UserControl_AccessKeyPress(std::int16_t& k) override { log(display_name() + ":AccessKeyPress " + std::to_string(k)); }
    void UserControl_Click() override {
        log(display_name() + ":Click");
        // The hook may remove this very control, and Click is raised after it, so the object has
        // to outlive its removal until this method returns.
        if (on_click) on_click(*this);
        Click.raise();
    }
    void UserControl_KeyPress(std::int16_t& k) override { log(display_name() + ":KeyPress " + std::to_string(k)); }
    void UserControl_AmbientChanged(const std::string& name) override {
        // The flag is read when the notice arrives, so an entry ending in 1 shows that the ambient
        // value had already changed by then.
        log(display_name() + ":AmbientChanged " + name + " " + (Ambient().DisplayAsDefault ? "1" : "0"));
    }
};

class LogForm : public vb::Form {
public:
    // Copied into Cancel on each query; any value but 0 refuses the unload.
    int cancel_query = 0;
    // Hooks that run after their event is logged. Tests use on_load to add controls, since by then
    // the form has a window to hold them.
    std::function<void(LogForm&)> on_load, on_activate;
    void Form_Initialize() override { log("Form:Initialize"); }
    void Form_Load() override {
        log("Form:Load");
        if (on_load) on_load(*this);
    }
    void Form_Activate() override {
        log("Form:Activate");
        if (on_activate) on_activate(*this);
    }
    void Form_QueryUnload(int& Cancel, int mode) override {
        log("Form:QueryUnload " + std::to_string(mode));
        Cancel = cancel_query;
    }
    void Form_Unload(int&) override { log("Form:Unload"); }
    void Form_Resize() override { log("Form:Resize"); }
};

// An application form with its loaded flag, as the application's forms carry one.
class FlagForm : public vb::Form {
public:
    // Starts false and is set only by Form_Load, so it tells a new instance from one that has been
    // loaded.
    bool Carregado = false;
    void Form_Load() override { Carregado = true; }
};

class FormRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so windows, focus or capture left by an earlier test cannot affect this
        // one.
        t::reset_window_manager();
        vb::register_control("LogControl", [] { return com::Ref<vb::Control>(com::make_ref<LogControl>()); });
        g_log.clear();
        // The process id keeps test programs running at the same time out of each other's folder,
        // which TearDown deletes whole.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_forms_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Forms a test left loaded are ended while their windows still exist; resetting the window
        // manager first would take the windows from under them.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text) {
        auto p = (dir_ / name).string();
        // Binary mode writes the bytes as given. The temporary stream closes at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Pumps after the release, so the key has been handled when this returns and the caller can
    // check at once.
    static void key(int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    }
    static void shift_tab() {
        // Shift stays down across the whole Tab press, including the pump inside key(), because
        // the direction is decided when Tab is handled.
        t::key_down(win::VK_SHIFT);
        key(win::VK_TAB);
        t::key_up(win::VK_SHIFT);
        t::pump();
    }
    static std::string focused_name() {
        // The focus may be nowhere, or on a window that belongs to no control; both give an empty
        // name.
        vb::Control* c = vb::control_from_window(win::GetFocus());
        return c ? c->display_name() : "";
    }
    std::filesystem::path dir_;
};

// Holds six controls, counting lblIn inside the picture box; several tests check that number. The
// TabIndex values differ from file order on purpose: btn(0), btn(1), picBox, lblNome, with lblIn
// and imgLogo left without one. btn(0) is the Default button and btn(1) the Cancel button, and
// only btn(0) has an access key.
const char* basic_form = R"(PeliskForm 1
# a form with each kind of control
Begin Form FTeste
    Caption = "Teste"
    ClientWidth = 4800
    ClientHeight = 3000
    Begin PictureBox picBox
        Left = 150
        Top = 150
        Width = 1500
        Height = 750
        TabIndex = 2
        BackColor = &HFF0000
        BorderStyle = 0
        Begin Label lblIn
            Left = 15
            Top = 15
            Width = 600
            Height = 300
            Caption = "Dentro"
        End
    End
    Begin LogControl btn(0)
        Left = 150
        Top = 1500
        Width = 1200
        Height = 450
        TabIndex = 0
        Caption = "&Salvar"
        Default = True
    End
    Begin LogControl btn(1)
        Left = 1500
        Top = 1500
        Width = 1200
        Height = 450
        TabIndex = 1
        Caption = "Cancelar"
        Cancel = True
        Value = 7
    End
    Begin Label lblNome
        Caption = "&Nome"
        TabIndex = 3
    End
    Begin Image imgLogo
        Left = 3000
        Top = 150
    End
End
)";

TEST_F(FormRuntime, LoadShowUnloadRaisesTheLifeCycleInOrder) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FTeste.form", basic_form));
    // There is no call to Load: Show has to load the form first, and the expected log includes
    // that part.
    form->Show();
    ASSERT_TRUE(form->loaded());
    EXPECT_EQ(form->Name(), "FTeste");
    EXPECT_EQ(form->Caption(), "Teste");
    EXPECT_EQ(form->ScaleWidth(), 4800.0f);
    EXPECT_EQ(form->controls().Count(), 6);
    // Each control is initialised, read and sized before the next one begins, and all of that
    // precedes Form:Load, so Form_Load can use finished controls. The Show entries come only once
    // the form appears, and Activate is last. The picture box, labels and image write no entries.
    Log expected = {"Form:Initialize", "btn(0):Initialize", "btn(0):ReadProperties", "btn(0):Resize",
                    "btn(1):Initialize", "btn(1):ReadProperties", "btn(1):Resize", "Form:Load",
                    "Form:Resize", "btn(0):Show", "btn(1):Show", "Form:Activate"};
    EXPECT_EQ(g_log, expected);

    auto& pic = static_cast<vb::PictureBox&>(form->controls().Item("picBox"));
    EXPECT_EQ(pic.Left(), 150.0f);
    EXPECT_EQ(pic.Width(), 1500.0f);
    // bounds() is in pixels while Width is in twips: 1500 / 15 is 100.
    EXPECT_EQ(pic.bounds().right - pic.bounds().left, 100);
    auto& inner = form->controls().Item("lblIn");
    EXPECT_EQ(inner.Container(), &pic);
    // A label has no window: the picture box's surface paints it.
    EXPECT_FALSE(inner.hWnd());
    EXPECT_EQ(inner.container_surface(), static_cast<vb::Surface*>(&pic));
    auto& b1 = static_cast<LogControl&>(form->controls().Item("btn", 1));
    EXPECT_EQ(b1.Value, 7);
    EXPECT_EQ(static_cast<LogControl&>(form->controls().Item("btn", 0)).Caption, "&Salvar");
    // The ambient name leaves out the array index, unlike display_name(), which gives "btn(1)".
    EXPECT_EQ(b1.Ambient().DisplayName, "btn");
    EXPECT_TRUE(b1.Ambient().UserMode);
    t::pump();
    // The picture box's back colour reaches the screen (red in the low byte of &HFF0000).
    win::POINT p = t::screen_point(pic.hWnd(), 80, 40);
    // Pixel 80,40 of the picture box lies clear of lblIn, which ends at 41,21, so the colour found
    // there is the box's own background.
    win::POINT f = t::screen_point(form->hWnd(), 0, 0);
    win::RECT wr{};
    win::GetWindowRect(form->hWnd(), &wr);
    // The frame is indexed from the window's corner, caption and border included, so the window's
    // screen position is subtracted. &HFF0000 keeps blue in its high byte and therefore equals
    // RGB(0, 0, 255).
    EXPECT_EQ(t::frame_pixel(form->hWnd(), p.x - wr.left, p.y - wr.top), win::RGB(0, 0, 255));
    (void)f;

    g_log.clear();
    EXPECT_TRUE(form->Unload());
    EXPECT_FALSE(form->loaded());
    // Mode 1 means that code asked for the unload. Controls hide in the order they were made and
    // terminate in reverse, and both come after Form:Unload, so that handler still finds them in
    // place.
    Log after = {"Form:QueryUnload 1", "Form:Unload", "btn(0):Hide", "btn(1):Hide", "btn(1):Terminate", "btn(0):Terminate"};
    EXPECT_EQ(g_log, after);
    EXPECT_TRUE(vb::Forms().empty());
}

TEST_F(FormRuntime, MinimisingAndRestoringRaiseResizeWithTheirWindowState) {
    auto f = com::make_ref<LogForm>();
    f->Show();
    t::pump();
    // Showing the form raised a Resize too; without this the count below would be 2.
    g_log.clear();
    f->WindowState(1);
    t::pump();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Form:Resize"), 1);
    EXPECT_EQ(f->WindowState(), 1);
    g_log.clear();
    f->WindowState(0);
    t::pump();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Form:Resize"), 1);
    EXPECT_EQ(f->WindowState(), 0);
}

TEST_F(FormRuntime, QueryUnloadCancelsAndTheCloseBoxAsksWithMode0) {
    auto form = com::make_ref<LogForm>();
    form->cancel_query = 1;
    form->Show();
    // A refused unload is reported by the return value, not by an error, and the form stays loaded
    // and usable.
    EXPECT_FALSE(form->Unload());
    EXPECT_TRUE(form->loaded());
    g_log.clear();
    win::SendMessage(form->hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    // cancel_query is still 1, so the log stops after the question. Mode 0 tells the form that the
    // user closed it, where Unload from code gives 1.
    EXPECT_EQ(g_log, (Log{"Form:QueryUnload 0"}));
    form->cancel_query = 0;
    // With the refusal lifted, the same kind of request goes through to the end.
    win::SendMessage(form->hWnd(), win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->loaded());
}

TEST_F(FormRuntime, ControlsAddMakesANewHiddenInstance) {
    auto form = com::make_ref<LogForm>();
    form->Load();
    g_log.clear();
    // The part before the dot is a library name; the class was registered as plain "LogControl".
    auto& c = form->controls().Add("Pelisk2012.LogControl", "novo");
    // InitProperties takes the place of ReadProperties, and there is no Show entry because a
    // control added by code starts hidden.
    EXPECT_EQ(g_log, (Log{"novo:Initialize", "novo:InitProperties", "novo:Resize"}));
    EXPECT_FALSE(c.Visible());
    EXPECT_EQ(static_cast<LogControl&>(c).Caption, "novo");
    auto& pic = form->controls().Add("VB.PictureBox", "pic");
    EXPECT_EQ(pic.class_name(), "PictureBox");
    EXPECT_THROW(form->controls().Add("VB.PictureBox", "PIC"), vb::Error);  // names ignore case
    try {
        form->controls().Add("Nada.Desconhecido", "x");
        FAIL();
    } catch (const vb::Error& e) {
        // The same number that an unknown class in a form file gives.
        EXPECT_EQ(e.number(), 711);
    }
    // The third argument is the container; the calls before it leave it out and add straight to
    // the form.
    form->controls().Add("Label", "lbl", &pic);
    EXPECT_THROW(form->controls().Add("Label", "lbl2", &form->controls().Item("lbl")), vb::Error);  // not a container
    // Removing a container removes what it holds.
    form->controls().Remove("pic");
    EXPECT_EQ(form->controls().find("lbl"), nullptr);
    // Only "novo" is left. The count also shows that the three refused additions, PIC, x and lbl2,
    // left nothing behind.
    EXPECT_EQ(form->controls().Count(), 1);
}

TEST_F(FormRuntime, ModalShowIsANestedLoopEndedByUnload) {
    auto owner = com::make_ref<LogForm>();
    owner->Show();
    auto dialog = com::make_ref<LogForm>();
    // Starts as true, so finding it false afterwards proves that the handler ran and saw the owner
    // disabled.
    bool owner_enabled_inside = true;
    dialog->on_load = [&](LogForm& f) {
        auto& tm = static_cast<vb::TimerControl&>(f.controls().Add("Timer", "tmr"));
        // Show(1) does not return while the dialog is open, so something inside its loop has to
        // end it; this timer does.
        tm.Interval(50);
        tm.TimerEvent.connect([&] {
            owner_enabled_inside = win::IsWindowEnabled(owner->hWnd());
            log("tick");
            f.Unload();
        });
    };
    dialog->Show(1, owner.get());
    EXPECT_FALSE(dialog->loaded());
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_TRUE(win::IsWindowEnabled(owner->hWnd()));
    // Unloading inside the handler must also stop the timer, or more ticks would be counted.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "tick"), 1);
    // A visible form cannot be shown modally.
    owner->Show();
    try {
        owner->Show(1);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 400);
    }
}

TEST_F(FormRuntime, ModalShowEndsWhenHidden) {
    auto dialog = com::make_ref<LogForm>();
    // WM_NULL does nothing when handled; it only puts a message into the queue once the dialog is
    // active.
    dialog->on_activate = [](LogForm& f) { win::PostMessage(f.hWnd(), win::WM_NULL, 0, 0); };
    dialog->on_load = [](LogForm& f) {
        auto& tm = static_cast<vb::TimerControl&>(f.controls().Add("Timer", "tmr"));
        tm.Interval(10);
        tm.TimerEvent.connect([&f] { f.Hide(); });
    };
    dialog->Show(1);
    // Hiding ends the modal loop but keeps the form loaded, so a caller can still read what was
    // entered in it.
    EXPECT_TRUE(dialog->loaded());
    EXPECT_FALSE(dialog->Visible());
}

// A modal form shown without an owner is named to the desktop's window manager as owned by
// the window it was called from, and as the one that window waits on; shown again without
// being modal, by nobody.
TEST_F(FormRuntime, AModalFormOfNoOwnerIsKeptAboveTheCallerOnTheDesktop) {
    auto principal = com::make_ref<LogForm>();
    principal->Show();
    auto dialog = com::make_ref<LogForm>();
    std::uint32_t owner_inside = 0;
    bool modal_inside = false;
    dialog->on_load = [&](LogForm& f) {
        auto& tm = static_cast<vb::TimerControl&>(f.controls().Add("Timer", "tmr"));
        tm.Interval(20);
        tm.TimerEvent.connect([&] {
            // Looked up from inside the modal loop, because the display's record of the dialog is
            // what is being tested and it changes once the loop ends.
            const auto* shown = t::headless_display().window(f.hWnd().id);
            ASSERT_NE(shown, nullptr);
            owner_inside = shown->owner;
            modal_inside = shown->modal;
            // Left enabled, the timer could fire again and hide the dialog after it is shown
            // without being modal.
            tm.Enabled(false);
            f.Hide();
        });
    };
    dialog->Show(1);
    EXPECT_EQ(owner_inside, principal->hWnd().id);
    EXPECT_TRUE(modal_inside);
    // The window itself still has no owner. The relation is told to the display alone, so code
    // that asks GetWindow sees what the program set.
    EXPECT_EQ(win::GetWindow(dialog->hWnd(), win::GW_OWNER), win::HWND{});
    dialog->Show();
    // Owner 0 is no owner: the relation from the modal showing must not linger.
    EXPECT_EQ(t::headless_display().window(dialog->hWnd().id)->owner, 0u);
    dialog->Unload();
    principal->Unload();
}

// Another program takes the keyboard and gives it back: meanwhile the program has no active
// window and no focus, and the form's caption shows it inactive; then the form is active
// again with the focus on the box that had it. Activate speaks of the program's own forms
// only: the trip raises none.
TEST_F(FormRuntime, AnotherProgramTakesTheKeyboardAndGivesItBack) {
    auto form = com::make_ref<LogForm>();
    // The form is read from memory, so no file is involved.
    form->form_text("FDois", R"(PeliskForm 1
Begin Form FDois
    Caption = "Dois"
    Begin TextBox txtA
        TabIndex = 0
    End
    Begin TextBox txtB
        Top = 600
        TabIndex = 1
    End
End
)");
    form->Show();
    t::pump();
    const win::HWND b = form->controls().Item("txtB").hWnd();
    // txtB is second in the tab order. Were the focus merely sent to the first box on return, it
    // would land on txtA and the check below would fail.
    win::SetFocus(b);
    t::pump();
    const auto activations = std::count(g_log.begin(), g_log.end(), "Form:Activate");
    auto caption_pixel = [&] {
        int w = 0;
        const std::vector<std::uint32_t> frame = t::composed_frame(form->hWnd(), &w);
        // Pixels lie row after row, so this is the middle of row 10, inside the caption. The mask
        // drops the top byte, which is no part of the colour.
        return frame.at(static_cast<std::size_t>(10 * w + w / 2)) & 0xFFFFFF;
    };
    const auto colour = [](int index) { return static_cast<std::uint32_t>(win::GetSysColor(index)); };
    // GetSysColor keeps red in the low byte while the frame keeps it in the third, so the outer
    // two bytes change places: 0x123456 becomes 0x563412.
    const auto rgb = [](std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    EXPECT_EQ(caption_pixel(), rgb(colour(win::COLOR_ACTIVECAPTION)));

    // The event names no window, since the keyboard leaves the program as a whole; the one that
    // brings it back names the window to activate.
    display::Event away;
    away.kind = display::EventKind::Deactivated;
    t::headless_display().post_event(away);
    t::pump();
    EXPECT_EQ(win::GetActiveWindow(), win::HWND{});
    EXPECT_EQ(win::GetFocus(), win::HWND{});
    EXPECT_EQ(caption_pixel(), rgb(colour(win::COLOR_INACTIVECAPTION)));

    display::Event back;
    back.kind = display::EventKind::Activated;
    back.window = form->hWnd().id;
    t::headless_display().post_event(back);
    t::pump();
    EXPECT_EQ(win::GetActiveWindow(), form->hWnd());
    EXPECT_EQ(win::GetFocus(), b);
    EXPECT_EQ(caption_pixel(), rgb(colour(win::COLOR_ACTIVECAPTION)));
    // Compared with the count taken before the trip, because showing the form had already raised
    // one.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Form:Activate"), activations);
}

// A form placed with its caption above or left of the screen (centred on a screen smaller than
// it) is shown with its caption on the work area. One the user can size is made to fit the work
// area and lays itself out for that size (Form_Resize); a fixed one (a dialog, a message box)
// keeps its size, and one whose caption is on the work area stays where it was put.
TEST_F(FormRuntime, AFormIsShownWithItsCaptionOnTheWorkArea) {
    struct Medida : vb::Form {
        // Keeps the height seen by the latest Form_Resize. If that handler did not run, it stays 0
        // and the comparison at the end fails.
        float altura = 0;
        void Form_Resize() override { altura = ScaleHeight(); }
    };
    const display::Rect wa = t::headless_display().work_area();
    const int W = wa.right - wa.left, H = wa.bottom - wa.top;
    struct Case {
        const char* what;
        int border;
        win::RECT put, expected;
    };
    // Style 2 can be sized by the user and 3 is a fixed dialog. A sizable form is cut to the work
    // area only when its caption lay outside it, so the third case keeps its overhang below. The
    // fixed dialog put from -60 to H + 60 is H + 120 tall, and moves to wa.top with that height
    // kept.
    for (const Case& c : {
             Case{"sizable, taller than the screen, centred", 2, {100, -60, 900, wa.bottom + 60}, {100, wa.top, 900, wa.bottom}},
             Case{"sizable, wider and taller", 2, {-40, -30, wa.right + 40, wa.bottom + 30}, {wa.left, wa.top, wa.right, wa.bottom}},
             Case{"sizable, past the bottom", 2, {200, wa.bottom - 100, 800, wa.bottom + 300}, {200, wa.bottom - 100, 800, wa.bottom + 300}},
             Case{"fixed dialog, taller than the screen", 3, {100, -60, 500, H + 60}, {100, wa.top, 500, wa.top + H + 120}},
             Case{"fixed dialog, left of the screen", 3, {-50, 100, W - 50, 300}, {wa.left, 100, wa.left + W, 300}},
             Case{"on the work area", 2, {200, 150, 840, 630}, {200, 150, 840, 630}}}) {
        SCOPED_TRACE(c.what);
        auto form = com::make_ref<Medida>();
        const std::string texto = "PeliskForm 1\nBegin Form FGrande\n    BorderStyle = " + std::to_string(c.border) + "\nEnd\n";
        form->form_text("FGrande", texto);
        form->Load();
        // Placed after Load and before Show, so any correction of the position is Show's doing.
        // MoveWindow wants a width and a height, hence the differences.
        win::MoveWindow(form->hWnd(), c.put.left, c.put.top, c.put.right - c.put.left, c.put.bottom - c.put.top, win::FALSE);
        form->Show();
        win::RECT r{}, client{};
        win::GetWindowRect(form->hWnd(), &r);
        win::GetClientRect(form->hWnd(), &client);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        // A client rectangle starts at 0, so its bottom is the height in pixels; times 15 gives
        // twips, the unit ScaleHeight uses here.
        EXPECT_EQ(form->altura, static_cast<float>(client.bottom * 15)) << "Form_Resize never heard the size it has";
        form->Unload();
    }
}

TEST_F(FormRuntime, DefaultInstanceIsFreshAfterUnload) {
    vb::DefaultInstance<FlagForm> form;
    EXPECT_FALSE(form.exists());
    // Reaching through the arrow makes the instance but does not load it, so the flag is still
    // false.
    EXPECT_FALSE(form->Carregado);
    form->Show();
    EXPECT_TRUE(form->Carregado);
    FlagForm* first = &form.get();
    form->Unload();
    EXPECT_FALSE(form.exists());
    // This access makes a second instance after the unload. The first one had the flag set, so
    // false shows that no state was carried over.
    EXPECT_FALSE(form->Carregado);
    EXPECT_FALSE(form->loaded());
    (void)first;
}

TEST_F(FormRuntime, TabIndexRenumbersAsTheRuntimeDoes) {
    auto form = com::make_ref<LogForm>();
    form->Load();
    auto& c = form->controls();
    // Each new control takes the last place, which gives a to d the indexes 0 to 3.
    for (const char* n : {"a", "b", "c", "d"}) c.Add("PictureBox", n);
    auto order = [&] {
        std::string s;
        for (vb::Control* x : form->tab_order()) s += x->Name();
        return s;
    };
    EXPECT_EQ(order(), "abcd");
    // Moving d to the front pushes the others back by one, so a goes from 0 to 1 and no two
    // controls share an index.
    c.Item("d").TabIndex(0);
    EXPECT_EQ(order(), "dabc");
    EXPECT_EQ(c.Item("a").TabIndex(), 1);
    c.Item("a").TabIndex(99);  // past the end: the last place
    EXPECT_EQ(order(), "dbca");
    EXPECT_EQ(c.Item("a").TabIndex(), 3);
    // Too large a value is pulled back to the end, but a negative one is an error.
    EXPECT_THROW(c.Item("a").TabIndex(-1), vb::Error);
    // Removing b from "dbca" closes the gap, so a moves from 3 to 2.
    c.Remove("b");
    EXPECT_EQ(order(), "dca");
    EXPECT_EQ(c.Item("a").TabIndex(), 2);
    // A timer has no place in the tab order.
    c.Add("Timer", "t");
    EXPECT_EQ(order(), "dca");
}

TEST_F(FormRuntime, TabWalksTheTabOrderAndSkipsWhatCannotTakeTheFocus) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FTab.form", basic_form));
    form->Show();
    t::pump();
    // The stored TabIndex values give btn(0), btn(1), picBox, lblNome, then the rest.
    std::string order;
    for (vb::Control* x : form->tab_order()) order += x->display_name() + " ";
    EXPECT_EQ(order, "btn(0) btn(1) picBox lblNome lblIn imgLogo ");
    // Showing the form gives the focus to the first control in tab order, not the first in the
    // file, which is picBox.
    EXPECT_EQ(focused_name(), "btn(0)");
    key(win::VK_TAB);
    EXPECT_EQ(focused_name(), "btn(1)");
    key(win::VK_TAB);
    EXPECT_EQ(focused_name(), "picBox");
    key(win::VK_TAB);  // labels and images never take the focus: back to the start
    EXPECT_EQ(focused_name(), "btn(0)");
    // Going backwards wraps as well: from the first stop to the last one that can take the focus.
    shift_tab();
    EXPECT_EQ(focused_name(), "picBox");
    // With btn(1) disabled and btn(0) no longer a tab stop, picBox is the sole candidate, and Tab
    // has to come back to it without looping forever.
    form->controls().Item("btn", 1).Enabled(false);
    form->controls().Item("btn", 0).TabStop(false);
    key(win::VK_TAB);
    EXPECT_EQ(focused_name(), "picBox");
    form->controls().Item("btn", 0).TabStop(true);
    // btn(1) is still disabled, so the next stop after picBox is btn(0).
    vb::SendKeys("{TAB}");
    t::pump();
    EXPECT_EQ(focused_name(), "btn(0)");
    // The plus sign holds Shift for the key that follows it.
    vb::SendKeys("+{TAB}");
    t::pump();
    EXPECT_EQ(focused_name(), "picBox");
    // The tab key reaches no control as a key press.
    for (auto& e : g_log) EXPECT_EQ(e.find("KeyPress 9"), std::string::npos) << e;
    // A key name that SendKeys does not know is an error and is not typed as text.
    EXPECT_THROW(vb::SendKeys("{NOPE}"), vb::Error);
}

TEST_F(FormRuntime, EnterAndEscapeGoToTheDefaultAndCancelControls) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FKeys.form", basic_form));
    form->Show();
    t::pump();
    auto& pic = form->controls().Item("picBox");
    // A picture box does not claim Enter or Escape, so both keys fall through to the form's
    // Default and Cancel controls.
    pic.SetFocus();
    t::pump();
    g_log.clear();
    key(win::VK_RETURN);
    key(win::VK_ESCAPE);
    // 13 and 27 are the character codes of Enter and Escape. Both keys arrive as an access key
    // press, so one handler serves all the ways to trigger a button.
    EXPECT_EQ(g_log, (Log{"btn(0):AccessKeyPress 13", "btn(1):AccessKeyPress 27"}));
    // A default-capable control with the focus takes Enter itself.
    form->controls().Item("btn", 1).SetFocus();
    t::pump();
    g_log.clear();
    key(win::VK_RETURN);
    // btn(0) is still the form's Default, yet it hears nothing while another default-capable
    // control has the focus.
    EXPECT_EQ(g_log, (Log{"btn(1):AccessKeyPress 13"}));
    // Alt plus the access key.
    g_log.clear();
    t::key_down(win::VK_MENU);
    // The key is given as a capital letter, but the control receives 115, the code of a small "s".
    key('S');
    t::key_up(win::VK_MENU);
    t::pump();
    // The access key moves the focus first (btn(1) stops showing as the default).
    EXPECT_EQ(g_log, (Log{"btn(1):AmbientChanged DisplayAsDefault 0", "btn(0):AmbientChanged DisplayAsDefault 1",
                          "btn(0):AccessKeyPress 115"}));
    EXPECT_EQ(focused_name(), "btn(0)");
    // From a field, the keyboard is back in it once the command ran (it stayed on the button).
    pic.SetFocus();
    t::pump();
    g_log.clear();
    t::key_down(win::VK_MENU);
    key('S');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "btn(0):AccessKeyPress 115"), g_log.end());
    // Here the focus came from a picture box, so it goes back there. In the case before, it came
    // from another button and stayed on the one pressed.
    EXPECT_EQ(focused_name(), "picBox");
    // A disabled default control takes nothing.
    form->controls().Item("btn", 0).Enabled(false);
    pic.SetFocus();
    g_log.clear();
    key(win::VK_RETURN);
    // Enter is simply lost: it must not pass on to btn(1), which could also act as a default.
    EXPECT_TRUE(g_log.empty());
    // A default-capable control with the focus shows as the default; the Default control
    // stops showing so until the focus leaves it.
    form->controls().Item("btn", 0).Enabled(true);
    pic.SetFocus();
    t::pump();
    g_log.clear();
    form->controls().Item("btn", 1).SetFocus();
    t::pump();
    // The control losing the mark is told before the one gaining it, so at no moment do two show
    // as the default.
    EXPECT_EQ(g_log, (Log{"btn(0):AmbientChanged DisplayAsDefault 0", "btn(1):AmbientChanged DisplayAsDefault 1"}));
    g_log.clear();
    pic.SetFocus();
    t::pump();
    EXPECT_EQ(g_log, (Log{"btn(1):AmbientChanged DisplayAsDefault 0", "btn(0):AmbientChanged DisplayAsDefault 1"}));
    // Moving Default to another control takes it from the first.
    form->controls().Item("btn", 1).Default(true);
    // A form has at most one Default control; setting it on one clears it on the other.
    EXPECT_FALSE(form->controls().Item("btn", 0).Default());
    EXPECT_EQ(form->default_control(), &form->controls().Item("btn", 1));
}

TEST_F(FormRuntime, MouseEventsAndClickOrder) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FMouse.form", basic_form));
    form->Show();
    t::pump();
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Item("picBox"));
    // In pixels the reported position equals the point passed to screen_point. The points used
    // below all lie outside lblIn, which would otherwise cover the box.
    pic.ScaleMode(vb::ScaleMode::Pixels);
    Log order;
    pic.MouseDown.connect([&](std::int16_t& b, std::int16_t&, float& x, float& y) {
        order.push_back("down " + std::to_string(b) + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    });
    pic.MouseUp.connect([&](std::int16_t& b, std::int16_t&, float&, float&) { order.push_back("up " + std::to_string(b)); });
    pic.Click.connect([&] { order.push_back("click"); });
    pic.DblClick.connect([&] { order.push_back("dblclick"); });
    win::POINT p = t::screen_point(pic.hWnd(), 60, 30);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(order, (Log{"down 1 60,30", "up 1", "click"}));
    order.clear();
    // Each case at its own point, so no press pairs with the one before it.
    p = t::screen_point(pic.hWnd(), 80, 10);
    t::click(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    // The second press of a pair brings DblClick where the first brought MouseDown and raises no
    // Click of its own, but its release still gives MouseUp.
    EXPECT_EQ(order, (Log{"down 1 80,10", "up 1", "click", "dblclick", "up 1"}));
    order.clear();
    // Pressed inside, released outside: no click.
    p = t::screen_point(pic.hWnd(), 40, 45);
    t::press(p.x, p.y);
    // 500 pixels to the right is well past the box, which is 100 wide. The box still gets the
    // release, because it holds the mouse from the press on.
    t::move_mouse(p.x + 500, p.y);
    t::release(p.x + 500, p.y);
    t::pump();
    EXPECT_EQ(order, (Log{"down 1 40,45", "up 1"}));
}

TEST_F(FormRuntime, AControlRemovedOrItsFormUnloadedInsideItsOwnClickDoesNotCrash) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FGone.form", basic_form));
    form->Show();
    t::pump();
    auto& b0 = static_cast<LogControl&>(form->controls().Item("btn", 0));
    // LogControl goes on to raise Click after this hook, so the removal happens in the middle of
    // its own click.
    b0.on_click = [&](LogControl& self) { self.Parent()->controls().remove(self); };
    win::POINT p = t::screen_point(b0.hWnd(), 3, 3);
    t::click(p.x, p.y);
    t::pump();
    // b0 must not be touched from here on; the control is looked up by name instead.
    EXPECT_EQ(form->controls().find("btn", 0), nullptr);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "btn(0):Terminate"), g_log.end());
    auto& b1 = static_cast<LogControl&>(form->controls().Item("btn", 1));
    // This goes further than the removal: the whole form, with the control whose event is running,
    // is unloaded. The local reference keeps the form object itself, so loaded() can still be
    // asked.
    b1.Click.connect([&] { form->Unload(); });
    p = t::screen_point(b1.hWnd(), 3, 3);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_FALSE(form->loaded());
}

TEST_F(FormRuntime, SavedFormFilesFollowTheUmaskAndKeepTheirMode) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FModes.form", basic_form));
    form->Load();
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Item("picBox"));
    std::vector<std::uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    pic.Picture(com::Picture::from_pixels(2, 2, px.data()));  // so that a side file is written too
    auto mode_of = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // The mask drops the file type from st_mode and leaves the permission bits.
        return st.st_mode & 07777;
    };
    const std::string saved = (dir_ / "Modes.form").string();
    const std::string side = vb::side_file_path(saved);
    // A new file asks for 0666, and a mask of 002 takes away writing by others, which leaves 0664.
    const mode_t old_mask = ::umask(002);
    vb::save_form_file(*form, saved);
    EXPECT_EQ(mode_of(saved), 0664u);
    EXPECT_EQ(mode_of(side), 0664u);
    ASSERT_EQ(::chmod(saved.c_str(), 0640), 0);
    ::umask(077);
    // Under a mask of 077 a new file would get 0600. Finding 0640 shows that the mode of the file
    // being replaced was carried over.
    vb::save_form_file(*form, saved);
    EXPECT_EQ(mode_of(saved), 0640u);
    ::umask(old_mask);
    // A read-only form file is not replaced.
    ASSERT_EQ(::chmod(saved.c_str(), 0444), 0);
    // A folder that can be written to allows a read-only file to be replaced by renaming, so the
    // save has to refuse by itself.
    EXPECT_THROW(vb::save_form_file(*form, saved), vb::Error);
    EXPECT_EQ(mode_of(saved), 0444u);
    ASSERT_EQ(::chmod(saved.c_str(), 0644), 0);
}

TEST_F(FormRuntime, SaveAndLoadRoundTripThroughWriteAndReadProperties) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FRound.form", basic_form));
    form->Load();
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Item("picBox"));
    std::vector<std::uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // A picture cannot be written as text, so this forces a side file and a reference to it.
    pic.Picture(com::Picture::from_pixels(2, 2, px.data()));
    auto font = com::make_ref<com::Font>("Tahoma", 9.75, true, false);
    form->Font(font);
    // The accent, the quotes and the line break each need care in a format of quoted, line-based
    // values.
    form->Caption("Título \"novo\"\nlinha");
    // basic_form stores 7 here and the other button already has 0, so the word "Value =" must be
    // absent from the whole saved text.
    static_cast<LogControl&>(form->controls().Item("btn", 1)).Value = 0;  // back to its default
    form->controls().Item("lblNome").Tag = "x";
    std::string saved = (dir_ / "Saved.form").string();
    vb::save_form_file(*form, saved);
    EXPECT_TRUE(std::filesystem::exists(vb::side_file_path(saved)));
    std::string text;
    {
        std::ifstream in(saved);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Records in the side file are numbered from 0, and this is the only one.
    EXPECT_NE(text.find("Picture = Picture(0)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Value ="), std::string::npos) << "a default is not written:\n" << text;

    auto again = com::make_ref<LogForm>();
    again->form_file(saved);
    again->Load();
    EXPECT_EQ(again->Caption(), "Título \"novo\"\nlinha");
    // The loaded font is another object, so its values are compared and not its address.
    EXPECT_TRUE(again->Font()->same_values(*font));
    auto& pic2 = static_cast<vb::PictureBox&>(again->controls().Item("picBox"));
    ASSERT_TRUE(pic2.Picture());
    EXPECT_EQ(pic2.Picture()->pixels(), px);
    EXPECT_EQ(pic2.BackColor(), 0xFF0000u);
    EXPECT_EQ(pic2.BorderStyle(), 0);
    EXPECT_EQ(again->controls().Item("lblIn").Container(), &pic2);
    EXPECT_EQ(again->controls().Item("lblNome").Tag, "x");
    // Default and Cancel must come back as the form's own choice, not just as a flag on each
    // button.
    EXPECT_EQ(again->default_control(), &again->controls().Item("btn", 0));
    EXPECT_EQ(again->cancel_control(), &again->controls().Item("btn", 1));
    std::string order1, order2;
    for (auto* c : form->tab_order()) order1 += c->display_name();
    for (auto* c : again->tab_order()) order2 += c->display_name();
    // Tab order is compared as a whole, since controls without a stored TabIndex in the first file
    // must also return to the same places.
    EXPECT_EQ(order1, order2);
    // Saving the reloaded form gives the same text.
    std::string saved2 = (dir_ / "Saved2.form").string();
    vb::save_form_file(*again, saved2);
    std::string text2;
    {
        std::ifstream in(saved2);
        text2.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Equal texts show that loading loses and adds nothing that saving would write. The side files
    // are not compared here.
    EXPECT_EQ(text, text2);
}

// One faulty text and what the error must say about it. An empty `property` means that the fault
// belongs to the control as a whole and no property name is looked for.
struct BadCase {
    const char* what;
    std::string text;
    std::string control, property;
    int number;
};

TEST_F(FormRuntime, MalformedFormFilesFailNamingFileControlAndProperty) {
    auto with = [](const std::string& body) { return "PeliskForm 1\nBegin Form FMal\n" + body + "End\n"; };
    // LogControl catches the conversion error for Value itself, yet that case must fail the load
    // like the others. For content in a label the error names l4, the label that cannot hold
    // anything, and not the inner l5.
    std::vector<BadCase> cases = {
        {"unknown control", with("Begin Botao3D b1\nEnd\n"), "b1", "", 711},
        {"unreadable value", with("Begin PictureBox p1\nLeft = abc\nEnd\n"), "p1", "Left", 380},
        {"wrong type for the control", with("Begin LogControl u1\nValue = \"muito\"\nEnd\n"), "u1", "Value", 380},
        {"value out of range", with("Begin PictureBox p2\nBorderStyle = 9\nEnd\n"), "p2", "BorderStyle", 380},
        {"negative size", with("Begin Label l1\nWidth = -15\nEnd\n"), "l1", "Width", 380},
        {"missing side file", with("Begin Image i1\nPicture = Picture(0)\nEnd\n"), "i1", "Picture", 53},
        {"form value", "PeliskForm 1\nBegin Form FMal\nBorderStyle = \"x\"\nEnd\n", "FMal", "BorderStyle", 380},
        {"bad font", with("Begin Label l2\nFont = Font(Name=\"Arial\", Size=zero)\nEnd\n"), "l2", "Font", 380},
        {"repeated key", with("Begin Label l3\nTag = \"a\"\nTag = \"b\"\nEnd\n"), "l3", "Tag", 380},
        {"content in a label", with("Begin Label l4\nBegin Label l5\nEnd\nEnd\n"), "l4", "", 380},
    };
    for (auto& bc : cases) {
        // The place in the list goes into the file name, so a path found in the error can only be
        // that of the current case.
        std::string path = write(std::string("bad_") + std::to_string(&bc - cases.data()) + ".form", bc.text);
        auto form = com::make_ref<LogForm>();
        form->form_file(path);
        try {
            form->Load();
            ADD_FAILURE() << bc.what << ": loaded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), bc.number) << bc.what << ": " << e.description();
            EXPECT_NE(e.description().find(path), std::string::npos) << bc.what << ": " << e.description();
            EXPECT_NE(e.description().find("control \"" + bc.control + "\""), std::string::npos) << bc.what << ": " << e.description();
            if (!bc.property.empty()) {
                EXPECT_NE(e.description().find("property \"" + bc.property + "\""), std::string::npos) << bc.what << ": " << e.description();
            }
        }
        EXPECT_FALSE(form->loaded()) << bc.what;
        // A form that failed halfway must not stay registered, or TearDown and later cases would
        // meet it.
        EXPECT_TRUE(vb::Forms().empty()) << bc.what;
    }
    // Syntax faults name the line.
    for (std::string text : {std::string("not a form\n"), std::string("PeliskForm 1\nBegin Form F\nBegin Label x\nEnd\n"),
                             std::string("PeliskForm 1\nBegin Label F\nEnd\n")}) {
        // The three texts lack the header, leave the form's block open, and begin with a Label
        // where the Form should be. There may be no control to name yet, so the line is what helps
        // the reader.
        auto form = com::make_ref<LogForm>();
        form->form_file(write("syntax.form", text));
        try {
            form->Load();
            ADD_FAILURE() << text;
        } catch (const vb::Error& e) {
            EXPECT_NE(e.description().find("line"), std::string::npos) << e.description();
        }
    }
    // A damaged side file.
    std::string p = write("side.form", with("Begin Image i1\nPicture = Picture(0)\nEnd\n"));
    write("side.formx", "PFXS\x01\0\0\0\x05\0\0\0");
    auto form = com::make_ref<LogForm>();
    form->form_file(p);
    EXPECT_THROW(form->Load(), vb::Error);
}

TEST_F(FormRuntime, UserControlSurfaceAndHostServices) {
    auto form = com::make_ref<LogForm>();
    form->Show();
    auto& uc = static_cast<LogControl&>(form->controls().Add("LogControl", "uc"));
    // 300 twips is 20 pixels, the size of the mask below, so one mask pixel covers one pixel of
    // the control.
    uc.Move(0, 0, 300, 300);
    uc.Visible(true);
    std::vector<std::string> changed;
    uc.PropertyChangedNotice.connect([&](const std::string& n) { changed.push_back(n); });
    uc.PropertyChanged("Caption");
    EXPECT_EQ(changed, (std::vector<std::string>{"Caption"}));
    // The name is raised as a notice and also remembered, so a host that was not listening can
    // still find out.
    EXPECT_TRUE(uc.changed_properties().count("Caption"));
    EXPECT_FALSE(uc.Ambient().DisplayAsDefault);
    uc.Default(true);
    EXPECT_TRUE(uc.Ambient().DisplayAsDefault);
    // Switching the form to design mode reaches a control that already exists, since its ambient
    // value follows the form.
    form->user_mode(false);
    EXPECT_FALSE(uc.Ambient().UserMode);
    // The persistent image keeps what was drawn.
    win::HDC dc = uc.hDC();
    win::SetPixel(dc, 3, 4, win::RGB(1, 2, 3));
    t::pump();
    EXPECT_EQ(t::surface_pixel(uc.hWnd(), 3, 4), win::RGB(1, 2, 3));
    // Transparent: only the mask picture's pixels that differ from the mask colour show.
    std::vector<std::uint32_t> mask(20 * 20, 0xC0C0C0);
    // Blackens one pixel in each row, at i * 20 + i, which makes a diagonal. The mask colour is
    // not set in this test, so the result rests on 0xC0C0C0 being the control's own default.
    for (int i = 0; i < 20; ++i) mask[static_cast<std::size_t>(i) * 20 + i] = 0x000000;
    uc.MaskPicture(com::Picture::from_pixels(20, 20, mask.data()));
    uc.BackStyle(0);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first and
    // reused for each query. It stays the test's own and is deleted at the end.
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(win::GetWindowRgn(uc.hWnd(), rgn), 0);
    // 5,5 lies on the diagonal and 5,6 just beside it.
    EXPECT_TRUE(win::PtInRegion(rgn, 5, 5));
    EXPECT_FALSE(win::PtInRegion(rgn, 5, 6));
    // The same pixels again keep the region; a region given meanwhile by other code is
    // replaced by the mask's again; other pixels make another region.
    uc.MaskPicture(com::Picture::from_pixels(20, 20, mask.data()));
    win::SetWindowRgn(uc.hWnd(), win::CreateRectRgn(0, 0, 2, 2), win::TRUE);
    // The window now owns the small region, which is why it is not deleted here. It does not
    // contain 5,5, so finding that point inside again proves that the mask's region was put back
    // although the pixels are unchanged.
    uc.MaskPicture(com::Picture::from_pixels(20, 20, mask.data()));
    ASSERT_NE(win::GetWindowRgn(uc.hWnd(), rgn), 0);
    EXPECT_TRUE(win::PtInRegion(rgn, 5, 5));
    // Row 5, column 6: the point to test is therefore x 6, y 5.
    mask[5 * 20 + 6] = 0x000000;
    uc.MaskPicture(com::Picture::from_pixels(20, 20, mask.data()));
    ASSERT_NE(win::GetWindowRgn(uc.hWnd(), rgn), 0);
    EXPECT_TRUE(win::PtInRegion(rgn, 6, 5));
    win::DeleteObject(rgn);
    // A control removed while it is hidden runs Terminate once.
    g_log.clear();
    form->controls().Remove("uc");
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "uc:Terminate"), 1);
}

TEST_F(FormRuntime, ScreenAppAndDoEvents) {
    EXPECT_EQ(vb::Screen().TwipsPerPixelX(), 15.0f);
    EXPECT_GT(vb::Screen().Width(), 0.0f);
    ::setenv("FINTARO_HOME", "/opt/fintaro/", 1);
    // The slash at the end of the variable is dropped, so callers can add their own.
    EXPECT_EQ(vb::App().Path(), "/opt/fintaro");
    ::unsetenv("FINTARO_HOME");
    // Without the variable the path must still come from somewhere, but where is not fixed here.
    EXPECT_FALSE(vb::App().Path().empty());
    auto form = com::make_ref<LogForm>();
    form->Show();
    // DoEvents returns the number of open forms.
    EXPECT_EQ(vb::DoEvents(), 1);
    EXPECT_EQ(vb::Screen().ActiveForm(), form.get());
}

TEST_F(FormRuntime, TimerFiresUntilDisabled) {
    auto form = com::make_ref<LogForm>();
    form->Show();
    auto& tm = static_cast<vb::TimerControl&>(form->controls().Add("Timer", "tmr"));
    int ticks = 0;
    tm.TimerEvent.connect([&] {
        // Disabling the timer from inside its own event has to hold at once, with no fourth tick.
        if (++ticks == 3) tm.Enabled(false);
    });
    tm.Interval(20);
    // WaitMessage sleeps until something arrives and pump then handles it. The limit of 20 rounds
    // lets the test fail with a count when ticks are missing.
    for (int i = 0; i < 20 && ticks < 3; ++i) win::WaitMessage(), t::pump();
    EXPECT_EQ(ticks, 3);
    for (int i = 0; i < 5; ++i) t::pump();
    EXPECT_EQ(ticks, 3);
    // An interval goes up to 65535 milliseconds.
    EXPECT_THROW(tm.Interval(70000), vb::Error);
}

}  // namespace

namespace {

class PreviewForm : public LogForm {
public:
    // The key comes by reference: setting it to 0 eats it, and any other value is what the focused
    // control receives. F2 is eaten here, and an "a" is turned into "b" below.
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t) override {
        log("Form:KeyDown " + std::to_string(KeyCode));
        if (KeyCode == win::VK_F2) KeyCode = 0;
    }
    void Form_KeyPress(std::int16_t& KeyAscii) override {
        log("Form:KeyPress " + std::to_string(KeyAscii));
        if (KeyAscii == 'a') KeyAscii = 'b';
    }
};

TEST_F(FormRuntime, KeyPreviewSeesKeysFirstAndMayChangeOrEatThem) {
    auto form = com::make_ref<PreviewForm>();
    // Without KeyPreview the form would not see keys meant for its controls.
    form->KeyPreview(true);
    form->Show();
    auto& uc = form->controls().Add("LogControl", "uc");
    uc.Move(0, 0, 600, 600);
    uc.Visible(true);
    uc.SetFocus();
    t::pump();
    g_log.clear();
    key(win::VK_F2);
    t::type_text("a");
    t::pump();
    // 113 is F2. The form sees 97 for "a" and the control gets 98, so the change was made before
    // the control was asked.
    EXPECT_EQ(g_log, (Log{"Form:KeyDown 113", "Form:KeyPress 97", "uc:KeyPress 98"}));
}

TEST_F(FormRuntime, UserControlsHideAndShowWithTheirForm) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FHide.form", basic_form));
    form->Show();
    g_log.clear();
    form->Hide();
    EXPECT_EQ(g_log, (Log{"btn(0):Hide", "btn(1):Hide"}));
    g_log.clear();
    form->Show();
    // The form stayed loaded while hidden, so nothing is initialised or read again.
    EXPECT_EQ(g_log, (Log{"btn(0):Show", "btn(1):Show", "Form:Activate"}));
    g_log.clear();
    form->controls().Item("btn", 1).Visible(false);
    // Hiding one control tells that control alone.
    EXPECT_EQ(g_log, (Log{"btn(1):Hide"}));
    g_log.clear();
    form->WindowState(1);
    t::pump();
    // Minimising counts as hiding for the controls that are still visible. btn(1) was hidden just
    // before and must not hear it twice.
    EXPECT_EQ(g_log, (Log{"btn(0):Hide", "Form:Resize"}));
    EXPECT_EQ(form->WindowState(), 1);
    auto& b0 = static_cast<LogControl&>(form->controls().Item("btn", 0));
    // The extender is the control itself and no wrapper, so comparing or storing either gives the
    // same object.
    EXPECT_EQ(&b0.Extender(), static_cast<vb::Control*>(&b0));
    EXPECT_EQ(b0.Extender().Parent(), form.get());
}

TEST_F(FormRuntime, ATimerRemovedInsideItsOwnEventStops) {
    auto form = com::make_ref<LogForm>();
    form->Show();
    auto& tm = static_cast<vb::TimerControl&>(form->controls().Add("Timer", "tmr"));
    int ticks = 0;
    tm.TimerEvent.connect([&] {
        ++ticks;
        // From here on `tm` refers to a removed control; the checks below therefore use the
        // counter and a lookup by name.
        form->controls().Remove("tmr");
    });
    // Set after the handler is connected, so the first tick cannot be missed.
    tm.Interval(10);
    for (int i = 0; i < 10; ++i) win::WaitMessage(), t::pump();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(form->controls().find("tmr"), nullptr);
    // A picture box removed inside its own MouseDown.
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Add("PictureBox", "pic"));
    pic.Move(0, 0, 1500, 1500);
    pic.Visible(true);
    int ups = 0;
    // The release that follows finds no box to go to, so no MouseUp is counted.
    pic.MouseDown.connect([&](std::int16_t&, std::int16_t&, float&, float&) { form->controls().Remove("pic"); });
    pic.MouseUp.connect([&](std::int16_t&, std::int16_t&, float&, float&) { ++ups; });
    win::POINT p = t::screen_point(pic.hWnd(), 10, 10);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->controls().find("pic"), nullptr);
    EXPECT_EQ(ups, 0);
}

}  // namespace

namespace {

class Panel : public vb::UserControl {
public:
    // ControlContainer lets a form file nest controls inside the panel, which a Label refuses.
    // CanGetFocus(false) takes the panel itself out of the Tab walk but not what it holds.
    Panel() { ControlContainer(true); CanGetFocus(false); }
    std::string class_name() const override { return "Panel"; }
    // The bar is made here, before any stored size is read, so it must adapt when the panel is
    // sized later. controls() is the panel's own collection, apart from the form's.
    void UserControl_Initialize() override {
        // A constituent control of its own, docked to the top like a title bar.
        auto& bar = controls().Add("VB.PictureBox", "bar");
        bar.Height(300);
        bar.Align(1);
        bar.Visible(true);
    }
};

TEST_F(FormRuntime, AContainerUserControlHoldsFormControlsAndKeepsItsOwn) {
    // Registered here and not in SetUp, because this is the only test that uses a Panel.
    vb::register_control("Panel", [] { return com::Ref<vb::Control>(com::make_ref<Panel>()); });
    std::string path = write("FPanel.form", R"(PeliskForm 1
Begin Form FPanel
    Font = Font(Name="Tahoma", Size=10)
    Begin Panel pnl
        Width = 3000
        Height = 1500
        Begin PictureBox inside
            Left = 0
            Top = 450
            Width = 600
            Height = 600
        End
    End
End
)");
    auto form = com::make_ref<LogForm>();
    form->form_file(path);
    form->Show();
    auto& pnl = static_cast<Panel&>(form->controls().Item("pnl"));
    auto& inside = form->controls().Item("inside");
    EXPECT_EQ(inside.Container(), &pnl);
    // The nesting is real at window level too, so moving or hiding the panel takes the picture box
    // along.
    EXPECT_EQ(win::GetParent(inside.hWnd()), pnl.hWnd());
    // The constituent belongs to the panel, not to the form, and follows its width.
    EXPECT_EQ(form->controls().find("bar"), nullptr);
    auto& bar = pnl.controls().Item("bar");
    // 3000 twips is 200 pixels and, after the change below, 4500 is 300: the bar is docked to the
    // top and gets its width from the panel.
    EXPECT_EQ(bar.bounds().right, 200);
    pnl.Width(4500);
    EXPECT_EQ(bar.bounds().right, 300);
    // Parent gives the form even for a control that the panel made.
    EXPECT_EQ(bar.Parent(), form.get());
    // The panel sets no font, so it sees the one stored in the form's own block.
    EXPECT_EQ(pnl.Ambient().Font->Name(), "Tahoma");
    EXPECT_EQ(pnl.Ambient().Font->Size(), 10.0);
    // Tab order skips a control that cannot take the focus.
    EXPECT_EQ(form->next_tab_stop(nullptr, true), &inside);
    // Keeps the object past the unload, so that alive() can be asked. A constituent has to end
    // with its panel even when other code still holds it.
    com::Ref<vb::Control> held(&bar);
    form->Unload();
    EXPECT_FALSE(held->alive());
}

}  // namespace

namespace {

TEST_F(FormRuntime, UnloadingAnOwnerUnloadsTheFormsItOwnsFirst) {
    auto main_form = com::make_ref<LogForm>();
    main_form->Show();
    class Owned : public vb::Form {
    public:
        int refuse = 0;
        void Form_QueryUnload(int& Cancel, int mode) override {
            log("Owned:QueryUnload " + std::to_string(mode));
            Cancel = refuse;
        }
    };
    auto owned = com::make_ref<Owned>();
    // 0 shows the form without a modal loop, so the call returns at once; the second argument
    // makes it owned.
    owned->Show(0, main_form.get());
    EXPECT_EQ(win::GetWindow(owned->hWnd(), win::GW_OWNER), main_form->hWnd());
    owned->refuse = 1;
    g_log.clear();
    EXPECT_FALSE(main_form->Unload());
    EXPECT_TRUE(main_form->loaded());
    // The owner asks itself first and then the form it owns, which hears mode 5, the owner is
    // closing. One refusal stops everything before any Form:Unload.
    EXPECT_EQ(g_log, (Log{"Form:QueryUnload 1", "Owned:QueryUnload 5"}));
    owned->refuse = 0;
    g_log.clear();
    EXPECT_TRUE(main_form->Unload());
    // The owner becomes the active window again when the owned one goes.
    EXPECT_EQ(g_log, (Log{"Form:QueryUnload 1", "Owned:QueryUnload 5", "Form:Activate", "Form:Unload"}));
    EXPECT_FALSE(owned->loaded());
    EXPECT_FALSE(main_form->loaded());
}

TEST_F(FormRuntime, AFormWhoseWindowIsDestroyedFromOutsideIsNoLongerLoaded) {
    auto form = com::make_ref<LogForm>();
    form->form_file(write("FOut.form", basic_form));
    form->Show();
    g_log.clear();
    // Goes around Unload, so the form learns of its end only from the destruction of its window.
    win::DestroyWindow(form->hWnd());
    EXPECT_FALSE(form->loaded());
    EXPECT_TRUE(vb::Forms().empty());
    // Its own end runs (nothing is left to ask or to cancel: the window is gone).
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Form:Unload"), g_log.end());
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(), [](const std::string& e) { return e.starts_with("Form:QueryUnload"); }), 0);
    // The controls go with the window, so the load below starts from an empty collection and finds
    // no names already taken.
    EXPECT_EQ(form->controls().Count(), 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "btn(0):Terminate"), g_log.end());
    // It loads again from its file.
    form->Show();
    // The path given to form_file survives the destruction, so Show reads all six controls from
    // the file again.
    EXPECT_EQ(form->controls().Count(), 6);
}

}  // namespace
