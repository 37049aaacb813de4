/*
 * Checks the task-bar class against a fake shell and a real window of the platform's window layer.
 * The fixture installs a factory that records each shell it makes in g_shell, so a test can see
 * whether one was made and what it received. The Windows version has to be chosen before the
 * object under test is built, because the constructor already depends on it. Inner scopes end the
 * object's life early, so that its clean-up can be checked too.
 */
#include "pelisk2012/foundation/taskbar.h"

#include <gtest/gtest.h>

#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/error.h"

using namespace win;
using pelisk::ENUM_TASKBAR;
using pelisk::ITaskBarList3;

namespace {

struct FakeShell : pelisk::TaskbarShell {
    // Static because the object deletes itself in Release; the count has to survive it.
    static inline int released = 0;
    std::vector<std::string> calls;
    std::vector<pelisk::THUMBBUTTON> buttons;
    std::uint64_t completed = 0, total = 0;
    std::u16string text;
    RECT clip;
    std::uint32_t Release() override {
        ++released;
        delete this;
        return 0;
    }
    HRESULT SetProgressValue(HWND, std::uint64_t c, std::uint64_t t) override {
        completed = c;
        total = t;
        calls.push_back("value");
        // Each method returns a different number, so a test can tell from the result which one was
        // reached and that the value came back unchanged.
        return 1;
    }
    HRESULT SetProgressState(HWND, std::int32_t s) override {
        calls.push_back("state " + std::to_string(s));
        return 2;
    }
    HRESULT ThumbBarAddButtons(HWND, UINT count, pelisk::THUMBBUTTON* b) override {
        // The records are copied, since the caller's array is a local that is gone once its call
        // returns.
        buttons.assign(b, b + count);
        return 3;
    }
    HRESULT SetOverlayIcon(HWND, HICON, const char16_t* d) override {
        // Copied for the same reason: the characters belong to a string local to the caller.
        text = d;
        return 4;
    }
    HRESULT SetThumbnailTooltip(HWND, const char16_t* t) override {
        text = t;
        return 5;
    }
    HRESULT SetThumbnailClip(HWND, RECT* r) override {
        clip = *r;
        return 6;
    }
};

FakeShell* g_shell = nullptr;

class TaskBar : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc;
        // A lambda without captures converts to a plain function pointer, which is why the counter
        // it increments is a static member.
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_COMMAND) ++commands;
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "TaskBarOwner";
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "TaskBarOwner", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        // Reset after the window is made, so each test starts counting from 0 although the counter
        // is shared by them all.
        commands = 0;
        // The assignment's value is also the lambda's result, so the object under test and g_shell
        // refer to the same shell.
        pelisk::set_taskbar_shell_factory([] { return g_shell = new FakeShell(); });
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        // The factory and the version are process-wide and would otherwise carry over into later
        // tests.
        pelisk::set_taskbar_shell_factory(nullptr);
        pelisk::set_os_version_for_testing({});
        g_shell = nullptr;
    }
    static void windows7() {
        pelisk::set_os_version_for_testing({2, 6, 1});
        // Called for its effect, not its result, which is dropped.
        pelisk::IsWindowsNT();
    }
    static inline int commands = 0;
    HWND hwnd;
};

TEST_F(TaskBar, DoesNothingBeforeWindows7) {
    // Version 6.0 is just below the 6.1 that windows7() sets.
    pelisk::set_os_version_for_testing({2, 6, 0});
    pelisk::IsWindowsNT();
    WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC));
    {
        ITaskBarList3 tb;
        // The fixture has set a factory, so a null g_shell shows that the constructor returned
        // before calling it.
        EXPECT_EQ(g_shell, nullptr);  // no shell object made
        std::string d = "x";
        std::vector<HICON> icons;
        EXPECT_EQ(tb.SetProgressState(hwnd, ENUM_TASKBAR::TASKBAR_NORMAL), 0);
        EXPECT_EQ(tb.SetProgressValue(hwnd, 1, 2), 0);
        EXPECT_EQ(tb.SetOverlayIcon(hwnd, HICON{}, d), 0);
        EXPECT_EQ(tb.SetThumbnailClip(hwnd, 0, 0, 1, 1), 0);
        EXPECT_EQ(tb.SetThumbnailTooltip(hwnd, d), 0);
        // A count of 3 is within the limits, so the 0 here comes from the version and not from the
        // range check.
        EXPECT_EQ(tb.ThumbBarAddButtons(hwnd, 3, icons), 0);
    }
    // No procedure was installed, neither by the calls nor by the destructor.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC)), before);
}

