// The tray icon on a private session bus: a stand-in desktop (a StatusNotifierWatcher and a
// notification service) runs in a thread of its own; the tray host's calls come from the
// test's own connection, as a panel would make them.
#include "pelisk2012/systray/USSysTray.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/resources/resources.h"
#include "pelisk2012/systray/systray_testing.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/system/bus_testing.h"
#include "platform/system/notify_icon.h"
#include "platform/user/menu.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace t = win::testing;
using pelisk::ENUM_BALLON_ICONS;
using pelisk::USSysTray;

using pelisk::testing::settle;
using pelisk::testing::StandInDesktop;
using Notice = pelisk::testing::Notice;

using pelisk::testing::solid_icon;

const char* tray_form = R"(PeliskForm 1
Begin Form FTray
    ClientWidth = 4000
    ClientHeight = 3000
    Begin USSysTray USSysTray1
        Left = 120
        Top = 120
        Width = 480
        Height = 480
    End
End
)";

const char* two_trays_form = R"(PeliskForm 1
Begin Form FTrays
    ClientWidth = 4000
    ClientHeight = 3000
    Begin USSysTray trayA
        Left = 120
        Top = 120
    End
    Begin USSysTray trayB
        Left = 720
        Top = 120
    End
End
)";

class SysTrayTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USSysTray::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        ASSERT_TRUE(bus_.running());
        runtime_ = dir_ / "run";
        std::filesystem::create_directories(runtime_);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved_runtime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ASSERT_GE(sd_bus_open_user(&host_), 0);
    }
    void TearDown() override {
        tray = nullptr;
        FormFileTest::TearDown();
        if (host_) sd_bus_flush_close_unref(host_);
        if (saved_runtime_) ::setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    void open_tray() {
        form = load(tray_form);
        tray = &static_cast<USSysTray&>(form->controls().Item("USSysTray1"));
        tray->PgmError.connect([this](std::string& s, std::int32_t& c, std::string& d) {
            errors.push_back(s + "|" + std::to_string(c) + "|" + d);
        });
        auto note = [this](const char* what) { return [this, what]() { events.push_back(what); }; };
        tray->MouseMove.connect(note("MouseMove"));
        tray->Click.connect(note("Click"));
        tray->BalloonClosed.connect(note("BalloonClosed"));
        tray->BalloonClicked.connect(note("BalloonClicked"));
        tray->BalloonShow.connect(note("BalloonShow"));
        tray->BalloonTimeOut.connect(note("BalloonTimeOut"));
        auto button = [this](const char* what) {
            return [this, what](std::int16_t& b) { events.push_back(std::string(what) + "(" + std::to_string(b) + ")"); };
        };
        tray->MouseDown.connect(button("MouseDown"));
        tray->MouseUp.connect(button("MouseUp"));
        tray->DblClick.connect(button("DblClick"));
    }
    void add_icon() {
        tray->IconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0x3366CC))));
        tray->ToolTip("Fintaro 1.0.16");
        ASSERT_TRUE(tray->SysTrayAddIcon());
        ASSERT_EQ(desktop_->registered().size(), 1u);
    }
    // The registered item's name (the last registration).
    std::string item() { return desktop_->registered().back(); }

    // The panel's calls and reads on the item, our side pumped meanwhile.
    bool host_call(const char* member, const char* types = "ii", int a = 10, int b = 20) {
        return pelisk::testing::host_call(host_, item(), member, types, a, b);
    }
    sd_bus_message* host_property(const char* name) { return pelisk::testing::host_property(host_, item(), name); }
    std::string host_tooltip() { return pelisk::testing::host_tooltip(host_, item()); }
    std::vector<std::uint8_t> host_pixels(int& w, int& h) { return pelisk::testing::host_pixels(host_, item(), w, h); }
    void advance(std::uint32_t ms) {
        t::headless_display().advance(ms);
        t::pump();
    }

    win::testing::PrivateSessionBus bus_;
    std::optional<StandInDesktop> desktop_;
    std::filesystem::path runtime_;
    std::optional<std::string> saved_runtime_;
    sd_bus* host_ = nullptr;
    com::Ref<vb::Form> form;
    USSysTray* tray = nullptr;
    std::vector<std::string> errors, events;
};

