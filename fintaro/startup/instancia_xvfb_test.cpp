// A second start of the program that has to tell the person about the first one, on a real X
// server (without a window manager and under openbox): on the restore road (the first one must
// be closed first) and after its wait for the first one's window ran out. The first one maps a
// window over the box only once the box shows, as a first start still busy with its settings
// maps its splash or login later; the box must stay what the screen shows, Enter must answer
// it, and the second start must end. Each start is a fresh process of this test program (its
// role in PELISK_INSTANCE_ROLE), with an X connection and a program lock of its own. Also: a
// second start on a statement file hands the file to the first one, three at once each their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/pedido_extrato.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/display/display.h"
#include "platform/system/sound.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/instance_testing.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using vb::testing::ended;
using vb::testing::file_there;
using namespace std::chrono_literals;

// The first start's window: wide over the middle of a 1024x600 screen, where boxes show.
const char* window_text = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Fintaro"
    ClientWidth = 12000
    ClientHeight = 7500
    Left = 1680
    Top = 750
    BackColor = &HC0C0C0
End
)";

const char* splash_text = R"(PeliskForm 1
Begin Form FSplash
    Caption = "Fintaro"
    ClientWidth = 6000
    ClientHeight = 3000
    Left = 4680
    Top = 2250
    BorderStyle = 0
    BackColor = &HFFFFFF
End
)";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// This test program again as one start of the program. `role`: "first", or "second" with the
// road ("restore" or "wait") and the kind of box ("themed" or "plain") after it.
pid_t start(const std::string& role, const fs::path& folder) {
    return vb::testing::start_in_role("InstanciaXvfbRole.*", role, folder);
}

void touch(const fs::path& p) { std::ofstream(p).put('1'); }

// The box shown now, of either kind (null: none).
win::HWND shown_box() {
    for (vb::Form* f : vb::Forms())
        if (f->loaded() && dynamic_cast<pelisk::frmMsg*>(f)) return f->hWnd();
    return win::FindWindow(vb::msgbox_class, nullptr);
}

// What the second start found, as its exit code.
enum Finding { Ended = 0, NoBox = 4, NotInFront = 5, NoKeyboard = 6, NotSecond = 7, NoFirstWindow = 8 };

// "first": takes the lock, says so, maps its window only when told ("map"), says so
// ("mapped"), and runs until told to end ("end"). "second …": the program's Main on its road,
// with a timer that waits for the box, has the first one map its window, then looks at the
// screen and presses Enter.
TEST(InstanciaXvfbRole, Run) {
    const std::string r = env("PELISK_INSTANCE_ROLE");
    if (r.empty()) GTEST_SKIP() << "run by InstanciaXvfb only";
    const fs::path folder = env("FINTARO_HOME");
    win::set_sound_hook([](const win::SoundRequest&) {});
    // Mapped on the server (the box may lie over it: the screen need not show it).
    const auto on_server = [](win::HWND h) {
        t::pump_until([&] { return t::x_window_facts(t::x_window_id(h)).viewable; }, 30000);
    };
    if (r == "first") {
        const char* argv[] = {"fintaro"};
        vb::start_program(1, argv);
        touch(folder / "locked");
        while (!fs::exists(folder / "map") && !fs::exists(folder / "end")) std::this_thread::sleep_for(20ms);
        auto sdl = display::make_sdl();
        if (!sdl) ::_exit(3);
        display::replace(std::move(sdl));
        // A splash first, then the window it hands over to, as the program starts.
        auto splash = com::make_ref<vb::Form>();
        splash->form_text("FSplash", splash_text);
        splash->Show();
        on_server(splash->hWnd());
        auto form = com::make_ref<vb::Form>();
        form->form_text("FPrincipal", window_text);
        form->Show();
        splash->Unload();
        on_server(form->hWnd());
        touch(folder / "mapped");
        t::pump_until([&] { return fs::exists(folder / "end"); }, 120000);
        form->Unload();
        ::_exit(0);
    }
    const bool restore = r.find("restore") != std::string::npos;
    const char* argv[] = {"fintaro", "/restore"};
    vb::start_program(restore ? 2 : 1, argv);
    if (!vb::App().PrevInstance) ::_exit(NotSecond);
    auto sdl = display::make_sdl();
    if (!sdl) ::_exit(3);
    display::replace(std::move(sdl));
    if (r.find("plain") != std::string::npos) pelisk::register_message_box({});
    else pelisk::register_message_boxes();
    Finding finding = NoBox;
    win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        win::HWND box{};
        if (!t::pump_until([&] { return bool(box = shown_box()); }, 60000) || !t::wait_shown(box, 30000)) return;
        touch(folder / "box");
        if (!t::pump_until([&] { return fs::exists(folder / "mapped"); }, 60000)) {
            finding = NoFirstWindow;
            return;
        }
        // Under a window manager the keyboard went to the new window, and comes back: the box
        // is looked at once it is back.
        const unsigned long mine = t::x_window_id(box);
        if (!t::pump_until([&] { return t::keyboard_window() == mine && win::GetActiveWindow() == box; }, 20000))
            finding = NoKeyboard;
        else if (t::screen_differs_from_frame(box, 20000) != 0) finding = NotInFront;
        else finding = Ended;
        t::sync_input();
        t::xdo("key Return");
        // Answered by nothing else, the box would wait for ever.
        t::pump_until([&] { return !win::IsWindow(box); }, 15000);
        if (win::IsWindow(box)) win::PostMessage(box, win::WM_CLOSE, 0, 0);
    });
    fintaro::Main();
    ::_exit(finding);
}

