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
#include "platform/user/xvfb_testing.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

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
        headless = t::shown_frame(h, &hw, &hh);
        win::PostMessage(h, win::WM_CLOSE, 0, 0);
    });
    ASSERT_FALSE(headless.empty());

    // The same dialog on the X server.
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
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
        t::x_click_at(row);
        t::pump_until([&] { return win::file_dialog_state(h)->name == "extrato.pdf"; }, 3000);
        EXPECT_EQ(win::file_dialog_state(h)->name, "extrato.pdf");
        typed = t::xdo("key Tab type novo") && t::xdo("key Return");
    });
    EXPECT_EQ(differing, 0) << "the screen shows the headless frame";
    EXPECT_TRUE(typed);
    EXPECT_TRUE(ok);
    EXPECT_EQ(o.lpstrFile, (dir / "novo.pdf").string());
    t::x_move_to({5, 5});
    win::set_dialog_way_for_testing(std::nullopt);
    t::reset_window_manager();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// An open dialog driven as a person would: a quick double click opens a folder, the filter's
// list opens with a click and a click on its second row widens the listing, the wheel and
// Alt+Up move about, and a quick double click on a file gives that file.
TEST(FileDialogXvfb, DoubleClicksTheFilterListAndKeysAsAPersonUsesThem) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    char templ[] = "/tmp/pelisk-dlgx-XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    const fs::path dir = templ;
    fs::create_directory(dir / "Backups");
    for (const char* f : {"Backup (01.02.2024 10.00.00).ict", "leia.txt"}) std::ofstream(dir / "Backups" / f) << "x";
    std::ofstream(dir / "fora.ict") << "x";
    win::set_dialog_way_for_testing(win::DialogWay::Own);
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";

    auto row_point = [](const win::FileDialogState& s, int i) {
        return t::screen_point(s.list, 40, (i - s.top_item) * s.row_height + s.row_height / 2);
    };
    std::vector<std::string> seen_in_backups, seen_with_all_files;
    std::string after_up;
    bool typed = false;
    auto drive = [&](win::HWND h) {
        auto s = win::file_dialog_state(h);
        ASSERT_TRUE(s);
        ASSERT_FALSE(s->items.empty());
        ASSERT_EQ(s->items[0], "Backups");
        // Two clicks in quick succession on the folder open it.
        t::xdo("mousemove " + t::xdo_at(row_point(*s, 0)) + " click --repeat 2 --delay 80 1");
        ASSERT_TRUE(t::pump_until([&] { return win::file_dialog_state(h)->folder == (dir / "Backups").string(); }, 3000));
        seen_in_backups = win::file_dialog_state(h)->items;
        // The filter's list: a click opens it, a click on its second row picks "Todos os arquivos".
        s = win::file_dialog_state(h);
        const win::POINT box = t::screen_point(h, (s->filter_box.left + s->filter_box.right) / 2,
                                               (s->filter_box.top + s->filter_box.bottom) / 2);
        t::x_click_at(box);
        ASSERT_TRUE(t::pump_until([&] { return win::file_dialog_state(h)->filter_list_open; }, 3000));
        const auto second = win::file_dialog_filter_row(h, 1);
        ASSERT_TRUE(second);
        t::x_click_at(win::POINT{(second->left + second->right) / 2, (second->top + second->bottom) / 2});
        ASSERT_TRUE(t::pump_until([&] { return win::file_dialog_state(h)->filter_index == 2; }, 3000));
        seen_with_all_files = win::file_dialog_state(h)->items;
        // Alt+Up goes one folder up, and back down by the keyboard.
        t::xdo("key alt+Up");
        t::pump_until([&] { return win::file_dialog_state(h)->folder == dir.string(); }, 3000);
        after_up = win::file_dialog_state(h)->folder;
        s = win::file_dialog_state(h);
        t::xdo("mousemove " + t::xdo_at(row_point(*s, 0)) + " click --repeat 2 --delay 80 1");
        ASSERT_TRUE(t::pump_until([&] { return win::file_dialog_state(h)->folder == (dir / "Backups").string(); }, 3000));
        // A quick double click on the backup gives it.
        s = win::file_dialog_state(h);
        int backup = -1;
        for (int i = 0; i < int(s->items.size()); ++i)
            if (s->items[std::size_t(i)].ends_with(".ict")) backup = i;
        ASSERT_GE(backup, 0);
        typed = t::xdo("mousemove " + t::xdo_at(row_point(*s, backup)) + " click --repeat 2 --delay 80 1");
    };
    win::SetTimer(win::HWND(), 0, 300, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        const win::HWND h = win::FindWindow(win::file_dialog_class, nullptr);
        ASSERT_TRUE(h);
        drive(h);
        if (!typed) win::PostMessage(h, win::WM_CLOSE, 0, 0);  // a step failed: end the dialog
    });
    win::OPENFILENAME o;
    o.lpstrInitialDir = dir.string();
    o.lpstrFilter = "Cópia de segurança|*.ict|Todos os arquivos|*.*";
    o.lpstrTitle = "Restaurar";
    o.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    const win::BOOL ok = win::GetOpenFileName(&o);
    EXPECT_EQ(seen_in_backups, (std::vector<std::string>{"Backup (01.02.2024 10.00.00).ict"}));
    EXPECT_EQ(seen_with_all_files, (std::vector<std::string>{"Backup (01.02.2024 10.00.00).ict", "leia.txt"}));
    EXPECT_EQ(after_up, dir.string());
    EXPECT_TRUE(typed);
    EXPECT_TRUE(ok);
    EXPECT_EQ(o.lpstrFile, (dir / "Backups" / "Backup (01.02.2024 10.00.00).ict").string());
    t::x_move_to({5, 5});
    win::set_dialog_way_for_testing(std::nullopt);
    t::reset_window_manager();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The name the desktop portal is given for a dialog's owner is the owner's own X window.
TEST(FileDialogXvfb, TheOwnerIsNamedToTheDesktopByItsXWindow) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "XvfbDialogOwner";
    win::RegisterClass(&wc);
    const win::HWND owner = win::CreateWindowEx(0, "XvfbDialogOwner", "Dono do diálogo", win::WS_POPUP | win::WS_VISIBLE,
                                                40, 40, 200, 100, win::HWND(), win::HMENU(), win::HINSTANCE(), nullptr);
    ASSERT_TRUE(owner);
    t::pump();
    const unsigned long xid = t::x_window_id(owner);
    ASSERT_NE(xid, 0ul) << display::current().external_window_id(owner.id);
    const std::string out = "/tmp/pelisk-dlgx-name-" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("xdotool getwindowname " + std::to_string(xid) + " > " + out).c_str()), 0);
    std::string name;
    std::getline(std::ifstream(out), name);
    std::remove(out.c_str());
    EXPECT_EQ(name, "Dono do diálogo");
    EXPECT_EQ(display::current().external_window_id(owner.id + 1000), "") << "no such window";
    t::reset_window_manager();
}

}  // namespace