TEST_F(SysTrayTest, AddShowsPictureAndTipAndRemoveTakesItAway) {
    desktop_.emplace();
    ASSERT_TRUE(desktop_->serving());
    open_tray();
    EXPECT_EQ(tray->ID(), 1);
    EXPECT_EQ(tray->icon_uid(), 1000u);

    // No picture yet: nothing is added and a balloon cannot show.
    EXPECT_FALSE(tray->SysTrayAddIcon());
    EXPECT_FALSE(tray->BalloonTipShow("Title", "Text"));
    EXPECT_EQ(errors, (std::vector<std::string>{"Initialize|0|", "BalloonTipShow|-1|SysTray non chargé"}));
    EXPECT_TRUE(desktop_->registered().empty());
    errors.clear();

    add_icon();
    EXPECT_TRUE(tray->added());
    EXPECT_EQ(tray->record().uID, 1000u);
    EXPECT_EQ(tray->record().uCallbackMessage, 1025u);
    EXPECT_EQ(tray->record().cbSize, 936u);
    EXPECT_EQ(host_tooltip(), "Fintaro 1.0.16");
    int w = 0, h = 0;
    std::vector<std::uint8_t> px = host_pixels(w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 16);
    ASSERT_EQ(px.size(), 16u * 16u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin(), px.begin() + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin() + 4, px.begin() + 8),
              (std::vector<std::uint8_t>{255, 0x33, 0x66, 0xCC}));

    // A second add: an accurate complaint, the icon stays as it is.
    EXPECT_FALSE(tray->SysTrayAddIcon());
    EXPECT_EQ(errors, std::vector<std::string>{"SysTrayAddIcon|-1|SysTray déjà chargé"});
    EXPECT_EQ(desktop_->registered().size(), 1u);

    // A picture box's picture is taken as well; anything else changes nothing.
    auto& box = static_cast<vb::PictureBox&>(form->controls().Add("VB.PictureBox", "picIcone"));
    box.Picture(solid_icon(0x112233));
    tray->IconPicture(vb::Variant(com::Ref<com::Object>(&box)));
    EXPECT_EQ(tray->record().hIcon.id, box.Picture()->Handle());
    tray->IconPicture(vb::Variant(std::string("texto")));
    EXPECT_EQ(tray->record().hIcon.id, box.Picture()->Handle());

    // Modify: the tooltip and the picture follow at once.
    tray->ToolTip("Outro texto");
    EXPECT_EQ(host_tooltip(), "Outro texto");
    tray->IconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0x00FF00))));
    px = host_pixels(w, h);
    ASSERT_EQ(px.size(), 1024u);
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin() + 4, px.begin() + 8), (std::vector<std::uint8_t>{255, 0, 255, 0}));

    EXPECT_TRUE(tray->SysTrayRemoveIcon().to_bool());
    EXPECT_FALSE(tray->added());
    EXPECT_FALSE(tray->watch_running());
    EXPECT_EQ(host_tooltip(), "<none>");  // the item is gone from the bus
    errors.clear();
    EXPECT_TRUE(tray->SysTrayRemoveIcon().is_empty());
    EXPECT_EQ(errors, std::vector<std::string>{"SysTrayRemoveIcon|-1|SysTray non chargé"});
}

TEST_F(SysTrayTest, WithoutWatcherAddingFailsAndNothingElseHappens) {
    desktop_.emplace(false, true);
    open_tray();
    tray->IconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0x3366CC))));
    EXPECT_FALSE(tray->SysTrayAddIcon());
    EXPECT_FALSE(tray->added());
    EXPECT_FALSE(tray->watch_running());
    EXPECT_FALSE(win::FindWindow("Shell_TrayWnd", nullptr));
    EXPECT_TRUE(errors.empty());
    advance(5000);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(desktop_->notices().empty());
}