struct Caso {
    const char* role;
    const char* what;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.what; }

class InstanciaXvfb : public ::testing::TestWithParam<Caso> {};

TEST_P(InstanciaXvfb, TheSecondStartsBoxStaysSeenUnderTheFirstOnesLaterWindowAndEnterAnswersIt) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const fs::path folder = vb::testing::program_folder("instancia-xvfb-");

    const pid_t first = start("first", folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(file_there(folder / "locked", 30s)) << "the first start never took its lock";
    const pid_t second = start(std::string("second ") + GetParam().role, folder);
    ASSERT_GT(second, 0);
    // After the wait the box comes some 20 seconds later.
    if (file_there(folder / "box", 60s)) touch(folder / "map");
    const int found = ended(second, 90s);
    touch(folder / "end");
    EXPECT_EQ(found, Ended) << GetParam().what << ": 4 no box, 5 the box not in front, 6 the box without the keyboard, "
                               "-1 the second start did not end (Enter did not answer its box)";
    EXPECT_EQ(ended(first, 60s), 0);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, InstanciaXvfb,
    ::testing::Values(Caso{"restore themed", "the themed box on the restore road"},
                      Caso{"restore plain", "the plain box on the restore road"},
                      Caso{"wait themed", "the themed box after the wait for the first one's window"}),
    [](const ::testing::TestParamInfo<Caso>& i) {
        std::string n;
        for (const char* c = i.param.role; *c; ++c)
            if (*c != ' ') n += *c;
        return n;
    });

// The desktop's "Abrir com" on a statement while the program already runs for the same program
// folder: the second start hands the file over and ends without a box; the running one, with its
// window up, takes the file once.
enum Entrega { HandedOver = 0, ABox = 4 };