TEST_F(TaskBar, ForwardsToTheShell) {
    windows7();
    // The counter runs on across tests, so only the difference counts.
    int released = FakeShell::released;
    {
        ITaskBarList3 tb;
        ASSERT_NE(g_shell, nullptr);
        EXPECT_EQ(tb.SetProgressState(hwnd, ENUM_TASKBAR::TASKBAR_PAUSED), 2);
        EXPECT_EQ(tb.SetProgressValue(hwnd, -1, 100), 1);
        EXPECT_EQ(g_shell->completed, 0xFFFFFFFFull);  // high half 0
        EXPECT_EQ(g_shell->total, 100u);
        std::string tip = "Cópia";
        EXPECT_EQ(tb.SetThumbnailTooltip(hwnd, tip), 5);
        EXPECT_EQ(g_shell->text, u"Cópia");
        EXPECT_EQ(tb.SetThumbnailClip(hwnd, 1, 2, 3, 4), 6);
        EXPECT_EQ(g_shell->clip, (RECT{1, 2, 3, 4}));
    }
    // The object is gone at this point and its shell has deleted itself, so g_shell must not be
    // followed any more.
    EXPECT_EQ(FakeShell::released, released + 1);
}

TEST_F(TaskBar, ThumbnailButtons) {
    windows7();
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC));
    {
        ITaskBarList3 tb;
        std::vector<HICON> none;
        // Counts just outside 1 to 7 return 0 instead of the fake's 3, and the window's procedure
        // stays as it was.
        EXPECT_EQ(tb.ThumbBarAddButtons(hwnd, 0, none), 0);
        EXPECT_EQ(tb.ThumbBarAddButtons(hwnd, 8, none), 0);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC)), original);
        std::vector<HICON> eight(8);
        try {
            tb.ThumbBarAddButtons(hwnd, 3, eight);
            FAIL();
        } catch (const vb::Error& e) {
            // Error 9 is the subscript error for more than seven icons. It is raised before the
            // window is hooked, so the next call can still add buttons.
            EXPECT_EQ(e.number(), 9);
        }
        // The 3 expected here is the fake's return code, not the number of buttons. The empty icon
        // list leaves the handles null, as checked below.
        EXPECT_EQ(tb.ThumbBarAddButtons(hwnd, 3, none), 3);
        ASSERT_EQ(g_shell->buttons.size(), 3u);
        for (UINT i = 0; i < 3; ++i) {
            EXPECT_EQ(g_shell->buttons[i].iId, i);
            EXPECT_EQ(g_shell->buttons[i].dwMask, pelisk::THB_ICON);
            EXPECT_FALSE(g_shell->buttons[i].hIcon);
        }
        EXPECT_EQ(tb.ThumbBarAddButtons(hwnd, 2, none), 0);  // once per object
        std::vector<int> pressed;
        tb.ButtonPressed.connect([&](std::int16_t id) { pressed.push_back(id); });
        // MAKEWPARAM puts the button id 1 in the low word and the notification code in the high
        // word.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1, pelisk::THBN_CLICKED), 0);
        EXPECT_EQ(pressed, std::vector<int>{1});
        EXPECT_EQ(commands, 1);  // the window still got its WM_COMMAND
        // The same id without the click code is an ordinary command and raises no event.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1, 0), 0);
        EXPECT_EQ(pressed.size(), 1u);
    }
    // With the object destroyed, its destructor has put the first procedure back.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC)), original);
}

TEST_F(TaskBar, WithoutTheShellObjectTheCallsFailWithError5) {
    windows7();
    // Has to come before tb is built, as the factory is asked only in the constructor.
    pelisk::set_taskbar_shell_factory(nullptr);
    ITaskBarList3 tb;
    try {
        tb.SetProgressState(hwnd, ENUM_TASKBAR::TASKBAR_NORMAL);
        FAIL();
    } catch (const vb::Error& e) {
        // With no shell object behind it, the call ends in an error the caller can catch.
        EXPECT_EQ(e.number(), 5);
    }
}

}  // namespace