TEST_F(SysTrayTest, TextsAreCutToTheirFields) {
    desktop_.emplace();
    open_tray();
    add_icon();
    tray->ToolTip(std::string(200, 'a'));
    EXPECT_EQ(tray->ToolTip(), std::string(127, 'a'));  // no NUL padding
    EXPECT_EQ(host_tooltip(), std::string(127, 'a'));
    tray->ToolTip("");
    EXPECT_EQ(tray->ToolTip(), std::string(127, 'a'));
    tray->ToolTip("Conta é ação");
    EXPECT_EQ(tray->ToolTip(), "Conta é ação");

    ASSERT_TRUE(tray->BalloonTipShow(std::string(80, 't'), std::string(300, 'm'), ENUM_BALLON_ICONS::ICON_WARNING));
    ASSERT_TRUE(tray->BalloonTipShow("Again"));  // an empty message keeps the last text
    auto n = desktop_->notices();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].summary, std::string(63, 't'));
    EXPECT_EQ(n[0].body, std::string(255, 'm'));
    EXPECT_EQ(n[0].icon, "dialog-warning");
    EXPECT_EQ(n[0].actions, (std::vector<std::string>{"default", ""}));
    EXPECT_EQ(n[1].summary, "Again");
    EXPECT_EQ(n[1].body, std::string(255, 'm'));
    EXPECT_EQ(n[1].replaces, n[0].id);  // one balloon per icon
}

TEST_F(SysTrayTest, ActivationsBecomeMouseEvents) {
    desktop_.emplace();
    open_tray();
    add_icon();
    struct Case {
        const char* member;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Activate", {"MouseDown(1)", "Click", "MouseUp(1)"}},
        {"ContextMenu", {"MouseDown(2)", "MouseUp(2)"}},
        {"SecondaryActivate", {"MouseDown(4)", "MouseUp(4)"}},
    };
    for (const Case& c : cases) {
        events.clear();
        ASSERT_TRUE(host_call(c.member)) << c.member;
        EXPECT_EQ(events, c.expected) << c.member;
        advance(1000);  // the next one is no double click
    }
    // Two quick activations are a double click, as the shell reports one.
    events.clear();
    ASSERT_TRUE(host_call("Activate"));
    ASSERT_TRUE(host_call("Activate"));
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown(1)", "Click", "MouseUp(1)", "DblClick(1)", "Click",
                                                "MouseUp(1)"}));
    // A third quick one starts over.
    events.clear();
    ASSERT_TRUE(host_call("Activate"));
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown(1)", "Click", "MouseUp(1)"}));
    // Scrolling over the icon is no event.
    events.clear();
    ASSERT_TRUE(host_call("Scroll", "is", 120));
    EXPECT_TRUE(events.empty());
    // The form comes to the front with each button.
    EXPECT_EQ(win::GetForegroundWindow(), form->hWnd());
}

