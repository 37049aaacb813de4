// File-system completion on an edit box.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "platform/user/edit.h"
#include "platform/user/shell_autocomplete.h"
#include "platform/user/user_testing.h"

namespace {

using namespace win;
namespace t = win::testing;

// Every test gets a fresh window manager and a temporary folder holding the folders "recibos" and
// "relatorios" and the file "recibo.txt". "rec" matches both the file and a folder, and the file
// comes first because "." sorts before "s".
class ShellAutoComplete : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_shac_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "relatorios");
        std::filesystem::create_directories(dir_ / "recibos");
        std::ofstream(dir_ / "recibo.txt") << "x";
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "ShacHost";
            RegisterClass(&wc);
        }
        host = CreateWindowEx(0, "ShacHost", "host", WS_POPUP | WS_VISIBLE, 50, 50, 400, 100, HWND{}, HMENU{},
                              HINSTANCE{}, nullptr);
        edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 380, 22, host, HMENU{1u},
                              HINSTANCE{}, nullptr);
        // Typed text is sent without naming a window, so the edit box must hold the focus first.
        SetFocus(edit);
        t::pump();
    }
    void TearDown() override {
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    void type(const std::string& s) {
        t::type_text(s);
        t::pump();
    }
    std::string selection() {
        // Start and end come back through the two pointers; equal values mean no selection and
        // give "".
        DWORD a = 0, b = 0;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return GetWindowText(edit).substr(a, b - a);
    }
    std::filesystem::path dir_;
    HWND host, edit;
};

TEST_F(ShellAutoComplete, CompletesTheLastPartOfAPath) {
    ASSERT_EQ(SHAutoComplete(edit, SHACF_FILESYSTEM), S_OK);
    type(dir_.string() + "/rec");
    EXPECT_EQ(GetWindowText(edit), dir_.string() + "/recibo.txt");
    EXPECT_EQ(selection(), "ibo.txt");
    // The first "i" replaces the selected "ibo.txt". Once "recibos" is typed in full, no
    // characters are left to add, so the selection is empty.
    type("ibos");  // the completion is typed over
    EXPECT_EQ(GetWindowText(edit), dir_.string() + "/recibos");
    EXPECT_EQ(selection(), "");
}

TEST_F(ShellAutoComplete, FoldersOnlyAndBackslashes) {
    ASSERT_EQ(SHAutoComplete(edit, SHACF_FILESYS_DIRS), S_OK);
    std::string path = dir_.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    type(path + "\\re");
    // Both folders begin with "re", and "recibos" sorts before "relatorios".
    EXPECT_EQ(selection(), "cibos");
}

TEST_F(ShellAutoComplete, UrlFlagsAndForceOffCompleteNothing) {
    for (DWORD flags : {SHACF_URLALL, SHACF_FILESYSTEM | SHACF_AUTOAPPEND_FORCE_OFF}) {
        // The text of the previous round must go, or the next path would be typed after it.
        SetWindowText(edit, "");
        ASSERT_EQ(SHAutoComplete(edit, flags), S_OK);
        type(dir_.string() + "/rec");
        EXPECT_EQ(GetWindowText(edit), dir_.string() + "/rec") << flags;
    }
    EXPECT_EQ(SHAutoComplete(HWND{}, SHACF_DEFAULT), E_INVALIDARG);
}

}  // namespace