// "first": holds the program folder, maps its window and takes requests at the main window's
// pace, each taken path a line of "taken", until told to end. "second <file>": the program's
// Main started on the file.
TEST(PedidoExtratoXvfbRole, Run) {
    const std::string r = env("PELISK_INSTANCE_ROLE");
    if (r.empty()) GTEST_SKIP() << "run by PedidoExtratoXvfb only";
    const fs::path folder = env("FINTARO_HOME");
    win::set_sound_hook([](const win::SoundRequest&) {});
    if (r == "first") {
        const char* argv[] = {"fintaro"};
        vb::start_program(1, argv);
        auto sdl = display::make_sdl();
        if (!sdl) ::_exit(3);
        display::replace(std::move(sdl));
        auto form = com::make_ref<vb::Form>();
        form->form_text("FPrincipal", window_text);
        form->Show();
        t::pump_until([&] { return t::x_window_facts(t::x_window_id(form->hWnd())).viewable; }, 30000);
        // Each look leaves a line in "looks" after what it took, so that the test can wait
        // for a look that came after the last taking instead of for a guessed time.
        win::SetTimer(form->hWnd(), 1, 250, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            for (const std::string& arquivo : fintaro::TomarPedidosExtrato(folder.string()))
                std::ofstream(folder / "taken", std::ios::app) << arquivo << "\n";
            std::ofstream(folder / "looks", std::ios::app) << "1\n";
        });
        touch(folder / "mapped");
        t::pump_until([&] { return fs::exists(folder / "end"); }, 120000);
        form->Unload();
        ::_exit(0);
    }
    const std::string arquivo = r.substr(r.find(' ') + 1);
    const char* argv[] = {"fintaro", arquivo.c_str()};
    vb::start_program(2, argv);
    if (!vb::App().PrevInstance) ::_exit(NotSecond);
    auto sdl = display::make_sdl();
    if (!sdl) ::_exit(3);
    display::replace(std::move(sdl));
    pelisk::register_message_boxes();
    Entrega finding = HandedOver;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest&) {
        finding = ABox;
        return vb::vbOK;
    });
    fintaro::Main();
    ::_exit(finding);
}

// Three files opened together (the desktop's "Abrir com" makes one start per file): three
// second starts at once, each handing its file over; the running one takes the three, each once.
TEST(PedidoExtratoXvfb, SecondStartsOnThreeStatementsAtOnceHandAllThreeToTheRunningOneEachOnce) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const fs::path folder = vb::testing::program_folder("pedido-extrato-xvfb-");
    // The statements lie elsewhere, their names with blanks and accents, as the desktop passes them.
    std::vector<std::string> arquivos;
    for (const char* n : {"Extrato de março.ofx", "Extrato de abril.ofx", "Nubank maio.csv"}) {
        const fs::path p = folder / "Downloads" / n;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "OFXHEADER:100\n";
        arquivos.push_back(p.string());
    }

    const pid_t first = vb::testing::start_in_role("PedidoExtratoXvfbRole.*", "first", folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(file_there(folder / "mapped", 60s)) << "the first start never mapped its window";
    std::vector<pid_t> segundos;
    for (const std::string& a : arquivos) {
        segundos.push_back(vb::testing::start_in_role("PedidoExtratoXvfbRole.*", "second " + a, folder));
        ASSERT_GT(segundos.back(), 0);
    }
    for (pid_t p : segundos) EXPECT_EQ(ended(p, 60s), HandedOver) << "4: a box, 7: not a second start, -1: did not end";
    std::vector<std::string> tomados;
    t::pump_until(
        [&] {
            tomados.clear();
            std::ifstream in(folder / "taken");
            for (std::string l; std::getline(in, l);) tomados.push_back(l);
            return tomados.size() >= arquivos.size();
        },
        20000);
    // One more whole look of the running one: no request is taken twice. (The look that took
    // the last may not have counted itself yet, so two more are waited for.)
    const auto looks = [&] {
        std::ifstream in(folder / "looks");
        std::size_t n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    };
    const std::size_t looks_then = looks();
    EXPECT_TRUE(t::pump_until([&] { return looks() >= looks_then + 2; }, 20000)) << "the running one stopped looking";
    touch(folder / "end");
    EXPECT_EQ(ended(first, 60s), 0);
    tomados.clear();
    std::ifstream in(folder / "taken");
    for (std::string l; std::getline(in, l);) tomados.push_back(l);
    std::sort(tomados.begin(), tomados.end());
    std::sort(arquivos.begin(), arquivos.end());
    EXPECT_EQ(tomados, arquivos);
    fs::remove_all(folder);
}

}  // namespace