TEST_F(SysTrayTest, BalloonTimesOutOnTheVirtualClock) {
    desktop_.emplace();
    open_tray();
    add_icon();
    ASSERT_TRUE(tray->BalloonTipShow("Fintaro", "Gerenciamento", ENUM_BALLON_ICONS::ICON_INFO, 3000));
    ASSERT_TRUE(settle([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"BalloonShow"});
    EXPECT_TRUE(tray->balloon_timer_running());
    EXPECT_EQ(desktop_->notices().at(0).icon, "dialog-information");
    advance(2999);
    EXPECT_TRUE(desktop_->closed_on_request().empty());
    advance(1);
    EXPECT_FALSE(tray->balloon_timer_running());
    ASSERT_EQ(desktop_->closed_on_request(), std::vector<std::uint32_t>{desktop_->notices().at(0).id});
    ASSERT_TRUE(settle([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"BalloonShow", "BalloonTimeOut"}));

    // Closed twice before the service answered, and once more by the removal: one request.
    ASSERT_TRUE(tray->BalloonTipShow("Fintaro", "Mais uma", ENUM_BALLON_ICONS::ICON_INFO, 3000));
    tray->BalloonTipClose();
    tray->BalloonTipClose();
    EXPECT_EQ(desktop_->closed_on_request().size(), 2u);
    ASSERT_TRUE(settle([&] { return events.size() == 4; }));
    ASSERT_TRUE(tray->BalloonTipShow("Fintaro", "Mais uma", ENUM_BALLON_ICONS::ICON_INFO, 3000));
    tray->BalloonTipClose();
    tray->SysTrayRemoveIcon();
    EXPECT_EQ(desktop_->closed_on_request().size(), 3u);
    ASSERT_TRUE(tray->SysTrayAddIcon());

    // Time-out 0: no timer of ours; the last balloon is not shown again.
    events.clear();
    ASSERT_TRUE(tray->BalloonTipShow("Fintaro", "Outro"));
    ASSERT_TRUE(settle([&] { return !events.empty(); }));
    EXPECT_FALSE(tray->balloon_timer_running());
    tray->BalloonTipShowLast();
    EXPECT_EQ(desktop_->notices().size(), 4u);
}

TEST_F(SysTrayTest, TheServiceSignalsBecomeBalloonEvents) {
    desktop_.emplace();
    open_tray();
    add_icon();
    struct Case {
        std::function<void(std::uint32_t)> signal;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {[&](std::uint32_t id) { desktop_->notification_closed(id, 1); }, {"BalloonShow", "BalloonClosed"}},
        {[&](std::uint32_t id) { desktop_->notification_closed(id, 2); }, {"BalloonShow", "BalloonClosed"}},
        // A click, then the close the service makes of it: one event.
        {[&](std::uint32_t id) {
             desktop_->action_invoked(id);
             desktop_->notification_closed(id, 2);
         },
         {"BalloonShow", "BalloonClicked"}},
    };
    for (const Case& c : cases) {
        events.clear();
        ASSERT_TRUE(tray->BalloonTipShow("T", "M", ENUM_BALLON_ICONS::ICON_NONE, 6000));
        ASSERT_TRUE(settle([&] { return !events.empty(); }));
        c.signal(desktop_->notices().back().id);
        ASSERT_TRUE(settle([&] { return events.size() >= c.expected.size(); }));
        settle([] { return false; }, 50);
        EXPECT_EQ(events, c.expected);
    }
    // Another program's notification is none of ours.
    events.clear();
    desktop_->notification_closed(9999, 1);
    settle([] { return false; }, 50);
    EXPECT_TRUE(events.empty());
    // Closing with no balloon up does nothing.
    tray->BalloonTipClose();
    settle([] { return false; }, 50);
    EXPECT_TRUE(events.empty());
}

TEST_F(SysTrayTest, BlinkingSwapsThePictures) {
    desktop_.emplace();
    open_tray();
    tray->BlinkStart(50);  // not added yet: the cycle is kept all the same
    EXPECT_EQ(tray->blink_cycle(), 200);
    EXPECT_EQ(errors, std::vector<std::string>{"BlinkStart|-1|SysTray non démarré"});
    add_icon();
    const win::HICON main = tray->record().hIcon;
    tray->BlinkIconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0xFF0000))));
    tray->BlinkStart(50);
    EXPECT_TRUE(tray->BlinkIsRunning());
    advance(200);
    EXPECT_NE(tray->record().hIcon, main);
    int w = 0, h = 0;
    auto px = host_pixels(w, h);
    ASSERT_EQ(px.size(), 1024u);
    EXPECT_EQ(px[5], 0xFF);  // red
    advance(200);
    EXPECT_EQ(tray->record().hIcon, main);
    advance(200);
    EXPECT_NE(tray->record().hIcon, main);
    tray->BlinkStop();
    EXPECT_FALSE(tray->BlinkIsRunning());
    EXPECT_EQ(tray->record().hIcon, main);
    px = host_pixels(w, h);
    EXPECT_EQ(px[7], 0xCC);  // the main picture again
    // Started again, it goes on from the phase the last tick left (the blink picture was up).
    tray->BlinkStart(300);
    advance(300);
    EXPECT_EQ(tray->record().hIcon, main);
}

