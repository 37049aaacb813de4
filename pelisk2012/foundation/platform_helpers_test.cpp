/*
 * Exercises the control helpers through their public functions, and the interface call helper
 * beside them. The window tests create real windows and read back the attribute or result that the
 * helper should have produced, so they need working windows and drawing in the test process. The
 * system version flags are kept between calls, so a test that sets another version has to put the
 * default back before it ends. Two tests share one window class name, which neither of them
 * unregisters.
 */
#include "pelisk2012/foundation/platform_helpers.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pelisk2012/foundation/interface_call.h"
#include "platform/com/dispatch.h"
#include "platform/gdi/text.h"

using namespace win;

namespace {

// Platform 2 is the NT line and 1 the Windows 9x line. 6.0 lies before Windows 7 and 6.1 is
// Windows 7 itself; 10.0 has a smaller minor number than 6.1 and must still count as later, so the
// major number has to be compared first.
TEST(PlatformHelpers, OsFlagsFromTheVersion) {
    struct Case {
        std::uint32_t platform, major, minor;
        bool nt, pre7;
    } cases[] = {{2, 6, 0, true, true}, {2, 6, 1, true, false}, {2, 10, 0, true, false},
                 {2, 5, 1, true, true}, {1, 4, 10, false, true}};
    for (auto& c : cases) {
        pelisk::set_os_version_for_testing({c.platform, c.major, c.minor});
        EXPECT_FALSE(pelisk::PreWindows7());  // read before the first IsWindowsNT
        // This call computes both flags, so the PreWindows7 check has to come after it.
        EXPECT_EQ(pelisk::IsWindowsNT(), c.nt) << c.major << "." << c.minor;
        EXPECT_EQ(pelisk::PreWindows7(), c.pre7) << c.major << "." << c.minor;
    }
    // This platform's own answer: NT, before Windows 7 (so the task-bar list does nothing).
    pelisk::set_os_version_for_testing({});
    EXPECT_TRUE(pelisk::IsWindowsNT());
    EXPECT_TRUE(pelisk::PreWindows7());
}

// Keeps null apart from empty: null must give 0 without reaching DrawText, while empty must give
// exactly what DrawText gives.
TEST(PlatformHelpers, DrawTextAutoNullAndEmptyText) {
    pelisk::set_os_version_for_testing({});
    HDC dc = CreateCompatibleDC(HDC{});
    HBITMAP bmp = CreateCompatibleBitmap(dc, 100, 40);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT r{0, 0, 100, 40};
    EXPECT_EQ(pelisk::DrawTextAuto(dc, std::nullopt, -1, r, DT_CALCRECT), 0);
    RECT m{0, 0, 0, 0};
    int h = pelisk::DrawTextAuto(dc, std::string_view("Salvar"), -1, m, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(h, 0);
    EXPECT_GT(m.right, 0);  // the rectangle comes back
    RECT e{0, 0, 0, 0};
    // The expected value is asked of DrawText itself, since it depends on the font in the context.
    EXPECT_EQ(pelisk::DrawTextAuto(dc, std::string_view(""), -1, e, DT_CALCRECT | DT_SINGLELINE),
              DrawText(dc, "", -1, &e, DT_CALCRECT | DT_SINGLELINE));
    // The bitmap has to leave the context before it is deleted, because GDI does not delete an
    // object that is still selected.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(PlatformHelpers, TranslucencyKeepsTheOtherExtendedStyles) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HelperWindow";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "HelperWindow", "", WS_POPUP, 0, 0, 10, 10, HWND{},
                            HMENU{}, HINSTANCE{}, nullptr);
    pelisk::set_os_version_for_testing({});
    pelisk::SetWindowTranslucency(h, 255);
    // Compared as a whole value, not bit by bit, so a style that was lost or added by mistake
    // fails the test too.
    EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flags, LWA_ALPHA);
    // A second call on a window that is already layered must change just the alpha.
    pelisk::SetWindowTranslucency(h, 80);
    GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 80);
    // The cast picks the overload that takes an object; a bare null pointer would not say which
    // one is meant.
    pelisk::SetWindowTranslucency(static_cast<com::Object*>(nullptr), 10);  // nothing, no crash
    DestroyWindow(h);
}

