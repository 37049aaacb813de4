// Our own file dialog shown through the sdl display on an X server of its own: the screen
// shows the very frame the dialog makes on the headless display, and real clicks and keys
// reach it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/file_dialog.h"
#include "platform/user/user_testing.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

bool xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

// Shows the save dialog on `dir` and, once it is up with the list holding the focus (so no
// caret blinks in the name box), hands its window to `while_shown`.
win::BOOL save_dialog(const fs::path& dir, win::OPENFILENAME& o, const std::function<void(win::HWND)>& while_shown) {
    win::SetTimer(win::HWND(), 0, 300, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        const win::HWND h = win::FindWindow(win::file_dialog_class, nullptr);
        ASSERT_TRUE(h);
        win::SetFocus(win::file_dialog_state(h)->list);
        t::pump();
        while_shown(h);
    });
    o.lpstrInitialDir = dir.string();
    o.lpstrFilter = "Arquivo PDF|*.pdf|Todos os arquivos|*.*";
    o.lpstrDefExt = "pdf";
    o.lpstrTitle = "::. Exportar para PDF";
    o.Flags = win::OFN_OVERWRITEPROMPT;
    return win::GetSaveFileName(&o);
}

TEST(FileDialogXvfb, ShowsTheHeadlessFrameAndIsAnsweredByRealInput) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    char templ[] = "/tmp/pelisk-dlgx-XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    const fs::path dir = templ;
    for (const char* f : {"contas.pdf", "extrato.pdf", "notas.txt"}) std::ofstream(dir / f) << "x";
    fs::create_directory(dir / "Backups");
    win::set_dialog_way_for_testing(win::DialogWay::Own);

    // The frame on the headless display.
    t::reset_window_manager();
    std::vector<std::uint32_t> headless;
    int hw = 0, hh = 0;
    win::OPENFILENAME first;
    save_dialog(dir, first, [&](win::HWND h) {
        headless = t::composed_frame(h, &hw, &hh);
        win::PostMessage(h, win::WM_CLOSE, 0, 0);
    });
    ASSERT_FALSE(headless.empty());
    for (std::uint32_t& p : headless) p &= 0xFFFFFFu;

    // The same dialog on the X server.
    t::reset_window_manager();
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    int differing = -1;
    bool typed = false;
    win::OPENFILENAME o;
    const win::BOOL ok = save_dialog(dir, o, [&](win::HWND h) {
        win::RECT r;
        win::GetWindowRect(h, &r);
        EXPECT_EQ(r.right - r.left, hw);
        EXPECT_EQ(r.bottom - r.top, hh);
        t::settled_screen_pixels(r.left, r.top, hw, hh, headless, &differing);
        // A click on "extrato.pdf" (the third row), then a name typed over it, and Enter.
        const auto s = win::file_dialog_state(h);
        ASSERT_TRUE(s);
        const win::POINT row = t::screen_point(s->list, 40, 2 * s->row_height + s->row_height / 2);
        xdotool("mousemove " + std::to_string(row.x) + " " + std::to_string(row.y) + " click 1");
        t::pump_until([&] { return win::file_dialog_state(h)->name == "extrato.pdf"; }, 3000);
        EXPECT_EQ(win::file_dialog_state(h)->name, "extrato.pdf");
        typed = xdotool("key Tab type novo") && xdotool("key Return");
    });
    EXPECT_EQ(differing, 0) << "the screen shows the headless frame";
    EXPECT_TRUE(typed);
    EXPECT_TRUE(ok);
    EXPECT_EQ(o.lpstrFile, (dir / "novo.pdf").string());
    xdotool("mousemove 5 5");
    win::set_dialog_way_for_testing(std::nullopt);
    t::reset_window_manager();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The name the desktop portal is given for a dialog's owner is the owner's own X window.
TEST(FileDialogXvfb, TheOwnerIsNamedToTheDesktopByItsXWindow) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    t::reset_window_manager();
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "XvfbDialogOwner";
    win::RegisterClass(&wc);
    const win::HWND owner = win::CreateWindowEx(0, "XvfbDialogOwner", "Dono do diálogo", win::WS_POPUP | win::WS_VISIBLE,
                                                40, 40, 200, 100, win::HWND(), win::HMENU(), win::HINSTANCE(), nullptr);
    ASSERT_TRUE(owner);
    t::pump();
    const std::string id = display::current().external_window_id(owner.id);
    ASSERT_TRUE(id.starts_with("x11:")) << id;
    const unsigned long xid = std::stoul(id.substr(4), nullptr, 16);
    const std::string out = "/tmp/pelisk-dlgx-name-" + std::to_string(::getpid());
    ASSERT_TRUE(xdotool("getwindowname " + std::to_string(xid) + " > " + out));
    std::string name;
    std::getline(std::ifstream(out), name);
    std::remove(out.c_str());
    EXPECT_EQ(name, "Dono do diálogo");
    EXPECT_EQ(display::current().external_window_id(owner.id + 1000), "") << "no such window";
    t::reset_window_manager();
}

}  // namespace