TEST_F(SysTrayTest, ANewWatcherGetsTheIconBack) {
    desktop_.emplace();
    open_tray();
    add_icon();
    tray->BlinkIconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0xFF0000))));
    tray->BlinkStart(500);
    const win::HWND first = tray->taskbar_window();
    ASSERT_TRUE(first);
    EXPECT_EQ(win::FindWindow("Shell_TrayWnd", nullptr), first);

    desktop_.reset();  // the panel ends
    ASSERT_TRUE(settle([] { return !win::FindWindow("Shell_TrayWnd", nullptr); }));
    advance(2000);  // the watch looks: no taskbar yet
    EXPECT_TRUE(tray->added());
    desktop_.emplace();  // and comes back
    ASSERT_TRUE(settle([] { return bool(win::FindWindow("Shell_TrayWnd", nullptr)); }));
    EXPECT_TRUE(desktop_->registered().empty());
    advance(2000);
    ASSERT_EQ(desktop_->registered().size(), 1u);
    EXPECT_NE(tray->taskbar_window(), first);
    EXPECT_TRUE(tray->added());
    EXPECT_TRUE(tray->BlinkIsRunning());
    EXPECT_EQ(tray->blink_cycle(), 500);
    EXPECT_EQ(host_tooltip(), "Fintaro 1.0.16");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SysTrayTest, InstancesAreCountedAndTheCountIsReleased) {
    auto f = load(two_trays_form);
    auto& a = static_cast<USSysTray&>(f->controls().Item("trayA"));
    auto& b = static_cast<USSysTray&>(f->controls().Item("trayB"));
    EXPECT_EQ(a.ID(), 1);
    EXPECT_EQ(b.ID(), 2);
    EXPECT_EQ(b.icon_uid(), 1004u);
    f->Unload();
    t::pump();
    auto g = load(tray_form, "Outro.form");
    EXPECT_EQ(static_cast<USSysTray&>(g->controls().Item("USSysTray1")).ID(), 1);
    g->Unload();
}