// Any object with an hWnd property serves as a form.
struct FormLike : com::Object {
    HWND hwnd;
    const com::DispatchTable* dispatch_table() const override {
        // Built on first use and shared by all instances, so the getter receives its object as a
        // parameter instead of capturing one.
        static const com::DispatchTable t = [] {
            com::DispatchTable d("FormLike");
            d.get("hWnd", 1, com::DispatchTable::bind<FormLike>([](FormLike& f, com::Args&) -> vb::Variant {
                // The handle travels as a plain integer, which the helper has to turn back into a
                // window.
                return static_cast<int>(f.hwnd.id);
            }));
            return d;
        }();
        return &t;
    }
};
// Declares no hWnd property, so the late-bound lookup has nothing to find.
struct NoWindow : com::Object {};

TEST(PlatformHelpers, TranslucencyThroughTheHWndProperty) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HelperWindow";
    RegisterClass(&wc);  // already there when the other test ran first
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "HelperWindow", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{},
                            HINSTANCE{}, nullptr);
    ASSERT_TRUE(h);
    pelisk::set_os_version_for_testing({});
    auto form = com::make_ref<FormLike>();
    form->hwnd = h;
    pelisk::SetWindowTranslucency(form.get(), 128);
    BYTE alpha = 0;
    // Succeeds only for a window whose layered attributes were set, so it also proves that the
    // style was applied through the property.
    ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 128);
    auto other = com::make_ref<NoWindow>();
    pelisk::SetWindowTranslucency(other.get(), 1);  // no hWnd: nothing happens
    DestroyWindow(h);
}

TEST(PlatformHelpers, ProcAvailable) {
    EXPECT_TRUE(pelisk::ProcAvailable("TrackMouseEvent", "User32"));
    // Module names must match whatever their case and with or without the .dll ending.
    EXPECT_TRUE(pelisk::ProcAvailable("_TrackMouseEvent", "comctl32.dll"));
    EXPECT_FALSE(pelisk::ProcAvailable("NoSuchExport", "User32"));
    // Takes the shared library route, so the test needs zlib installed on the machine.
    EXPECT_TRUE(pelisk::ProcAvailable("crc32", "libz.so.1"));
    EXPECT_FALSE(pelisk::ProcAvailable("crc32", "libdoesnotexist.so"));
    EXPECT_FALSE(pelisk::ProcAvailable("", "User32"));
}

TEST(PlatformHelpers, TranslateColor) {
    EXPECT_EQ(pelisk::TranslateColor(0x00123456), 0x00123456);
    // The high bit marks a system colour and the low byte is its index: 0x0F is 15, COLOR_BTNFACE.
    // Index 0x99 below lies beyond the system colours.
    EXPECT_EQ(pelisk::TranslateColor(0x8000000F), static_cast<std::int32_t>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(pelisk::TranslateColor(0x80000099), -1);
    EXPECT_EQ(pelisk::TranslateColor(0x7F000000), -1);
}

struct Tab : pelisk::TabWindowProcTarget {
    std::vector<UINT> seen;
    LRESULT TabWindowProc(HWND, UINT m, WPARAM, LPARAM) override {
        // Recorded before the throw, so the test can see that the failing message arrived as well.
        seen.push_back(m);
        if (m == WM_USER) throw std::runtime_error("inside the control");
        return 42;
    }
};

TEST(PlatformHelpers, TabWindowProcForwarder) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HelperTab";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "HelperTab", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    Tab tab;
    EXPECT_EQ(pelisk::TabWindowProcForwarder(h, WM_USER + 1, 0, 0), 0);  // no control yet
    SetWindowLong(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&tab));
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&pelisk::TabWindowProcForwarder)));
    EXPECT_EQ(SendMessage(h, WM_LBUTTONDOWN, 0, 0), 42);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);  // errors are cleared
    EXPECT_EQ(tab.seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_USER}));
    // The old procedure goes back before the window is destroyed, so the messages of destruction
    // no longer reach the local tab object.
    SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    DestroyWindow(h);
}

struct Counter {
    int value = 0;
    // Weighs the arguments differently, so swapped ones show: 1 and 2 give 12, the other way round
    // 21.
    int add(int a, int b) { return value = a * 10 + b; }
    int release() { return --value; }
};

TEST(InterfaceCall, PassesArgumentsInOrderAndRefusesNull) {
    Counter c;
    EXPECT_EQ(pelisk::CallInterfaceMethod(&c, &Counter::add, 1, 2), 12);
    EXPECT_EQ(pelisk::CallInterfaceMethod(&c, &Counter::release), 11);
    try {
        pelisk::CallInterfaceMethod(static_cast<Counter*>(nullptr), &Counter::add, 1, 2);
        FAIL();
    } catch (const vb::Error& e) {
        // 5 is Visual Basic's "Invalid procedure call or argument".
        EXPECT_EQ(e.number(), 5);
    }
}

}  // namespace