TEST_F(SysTrayTest, DistinctIdsAcrossTwoProcesses) {
    int to_child[2], from_child[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(from_child), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto f = load(tray_form, "Filho.form");
        char id = char(static_cast<USSysTray&>(f->controls().Item("USSysTray1")).ID());
        (void)!::write(from_child[1], &id, 1);
        char go = 0;
        (void)!::read(to_child[0], &go, 1);
        f->Unload();
        ::_exit(0);
    }
    char child_id = 0;
    ASSERT_EQ(::read(from_child[0], &child_id, 1), 1);
    EXPECT_EQ(child_id, 1);
    auto f = load(tray_form);
    EXPECT_EQ(static_cast<USSysTray&>(f->controls().Item("USSysTray1")).ID(), 2);
    f->Unload();
    (void)!::write(to_child[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Both ended: the count is back to nothing.
    auto g = load(tray_form, "Depois.form");
    EXPECT_EQ(static_cast<USSysTray&>(g->controls().Item("USSysTray1")).ID(), 1);
    g->Unload();

    // A process killed without ending its instance: once no handle is left, the count
    // starts again.
    child = ::fork();
    if (child == 0) {
        auto h = load(tray_form, "Morto.form");
        char id = char(static_cast<USSysTray&>(h->controls().Item("USSysTray1")).ID());
        (void)!::write(from_child[1], &id, 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_EQ(::read(from_child[0], &child_id, 1), 1);
    EXPECT_EQ(child_id, 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    auto k = load(tray_form, "Novo.form");
    EXPECT_EQ(static_cast<USSysTray&>(k->controls().Item("USSysTray1")).ID(), 1);
    k->Unload();
}

TEST_F(SysTrayTest, TheDesignerShowsItsFaceAndNothingRuns) {
    desktop_.emplace();
    auto design = com::make_ref<vb::Form>();
    design->user_mode(false);
    design->form_file(write("Design.form", tray_form));
    design->Show();
    t::pump();
    auto& d = static_cast<USSysTray&>(design->controls().Item("USSysTray1"));
    EXPECT_FALSE(d.run_mode());
    EXPECT_TRUE(win::IsWindowVisible(d.vb::Control::hWnd()));
    // The notification area strip of the face, and its raised frame.
    EXPECT_EQ(t::surface_pixel(d.vb::Control::hWnd(), 10, 24), 0xA56E3Au);
    EXPECT_EQ(t::surface_pixel(d.vb::Control::hWnd(), 0, 10), 0xFFFFFFu);
    // The icon is still put in the tray, but nothing watches or times.
    d.IconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0x3366CC))));
    EXPECT_TRUE(d.SysTrayAddIcon());
    EXPECT_FALSE(d.watch_running());
    d.BlinkStart(300);
    EXPECT_FALSE(d.BlinkIsRunning());
    EXPECT_TRUE(d.SysTrayRemoveIcon().to_bool());
    design->Unload();
}

TEST_F(SysTrayTest, MembersByNameAndFixedSize) {
    desktop_.emplace();
    open_tray();
    const com::DispatchTable* table = tray->dispatch_table();
    EXPECT_EQ(table->id_of("CallBackProc"), 0x60030007);
    EXPECT_EQ(table->id_of("ID"), 0x68030000);
    EXPECT_EQ(table->id_of("BlinkStop"), 0x60030012);
    com::let_property(*tray, "ToolTip", vb::Variant(std::string("Pelo nome")));
    EXPECT_EQ(com::call(*tray, "ToolTip").to_string(), "Pelo nome");
    com::set_property(*tray, "IconPicture", vb::Variant(com::Ref<com::Object>(solid_icon(1))));
    EXPECT_TRUE(com::call(*tray, "SysTrayAddIcon").to_bool());
    EXPECT_EQ(com::call(*tray, "ID").to_int32(), 1);
    EXPECT_FLOAT_EQ(com::call(*tray, "Width").to_double(), 480.0);
    // Before the icon is added the procedure does nothing; a stray timer is swallowed.
    EXPECT_EQ(tray->CallBackProc(tray->vb::Control::hWnd(), win::WM_TIMER, 4242, 0), 0);
    EXPECT_TRUE(com::call(*tray, "SysTrayRemoveIcon").to_bool());
    EXPECT_EQ(tray->CallBackProc(tray->vb::Control::hWnd(), win::WM_USER + 1, 0, win::WM_LBUTTONUP), 0);
    EXPECT_TRUE(events.empty());
    // The designer's face is one of the library's pictures.
    int fw = 0, fh = 0;
    EXPECT_TRUE(pelisk::resources::bitmap_size(pelisk::systray_face_bitmap_id, fw, fh));
    EXPECT_EQ(fw, 32);
    EXPECT_EQ(fh, 32);
    // The control keeps its size.
    tray->Move(tray->Left(), tray->Top(), 2000, 900);
    EXPECT_FLOAT_EQ(tray->UserWidth(), 480.0f);
    EXPECT_FLOAT_EQ(tray->UserHeight(), 480.0f);
}

// The tray stores none of its properties: a form with one set by name and a new one saves as kept.
TEST_F(SysTrayTest, ASavedFormKeepsItsBytes) {
    desktop_.emplace();
    open_tray();
    com::let_property(*tray, "ToolTip", vb::Variant(std::string("Guardado")));
    com::set_property(*tray, "IconPicture", vb::Variant(com::Ref<com::Object>(solid_icon(2))));
    com::set_property(*tray, "BlinkIconPicture", vb::Variant(com::Ref<com::Object>(solid_icon(3))));
    form->controls().Add("USSysTray", "USSysTray2");
    expect_saved_as(*form, "pelisk2012/systray/testdata/USSysTray_saved.form");
}

TEST_F(SysTrayTest, EveryStoredKeyRoundTripsAndNoneIsWritten) {
    desktop_.emplace();
    open_tray();
    auto& other = static_cast<USSysTray&>(form->controls().Add("USSysTray", "USSysTray2"));
    auto write = [](USSysTray& t, com::PropertyBag& bag) { t.UserControl_WriteProperties(bag); };
    auto read = [](USSysTray& t, com::PropertyBag& bag) { t.UserControl_ReadProperties(bag); };
    com::testing::expect_round_trip<USSysTray>(USSysTray::properties(), *tray, other, write, read);
    tray->ToolTip("Guardado");
    auto bag = com::make_ref<com::PropertyBag>();
    write(*tray, *bag);
    EXPECT_TRUE(bag->entries().empty());
}

// ---- on an X server --------------------------------------------------------------------------

const char* main_window_form = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Principal"
    ClientWidth = 6000
    ClientHeight = 4000
    Left = 1500
    Top = 1500
    Begin USSysTray USSysTray1
        Left = 120
        Top = 120
    End
End
)";

// What the main window does with its tray icon, on the sdl display: to the tray with a
// balloon when it goes away, back on a double click, a menu at the pointer on a button's
// release (its hidden window owning the menu). The tray host's calls come from the test's
// own connection, as a panel's would.
TEST_F(SysTrayTest, XvfbTrayMinimiseRestoreAndMenu) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    desktop_.emplace();
    auto f = com::make_ref<vb::Form>();
    f->form_file(write("FPrincipal.form", main_window_form));
    f->Show();
    t::settle(300);
    tray = &static_cast<USSysTray&>(f->controls().Item("USSysTray1"));
    std::vector<std::string> seen;
    int chosen = -1;
    tray->DblClick.connect([&](std::int16_t& b) {
        seen.push_back("DblClick(" + std::to_string(b) + ")");
        f->Show();
        tray->BalloonTipClose();
        tray->SysTrayRemoveIcon();
    });
    tray->MouseUp.connect([&](std::int16_t& b) {
        seen.push_back("MouseUp(" + std::to_string(b) + ")");
        if (b != 2) return;
        win::HMENU menu = win::CreatePopupMenu();
        win::AppendMenu(menu, win::MF_STRING, 1, "Restaurar o Fintaro");
        win::AppendMenu(menu, win::MF_STRING, 3, "Nova conta");
        win::POINT at{};
        win::GetCursorPos(&at);
        chosen = static_cast<int>(
            win::TrackPopupMenu(menu, win::TPM_RETURNCMD, at.x, at.y, 0, f->hWnd(), nullptr));
        win::DestroyMenu(menu);
    });
    auto go_to_tray = [&] {
        f->Hide();
        tray->IconPicture(vb::Variant(com::Ref<com::Object>(solid_icon(0x3366CC))));
        tray->ToolTip("Fintaro 1.0.16");
        ASSERT_TRUE(tray->SysTrayAddIcon());
        ASSERT_TRUE(tray->BalloonTipShow(tray->ToolTip(), "Gerenciamento de contatos", ENUM_BALLON_ICONS::ICON_INFO,
                                         6000));
    };
    go_to_tray();
    EXPECT_FALSE(win::IsWindowVisible(f->hWnd()));
    ASSERT_EQ(desktop_->notices().size(), 1u);
    EXPECT_EQ(desktop_->notices()[0].summary, "Fintaro 1.0.16");
    EXPECT_EQ(desktop_->notices()[0].body, "Gerenciamento de contatos");

    // A double click on the icon (two activations in a row) brings the window back.
    ASSERT_TRUE(host_call("Activate", "ii", 1200, 1000));
    ASSERT_TRUE(host_call("Activate", "ii", 1200, 1000));
    ASSERT_TRUE(t::pump_until([&] { return win::IsWindowVisible(f->hWnd()); }, 3000));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "DblClick(1)"), seen.end());
    EXPECT_FALSE(tray->added());
    EXPECT_EQ(desktop_->closed_on_request().size(), 1u);

    // Back to the tray; the menu opens at the pointer over the hidden window, and the keys
    // choose its second item: sent from a thread of their own, for the menu's loop holds the
    // test's until it is answered. The screenshot is kept with PELISK_KEEP_SCREENSHOTS.
    go_to_tray();
    t::x_move_to({600, 500});
    t::settle(200);
    const t::ScreenshotFolder shots("pelisk_systray_xvfb");
    const std::jthread keys([&shots] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        shots.shot("tray_menu.png");
        t::xdo("key Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        t::xdo("key Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        t::xdo("key Return");
    });
    ASSERT_TRUE(host_call("ContextMenu", "ii", 600, 500));
    ASSERT_TRUE(t::pump_until([&] { return chosen != -1; }, 8000));
    EXPECT_EQ(chosen, 3);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "MouseUp(2)"), seen.end());
    tray->SysTrayRemoveIcon();
    f->Unload();
    tray = nullptr;
}

}  // namespace

