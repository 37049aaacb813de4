/*
 * Runs a Win32-style window manager against a headless display and checks its messages, handles,
 * geometry, input and pixels. Most windows share one procedure, CALLBACK_log, which records a
 * message in g_log, offers it to the reaction stored in g_react under the window's id, and
 * otherwise passes it to DefWindowProc. Tests call the API directly, or queue input with the t::
 * helpers and run t::pump() to have it handled, then read the log, the API's answers or the
 * display's state. Queued input has no effect until pumped, and g_log is usually cleared after the
 * set-up so that creation messages do not count. The fixture resets the manager around each test,
 * as log and reactions are globals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

// The parameters are kept raw. For messages such as WM_WINDOWPOSCHANGING the LPARAM is a pointer
// meant for the duration of the call, so compare it in the log but do not follow it later.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};
// One log for all windows in order of arrival, which lets log_of() check how the messages of
// different windows interleave.
std::vector<Logged> g_log;
// Per-window reactions a test installs.
std::map<std::uint32_t, std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>> g_react;

// Logs before it reacts, so a message whose reaction destroys the window is still recorded, and
// messages sent from inside a reaction appear after the one that caused them. The reaction's
// result counts when it returns true; on false, r is ignored and DefWindowProc answers.
LRESULT CALLBACK_log(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_log.push_back({h, m, w, l});
    // Reactions are found by id, which a test learns when CreateWindowEx returns. That is too late
    // for the creation messages, so a test that must answer WM_CREATE registers a class with its
    // own procedure.
    auto it = g_react.find(h.id);
    if (it != g_react.end()) {
        LRESULT r = 0;
        // The copy keeps the callable alive while it runs, even if the reaction replaces or erases
        // its own entry in g_react.
        auto fn = it->second;
        if (fn(h, m, w, l, r)) return r;
    }
    return DefWindowProc(h, m, w, l);
}

class WindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        g_log.clear();
        g_react.clear();
        // The two classes are registered once per process while the manager is reset around each
        // test, so the tests depend on registered classes surviving reset_window_manager().
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = CALLBACK_log;
            wc.lpszClassName = "TestWindow";
            // TestWindow asks for double-click messages and PlainWindow does not;
            // DoubleClickNeedsTheClassStyle relies on that difference.
            wc.style = CS_DBLCLKS;
            // RGB(10, 20, 30) is the erased background that the pixel checks below look for
            // wherever nothing else was drawn.
            wc.hbrBackground = CreateSolidBrush(RGB(10, 20, 30));
            ASSERT_NE(RegisterClass(&wc), 0);
            WNDCLASS plain;
            plain.lpfnWndProc = CALLBACK_log;
            plain.lpszClassName = "PlainWindow";
            ASSERT_NE(RegisterClass(&plain), 0);
        }
    }
    // Reactions often capture locals of the test body by reference, and those are gone by now.
    // Clearing them first means that no message sent during the reset can reach one.
    void TearDown() override {
        g_react.clear();
        t::reset_window_manager();
    }

    // The default style is a frameless popup, so its client area starts at the window's own corner
    // and a client point is the screen point less (x, y). It is visible from the start, so it has
    // a first paint pending until the test pumps.
    static HWND top(int x = 100, int y = 100, int w = 300, int h = 200, DWORD style = WS_POPUP | WS_VISIBLE) {
        return CreateWindowEx(0, "TestWindow", "top", style, x, y, w, h, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    }
    // For a WS_CHILD window the menu argument carries the child's id, the number GetDlgItem looks
    // up. x and y are relative to the parent's client area.
    static HWND child(HWND parent, int x, int y, int w, int h, int id = 1, const char* cls = "TestWindow") {
        return CreateWindowEx(0, cls, "child", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                              HMENU{static_cast<std::uint32_t>(id)}, HINSTANCE{}, nullptr);
    }
    static std::vector<UINT> messages_of(HWND h) {
        std::vector<UINT> r;
        for (auto& e : g_log)
            if (e.hwnd == h) r.push_back(e.msg);
        return r;
    }
    // Keeps the arrival order across all windows, unlike messages_of(), so it can show that one
    // window heard something before another did.
    static std::vector<std::pair<std::uint32_t, UINT>> log_of(std::initializer_list<UINT> wanted) {
        std::vector<std::pair<std::uint32_t, UINT>> r;
        for (auto& e : g_log)
            if (std::find(wanted.begin(), wanted.end(), e.msg) != wanted.end()) r.push_back({e.hwnd.id, e.msg});
        return r;
    }
    static int count(HWND h, UINT msg) {
        int n = 0;
        for (auto& e : g_log) n += (e.hwnd == h && e.msg == msg);
        return n;
    }
};

// The style lacks WS_VISIBLE, so no WM_SHOWWINDOW or activation message is expected and the list
// ends with WM_SIZE and WM_MOVE.
TEST_F(WindowManager, CreationSendsTheMessagesInOrder) {
    HWND h = CreateWindowEx(0, "TestWindow", "caption", WS_OVERLAPPEDWINDOW, 10, 20, 400, 300, HWND{}, HMENU{},
                            HINSTANCE{}, nullptr);
    ASSERT_TRUE(h);
    std::vector<UINT> expect{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(messages_of(h), expect);
    EXPECT_EQ(GetWindowText(h), "caption");
    RECT rc;
    GetClientRect(h, &rc);
    // The frame takes 4 pixels on each side, and the height loses 18 more: a 400 by 300 window has
    // a client area of 392 by 274.
    EXPECT_EQ(rc.right, 400 - 8);
    EXPECT_EQ(rc.bottom, 300 - 8 - 18);
    EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(WindowManager, CreationFailsCleanly) {
    EXPECT_FALSE(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, HWND{}, HMENU{}, HINSTANCE{}, nullptr));
    // A WS_CHILD window needs a parent; with a null one the creation is refused.
    EXPECT_FALSE(CreateWindowEx(0, "TestWindow", "", WS_CHILD, 0, 0, 1, 1, HWND{}, HMENU{}, HINSTANCE{}, nullptr));
    // WM_CREATE answering -1 destroys the window again.
    HWND parent = top();
    g_react[0] = nullptr;
    // Static because the procedure is a plain function pointer: its lambda can capture nothing,
    // yet it has to hand the handle out. It is stored on every message, so the test knows the
    // handle even though CreateWindowEx returns null.
    static HWND created;
    WNDCLASS wc;
    wc.lpszClassName = "RefusesCreate";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        created = h;
        if (m == WM_CREATE) return -1;
        return DefWindowProc(h, m, w, l);
    };
    RegisterClass(&wc);
    EXPECT_FALSE(CreateWindowEx(0, "RefusesCreate", "", WS_CHILD, 0, 0, 5, 5, parent, HMENU{}, HINSTANCE{}, nullptr));
    EXPECT_FALSE(IsWindow(created));
    // The refused child must also have left its parent's list of children, not just have lost its
    // handle.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), HWND{});
}

TEST_F(WindowManager, DestroyOrderIsDestroyTopDownThenNcDestroyBottomUp) {
    HWND a = top();
    HWND b = child(a, 0, 0, 10, 10, 1);
    HWND c = child(b, 0, 0, 5, 5, 2);
    HWND owned = CreateWindowEx(0, "TestWindow", "owned", WS_POPUP, 0, 0, 10, 10, a, HMENU{}, HINSTANCE{}, nullptr);
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(a));
    auto got = log_of({WM_DESTROY, WM_NCDESTROY});
    // The owned window is gone completely before its owner hears anything. Then WM_DESTROY runs
    // from a to b to c, while the handles below are still alive, and WM_NCDESTROY comes back from
    // c to a, so a parent's last message arrives after those of its children.
    std::vector<std::pair<std::uint32_t, UINT>> expect{
        {owned.id, WM_DESTROY}, {owned.id, WM_NCDESTROY},
        {a.id, WM_DESTROY}, {b.id, WM_DESTROY}, {c.id, WM_DESTROY},
        {c.id, WM_NCDESTROY}, {b.id, WM_NCDESTROY}, {a.id, WM_NCDESTROY}};
    EXPECT_EQ(got, expect);
    for (HWND h : {a, b, c, owned}) EXPECT_FALSE(IsWindow(h));
    // Stale handles fail quietly.
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(b, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowLong(c, GWL_STYLE), 0);
    EXPECT_FALSE(DestroyWindow(a));
    EXPECT_FALSE(SetWindowPos(a, HWND{}, 0, 0, 1, 1, 0));
}

TEST_F(WindowManager, DestroyingItselfInsideItsHandlerIsSafe) {
    HWND a = top();
    HWND b = child(a, 10, 10, 50, 50);
    int after = -1;
    g_react[b.id] = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_LBUTTONDOWN) {
            DestroyWindow(h);
            // Still inside the handler: the handle is gone, calls on it fail.
            after = IsWindow(h) ? 1 : 0;
            r = 0;
            return true;
        }
        return false;
    };
    // Taken while b still exists, because the same screen point is clicked again after b is gone.
    // With a at (100, 100) and b at (10, 10) inside it, client point (5, 5) is screen point (115,
    // 115).
    POINT p = t::screen_point(b, 5, 5);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_TRUE(IsWindow(a));
    // The parent now gets the clicks at that place.
    t::click(p.x, p.y);
    t::pump();
    // The first click went to b alone. The second is at the same place but in another window, so a
    // sees it as a plain press and not as the second half of a double click.
    EXPECT_EQ(count(a, WM_LBUTTONDOWN), 1);
}

TEST_F(WindowManager, PostedMessageForADestroyedWindowIsDropped) {
    HWND a = top();
    PostMessage(a, WM_USER + 1, 0, 0);
    DestroyWindow(a);
    // Cleared after DestroyWindow, so the destruction messages do not count and what the pump
    // delivers is all that could show up.
    g_log.clear();
    t::pump();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowManager, ReentrantSendMessage) {
    HWND a = top();
    int depth = 0, max_depth = 0;
    g_react[a.id] = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_USER) return false;
        ++depth;
        max_depth = std::max(max_depth, depth);
        EXPECT_TRUE(InSendMessage());
        // Sending 5 recurses through 4, 3, 2 and 1 down to 0, which answers 1. Each level adds 1
        // on the way back, so the outermost result is 6 and six calls were open at the deepest
        // point.
        r = w == 0 ? 1 : SendMessage(h, WM_USER, w - 1, 0) + 1;
        --depth;
        return true;
    };
    EXPECT_EQ(SendMessage(a, WM_USER, 5, 0), 6);
    EXPECT_EQ(max_depth, 6);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(WindowManager, WindowLongsAndProcedureChain) {
    HWND a = top();
    SetWindowLong(a, GWL_USERDATA, 0x1234);
    EXPECT_EQ(GetWindowLong(a, GWL_USERDATA), 0x1234);
    EXPECT_EQ(GetWindowLong(a, GWL_STYLE) & WS_POPUP, static_cast<LONG_PTR>(WS_POPUP));
    SetWindowLong(a, GWL_EXSTYLE, WS_EX_LAYERED);
    EXPECT_EQ(GetWindowLong(a, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_LAYERED));

    // A bound procedure chains to the one it replaced.
    static WNDPROC previous;
    std::vector<UINT> seen;
    // MakeWindowProc turns a callable with captures into something usable as a WNDPROC. It refers
    // to seen, so it must be taken off the window and freed before this test ends.
    WNDPROC mine = MakeWindowProc([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(m);
        if (m == WM_USER + 7) return 77;
        return CallWindowProc(previous, h, m, w, l);
    });
    previous = reinterpret_cast<WNDPROC>(SetWindowLong(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(mine)));
    EXPECT_EQ(previous, &CALLBACK_log);
    EXPECT_EQ(SendMessage(a, WM_USER + 7, 0, 0), 77);
    g_log.clear();
    SendMessage(a, WM_USER + 8, 0, 0);
    EXPECT_EQ(count(a, WM_USER + 8), 1);
    EXPECT_EQ(GetWindowLong(a, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(mine));
    // The old procedure goes back before the bound one is freed; otherwise the window would be
    // left pointing at a procedure that no longer runs anything.
    SetWindowLong(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    FreeWindowProc(mine);
    EXPECT_EQ(CallWindowProc(mine, a, WM_USER + 7, 0, 0), 0);  // freed: nothing runs
    // The two are WM_USER + 7 and WM_USER + 8. The call made through the freed procedure added
    // nothing.
    EXPECT_EQ(seen.size(), 2u);

    // Owner through GWL_HWNDPARENT.
    HWND b = top();
    // On a top-level window this index sets the owner, not a parent. GetParent answers with the
    // owner for such a window, which is why both queries give a.
    SetWindowLong(b, GWL_HWNDPARENT, static_cast<LONG_PTR>(a.id));
    EXPECT_EQ(GetParent(b), a);
    EXPECT_EQ(GetWindow(b, GW_OWNER), a);
}

TEST_F(WindowManager, PositionsZOrderAndCoordinates) {
    HWND a = top(100, 50, 300, 200);
    HWND b = child(a, 10, 20, 100, 100, 1);
    HWND c = child(a, 50, 60, 100, 100, 2);
    EXPECT_EQ(GetWindow(a, GW_CHILD), c);  // newest on top
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
    POINT p{0, 0};
    ClientToScreen(b, &p);
    // a stands at (100, 50) and b at (10, 20) inside it, which gives (110, 70).
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 70);
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_EQ(r, (RECT{150, 110, 250, 210}));
    POINT q{5, 5};
    MapWindowPoints(b, c, &q, 1);
    // Point (5, 5) of b is (115, 75) on the screen. The origin of c is (150, 110), so the same
    // point is (-35, -35) there; negative results are right for points outside the target.
    EXPECT_EQ(q, (POINT{-35, -35}));
    // The overlapping part belongs to the upper window.
    EXPECT_EQ(WindowFromPoint(POINT{160, 120}), c);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{160, 120}), b);
    // ChildWindowFromPoint takes client coordinates of a, so (60, 70) is the same spot as screen
    // point (160, 120) above.
    EXPECT_EQ(ChildWindowFromPoint(a, POINT{60, 70}), b);
    // Hidden and disabled windows let the point through.
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{160, 120}), c);
    EnableWindow(c, FALSE);
    // With b hidden and c disabled, the point falls through to the parent rather than to nothing.
    EXPECT_EQ(WindowFromPoint(POINT{160, 120}), a);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), HWND{});

    g_log.clear();
    MoveWindow(c, 1, 2, 30, 40, TRUE);
    auto msgs = messages_of(c);
    // The window gets its say and has its client area computed before the change is announced;
    // WM_MOVE and WM_SIZE follow WM_WINDOWPOSCHANGED.
    std::vector<UINT> expect{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
    EXPECT_EQ(msgs, expect);
    GetClientRect(c, &r);
    EXPECT_EQ(r, (RECT{0, 0, 30, 40}));
}

TEST_F(WindowManager, WindowPosChangingCanAlterTheMove) {
    HWND a = top();
    g_react[a.id] = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
        // The LPARAM points to the manager's own request, which it reads back after the message.
        // The width asked for is 50, but the 123 written here is what takes effect.
        if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 123;
        return false;
    };
    SetWindowPos(a, HWND{}, 0, 0, 50, 50, SWP_NOZORDER);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r.right - r.left, 123);
}

TEST_F(WindowManager, FindWindowByClassAndTitle) {
    HWND a = top();
    SetWindowText(a, "Janela Principal");
    HWND b = CreateWindowEx(0, "PlainWindow", "Outra", WS_POPUP, 0, 0, 5, 5, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    HWND k = child(a, 0, 0, 5, 5, 3, "PlainWindow");
    SetWindowText(k, "filho");
    // Class names match without regard to case, and a null argument matches anything.
    EXPECT_EQ(FindWindow("testwindow", nullptr), a);
    EXPECT_EQ(FindWindow(nullptr, "Outra"), b);
    // Class and title have to match on the same window: b has this class and a has this title, so
    // nothing is found.
    EXPECT_EQ(FindWindow("PlainWindow", "Janela Principal"), HWND{});
    EXPECT_EQ(FindWindowEx(a, HWND{}, "PlainWindow", "filho"), k);
    // The search among top-level windows starts after b. k has the class too, but it is a child of
    // a and is not looked at.
    EXPECT_EQ(FindWindowEx(HWND{}, b, "PlainWindow", nullptr), HWND{});
    EXPECT_EQ(GetDlgItem(a, 3), k);
    char buf[5];
    // The size includes the terminator, so five bytes hold four characters, and the return value
    // does not count the terminator.
    EXPECT_EQ(GetWindowText(a, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "Jane");
    SetWindowText(a, "Ação");
    char small[4];
    GetWindowText(a, small, sizeof small);
    EXPECT_STREQ(small, "A\xC3\xA7");  // never half a character
}

TEST_F(WindowManager, ShowWindowStatesAndSysCommands) {
    HWND a = top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW);
    g_log.clear();
    ShowWindow(a, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    auto msgs = messages_of(a);
    EXPECT_EQ(msgs.front(), WM_SHOWWINDOW);
    SendMessage(a, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(a));
    RECT r;
    GetWindowRect(a, &r);
    // The work area is 1920 by 1040. A maximised window goes 4 pixels beyond it on each side, so
    // its border lies outside and its client area reaches the edges.
    EXPECT_EQ(r, (RECT{-4, -4, 1924, 1044}));
    SendMessage(a, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(a));
    GetWindowRect(a, &r);
    // Restoring brings back the rectangle from before maximising: (100, 100) with a size of 300 by
    // 200.
    EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(a));
    EXPECT_FALSE(t::headless_display().window(a.id)->visible);
    ShowWindow(a, SW_RESTORE);
    EXPECT_FALSE(IsIconic(a));
    EXPECT_TRUE(t::headless_display().window(a.id)->visible);
    // SC_CLOSE leads to WM_CLOSE, and since no reaction handles it the default answer is to
    // destroy the window.
    SendMessage(a, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(a));
}

TEST_F(WindowManager, TimersWithWindowAndCallback) {
    HWND a = top();
    SetTimer(a, 7, 100, nullptr);
    int callbacks = 0;
    // Without a window the id passed in is ignored and a new one is returned; KillTimer needs that
    // returned value.
    UINT_PTR cb = SetTimer(HWND{}, 0, 50, [&](HWND, UINT m, UINT_PTR, DWORD) {
        EXPECT_EQ(m, WM_TIMER);
        ++callbacks;
    });
    ASSERT_NE(cb, 0u);
    MSG m;
    int timers = 0;
    DWORD start = message_clock();
    // GetMessage moves the message clock on to the next timer, so a second of timers does not
    // depend on how fast the test runs.
    while (message_clock() - start < 1000 && GetMessage(&m, HWND{}, 0, 0) > 0) {
        if (m.message == WM_TIMER && m.hwnd == a) ++timers;
        DispatchMessage(&m);
    }
    // Both timers fall due at 1000 ms. Fetching one of them brings the clock there and ends the
    // loop, so the other may miss its last tick: 9 or 10 ticks at 100 ms, 19 or 20 at 50 ms.
    EXPECT_GE(timers, 9);
    EXPECT_LE(timers, 10);
    EXPECT_GE(callbacks, 19);
    EXPECT_LE(callbacks, 20);
    EXPECT_TRUE(KillTimer(HWND{}, cb));
    EXPECT_FALSE(KillTimer(HWND{}, cb));
    // A timer whose window is gone never fires again.
    DestroyWindow(a);
    g_log.clear();
    // With the timers gone and no input queued, GetMessage gives up with -1 rather than blocking
    // for good. Loops that test for a result above 0 therefore end as well.
    EXPECT_EQ(GetMessage(&m, HWND{}, 0, 0), -1);  // nothing left that could ever arrive
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(KillTimer(a, 7));
}

TEST_F(WindowManager, PeekWithoutRemovingLeavesOneTimerMessage) {
    HWND a = top();
    // A paint still pending would satisfy WaitMessage below at once, before the clock had reached
    // the timer.
    t::pump();  // its first paint
    SetTimer(a, 3, 100, nullptr);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, HWND{}, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    ASSERT_TRUE(WaitMessage());  // the clock moves to the timer
    ASSERT_TRUE(PeekMessage(&m, HWND{}, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE));  // the same one, still waiting
    ASSERT_TRUE(PeekMessage(&m, HWND{}, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, HWND{}, WM_TIMER, WM_TIMER, PM_REMOVE));  // not due again yet
    KillTimer(a, 3);
}

TEST_F(WindowManager, QuitEndsTheLoopAfterPostedMessages) {
    HWND a = top();
    PostMessage(a, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG m;
    ASSERT_EQ(GetMessage(&m, HWND{}, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER);
    // FALSE marks the quit message, and the exit code given to PostQuitMessage arrives in its
    // wParam.
    EXPECT_EQ(GetMessage(&m, HWND{}, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowManager, DoEventsIsReentrant) {
    HWND a = top();
    int nested = 0;
    g_react[a.id] = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
        // Values 0, 1 and 2 each post the next one and run a nested DoEvents, and 3 just returns.
        // That makes four messages handled and three nested calls, all begun by the single
        // DoEvents below.
        if (m == WM_USER && w < 3) {
            PostMessage(h, WM_USER, w + 1, 0);
            ++nested;
            DoEvents();
        }
        return false;
    };
    PostMessage(a, WM_USER, 0, 0);
    DoEvents();
    EXPECT_EQ(count(a, WM_USER), 4);
    EXPECT_EQ(nested, 3);
}

TEST_F(WindowManager, NestedModalLoops) {
    HWND a = top();
    std::vector<std::string> trace;
    int depth = 0;
    g_react[a.id] = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m == WM_USER) {
            // A modal loop of its own, ended by a timer's message; inside it, one level more.
            ++depth;
            trace.push_back("open " + std::to_string(w));
            bool done = false;
            // The callback uses w of this very call by reference, so the timer must be killed
            // before the reaction returns. Level 0 ticks every 100 ms and level 1 every 200 ms.
            UINT_PTR id = SetTimer(HWND{}, 0, 100 * static_cast<UINT>(w + 1), [&, h](HWND, UINT, UINT_PTR, DWORD) {
                PostMessage(h, WM_USER + 1, w, 0);
            });
            if (w == 0) PostMessage(h, WM_USER, 1, 0);
            MSG msg;
            while (!done && GetMessage(&msg, HWND{}, 0, 0) > 0) {
                // Level 0's first closing message arrives while level 1's loop is running; its
                // wParam does not match, so it is dispatched and lost. Level 0 still ends because
                // its timer repeats and posts again once level 1 has closed.
                if (msg.message == WM_USER + 1 && msg.wParam == w) done = true;
                else DispatchMessage(&msg);
            }
            KillTimer(HWND{}, id);
            trace.push_back("close " + std::to_string(w));
            --depth;
            r = 0;
            return true;
        }
        return false;
    };
    SendMessage(a, WM_USER, 0, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"open 0", "open 1", "close 1", "close 0"}));
    EXPECT_EQ(depth, 0);
}

TEST_F(WindowManager, PaintingComposesChildrenIntoTheFrame) {
    HWND a = top(0, 0, 100, 80);
    HWND b = child(a, 10, 10, 30, 20);
    // The child paints itself red, and no message asks the parent to draw that area. Red pixels in
    // the frame of a therefore come from composition.
    g_react[b.id] = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH br = CreateSolidBrush(RGB(200, 0, 0));
        RECT rc{0, 0, 30, 20};
        FillRect(dc, &rc, br);
        DeleteObject(br);
        EndPaint(h, &ps);
        r = 0;
        return true;
    };
    t::pump();
    EXPECT_EQ(t::surface_pixel(a, 5, 5), RGB(10, 20, 30));  // erased with the class brush
    EXPECT_EQ(t::frame_pixel(a, 5, 5), RGB(10, 20, 30));
    EXPECT_EQ(t::frame_pixel(a, 10, 10), RGB(200, 0, 0));
    // The child covers x 10 to 39 and y 10 to 29, since right and bottom edges are exclusive. (39,
    // 29) is its last pixel and (40, 30) the first one outside.
    EXPECT_EQ(t::frame_pixel(a, 39, 29), RGB(200, 0, 0));
    EXPECT_EQ(t::frame_pixel(a, 40, 30), RGB(10, 20, 30));
    // A window region clips the child in the frame and in hit testing.
    SetWindowRgn(b, CreateRectRgn(0, 0, 10, 10), TRUE);
    t::pump();
    EXPECT_EQ(t::frame_pixel(a, 25, 25), RGB(10, 20, 30));
    EXPECT_EQ(t::frame_pixel(a, 12, 12), RGB(200, 0, 0));
    EXPECT_EQ(WindowFromPoint(POINT{25, 25}), a);
    // Moving the child recomposes both places.
    MoveWindow(b, 50, 40, 30, 20, TRUE);
    t::pump();
    EXPECT_EQ(t::frame_pixel(a, 12, 12), RGB(10, 20, 30));
    EXPECT_EQ(t::frame_pixel(a, 52, 42), RGB(200, 0, 0));
    // A hidden child leaves the parent's pixels.
    ShowWindow(b, SW_HIDE);
    t::pump();
    EXPECT_EQ(t::frame_pixel(a, 52, 42), RGB(10, 20, 30));
}

TEST_F(WindowManager, ADcHeldAcrossAResizeFollowsTheNewSurface) {
    HWND a = top(0, 0, 20, 20);
    t::pump();
    HDC dc = GetDC(a);
    // The rectangle drawn below lies entirely outside the original 20 by 20 pixels, so it can
    // appear only if the held DC follows the window to its new surface.
    MoveWindow(a, 0, 0, 200, 100, TRUE);
    HBRUSH b = CreateSolidBrush(RGB(1, 200, 3));
    RECT r{150, 80, 160, 90};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(t::surface_pixel(a, 155, 85), RGB(1, 200, 3));
    ReleaseDC(a, dc);
    // A DC outliving its window draws nowhere and is refused back quietly.
    HDC late = GetDC(a);
    DestroyWindow(a);
    RECT r2{0, 0, 5, 5};
    HBRUSH b2 = CreateSolidBrush(RGB(9, 9, 9));
    FillRect(late, &r2, b2);
    DeleteObject(b2);
    // The window the DC belonged to is gone, so there is nothing to release it to and the answer
    // is 0.
    EXPECT_EQ(ReleaseDC(a, late), 0);
}

TEST_F(WindowManager, AResizedSurfaceKeepsWhatWasDrawnAndIsBlackElsewhere) {
    // Small surfaces and large ones (of the system's zeroed pages), drawn on or not before
    // they grow and shrink.
    for (int size : {40, 400})
        for (bool drawn : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (drawn ? " drawn" : " not drawn"));
            // Created hidden, so the class brush does not erase it: the black expected below is
            // the state of a fresh surface.
            HWND a = top(0, 0, size, size, WS_POPUP);
            EXPECT_EQ(t::surface_pixel(a, size / 2, size / 2), RGB(0, 0, 0));
            if (drawn) {
                HDC dc = GetDC(a);
                HBRUSH b = CreateSolidBrush(RGB(1, 200, 3));
                // Fills the upper left quarter in both directions: 10 by 10 pixels of a 40 pixel
                // window, 100 by 100 of a 400 pixel one.
                RECT r{0, 0, size / 4, size / 4};
                FillRect(dc, &r, b);
                DeleteObject(b);
                ReleaseDC(a, dc);
            }
            const COLORREF inside = drawn ? RGB(1, 200, 3) : RGB(0, 0, 0);
            MoveWindow(a, 0, 0, 3 * size, 2 * size, FALSE);
            EXPECT_EQ(t::surface_pixel(a, 1, 1), inside);
            EXPECT_EQ(t::surface_pixel(a, size / 4 - 1, size / 4 - 1), inside);
            EXPECT_EQ(t::surface_pixel(a, size / 4, size / 4), RGB(0, 0, 0));
            EXPECT_EQ(t::surface_pixel(a, 3 * size - 1, 2 * size - 1), RGB(0, 0, 0));
            // One eighth of the size is 5 or 50 pixels, which lies wholly inside the drawn
            // quarter, so even the last remaining corner must have the drawn colour.
            MoveWindow(a, 0, 0, size / 8, size / 8, FALSE);
            EXPECT_EQ(t::surface_pixel(a, size / 8 - 1, size / 8 - 1), inside);
            DestroyWindow(a);
        }
}

TEST_F(WindowManager, OnlyTheRepaintedChildIsRecomposedAndShown) {
    HWND a = top(0, 0, 400, 300);
    std::vector<HWND> kids;
    // Twelve children in four columns and three rows, 100 pixels apart and 90 wide and high. Index
    // 5 is column 1, row 1, so it covers (100, 100) to (190, 190), the dirty rectangle checked
    // below.
    for (int i = 0; i < 12; ++i) kids.push_back(child(a, (i % 4) * 100, (i / 4) * 100, 90, 90, i + 1));
    t::pump();
    int presents = t::headless_display().window(a.id)->presents;
    g_log.clear();
    InvalidateRect(kids[5], nullptr, TRUE);
    t::pump();
    // One paint, one present, of that child's rectangle only.
    int paints = 0;
    // Counts paints of all windows, so a repaint of the parent or of a sibling would fail the test
    // as well.
    for (auto& e : g_log) paints += e.msg == WM_PAINT;
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(count(kids[5], WM_PAINT), 1);
    const auto* w = t::headless_display().window(a.id);
    EXPECT_EQ(w->presents, presents + 1);
    EXPECT_EQ(w->last_dirty.left, 100);
    EXPECT_EQ(w->last_dirty.top, 100);
    EXPECT_EQ(w->last_dirty.right, 190);
    EXPECT_EQ(w->last_dirty.bottom, 190);
}

// A control keeps its window's DC for its life; a timer ticking beside it (a drop-down's
// poll) must not recompose and show the window on every tick, yet what is drawn through that
// DC still shows at the next frame.
TEST_F(WindowManager, AHeldDcRecomposesOnlyAfterItIsUsed) {
    HWND a = top(0, 0, 200, 100);
    HWND k = child(a, 10, 10, 50, 40, 1);
    HDC held = GetDC(k);
    t::pump();
    const int presents = t::headless_display().window(a.id)->presents;
    ASSERT_NE(SetTimer(a, 7, 10), 0u);
    for (int i = 0; i < 5; ++i) {
        // Moves the display's clock by one timer period, so the following pump finds a tick due.
        t::headless_display().advance(10);
        t::pump();
    }
    EXPECT_GE(count(a, WM_TIMER), 5);
    EXPECT_EQ(t::headless_display().window(a.id)->presents, presents);
    HBRUSH b = CreateSolidBrush(RGB(1, 200, 3));
    RECT r{0, 0, 5, 5};
    // Nothing is invalidated here. Drawing through the held DC has to be noticed by itself, and it
    // costs exactly one more present.
    FillRect(held, &r, b);
    DeleteObject(b);
    t::headless_display().advance(10);
    t::pump();
    EXPECT_EQ(t::headless_display().window(a.id)->presents, presents + 1);
    // The child sits at (10, 10), so its pixels 0 to 4 appear at 10 to 14 of the frame.
    EXPECT_EQ(t::frame_pixel(a, 12, 12), RGB(1, 200, 3));
    KillTimer(a, 7);
    ReleaseDC(k, held);
}

TEST_F(WindowManager, InvalidationPaintsOnlyTheUpdateRegion) {
    HWND a = top(0, 0, 100, 100);
    t::pump();
    RECT painted{};
    int paints = 0;
    g_react[a.id] = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        painted = ps.rcPaint;
        ++paints;
        HBRUSH br = CreateSolidBrush(RGB(0, 255, 0));
        RECT all{0, 0, 100, 100};
        FillRect(dc, &all, br);  // clipped to the update region
        DeleteObject(br);
        EndPaint(h, &ps);
        r = 0;
        return true;
    };
    RECT rc{10, 10, 20, 20};
    // FALSE leaves the background unerased, so whatever the handler does not draw keeps its old
    // colour.
    InvalidateRect(a, &rc, FALSE);
    RECT rc2{30, 30, 40, 40};
    InvalidateRect(a, &rc2, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(a, &u, FALSE));
    // GetUpdateRect and rcPaint report the bounding box of the two squares. The region itself
    // stays two separate squares, and it is the region that clips the drawing, as the pixel at
    // (25, 25) shows.
    EXPECT_EQ(u, (RECT{10, 10, 40, 40}));
    t::pump();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(painted, (RECT{10, 10, 40, 40}));
    EXPECT_EQ(t::frame_pixel(a, 15, 15), RGB(0, 255, 0));
    EXPECT_EQ(t::frame_pixel(a, 25, 25), RGB(10, 20, 30));  // between the two rectangles
    // BeginPaint emptied the update region, which is also why the pump produced one WM_PAINT and
    // stopped.
    EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
}

TEST_F(WindowManager, GrowingPaintsTheNewPartOrAllWithRedrawStyles) {
    HWND a = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    t::pump();
    MoveWindow(a, 0, 0, 150, 120, TRUE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(a, &u, FALSE));
    EXPECT_EQ(u, (RECT{0, 0, 150, 120}));  // the box of the new L-shaped part
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    t::pump();
    EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
    MoveWindow(a, 0, 0, 150, 110, TRUE);  // shrinking exposes nothing
    EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
    DeleteObject(rgn);
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RedrawAll";
    // With these styles any change of size invalidates the whole client area, so even shrinking
    // from 50 to 40, which exposes nothing, leaves all of it to paint.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    RegisterClass(&wc);
    HWND b = CreateWindowEx(0, "RedrawAll", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    t::pump();
    MoveWindow(b, 0, 0, 50, 40, TRUE);
    ASSERT_TRUE(GetUpdateRect(b, &u, FALSE));
    EXPECT_EQ(u, (RECT{0, 0, 50, 40}));
}

TEST_F(WindowManager, LayeredChildBlendsAndTopLevelOpacityGoesToTheDisplay) {
    HWND a = top(0, 0, 50, 50);
    HWND b = CreateWindowEx(WS_EX_LAYERED, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, HMENU{},
                            HINSTANCE{}, nullptr);
    t::pump();
    HDC dc = GetDC(b);
    HBRUSH br = CreateSolidBrush(RGB(210, 120, 30));
    RECT rc{0, 0, 10, 10};
    FillRect(dc, &rc, br);
    DeleteObject(br);
    ReleaseDC(b, dc);
    EXPECT_FALSE(SetLayeredWindowAttributes(a, 0, 128, LWA_ALPHA));  // not layered
    // Alpha 0 lets the parent's background through completely and 255 hides it. The child is not
    // drawn again between the two, so its surface has to keep the pixels while it is invisible.
    EXPECT_TRUE(SetLayeredWindowAttributes(b, 0, 0, LWA_ALPHA));
    t::pump();
    EXPECT_EQ(t::frame_pixel(a, 5, 5), RGB(10, 20, 30));
    SetLayeredWindowAttributes(b, 0, 255, LWA_ALPHA);
    t::pump();
    EXPECT_EQ(t::frame_pixel(a, 5, 5), RGB(210, 120, 30));
    SetWindowLong(a, GWL_EXSTYLE, WS_EX_LAYERED);
    SetLayeredWindowAttributes(a, 0, 77, LWA_ALPHA);
    // The opacity of a top-level window is handed to the display as it is rather than blended into
    // the window's own frame.
    EXPECT_EQ(t::headless_display().window(a.id)->opacity, 77);
}

TEST_F(WindowManager, MouseMessagesCarryClientPointsAndKeys) {
    HWND a = top(100, 100, 200, 200);
    HWND b = child(a, 20, 30, 50, 50);
    t::key_down(VK_SHIFT);
    POINT p = t::screen_point(b, 7, 9);
    t::click(p.x, p.y);
    t::click(p.x, p.y);
    t::key_up(VK_SHIFT);
    t::pump();
    std::vector<Logged> mouse;
    for (auto& e : g_log)
        if (e.hwnd == b && e.msg >= WM_MOUSEMOVE && e.msg <= WM_MBUTTONDBLCLK) mouse.push_back(e);
    // Four button messages and at least one move.
    ASSERT_GE(mouse.size(), 5u);
    std::vector<UINT> kinds;
    for (auto& e : mouse)
        if (e.msg != WM_MOUSEMOVE) kinds.push_back(e.msg);
    // In a class with CS_DBLCLKS the second press arrives as WM_LBUTTONDBLCLK in place of
    // WM_LBUTTONDOWN, and its release stays an ordinary WM_LBUTTONUP.
    std::vector<UINT> expect{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    EXPECT_EQ(kinds, expect);
    auto down = std::find_if(mouse.begin(), mouse.end(), [](auto& e) { return e.msg == WM_LBUTTONDOWN; });
    EXPECT_EQ(GET_X_LPARAM(down->l), 7);
    EXPECT_EQ(GET_Y_LPARAM(down->l), 9);
    // Shift's release is already queued before anything is pumped. The flags have to reflect the
    // keys at the press's place in the queue, not at the end of it.
    EXPECT_EQ(down->w, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    // The click activated the top-level window.
    EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(WindowManager, DoubleClickNeedsTheClassStyle) {
    HWND a = CreateWindowEx(0, "PlainWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    t::click(10, 10);
    t::click(10, 10);
    t::pump();
    EXPECT_EQ(count(a, WM_LBUTTONDOWN), 2);
    EXPECT_EQ(count(a, WM_LBUTTONDBLCLK), 0);
}

TEST_F(WindowManager, CaptureKeepsTheMouseAndLeaveTrackingFires) {
    HWND a = top(0, 0, 200, 200);
    HWND b = child(a, 0, 0, 50, 50, 1);
    HWND c = child(a, 100, 100, 50, 50, 2);
    t::move_mouse(10, 10);
    t::pump();
    TRACKMOUSEEVENT tme;
    // A leave request is used up by one WM_MOUSELEAVE. Moving within b does not trigger it, and a
    // second move outside b sends nothing more.
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = b;
    EXPECT_TRUE(TrackMouseEvent(&tme));
    t::move_mouse(20, 20);
    t::pump();
    EXPECT_EQ(count(b, WM_MOUSELEAVE), 0);
    t::move_mouse(120, 120);
    t::pump();
    EXPECT_EQ(count(b, WM_MOUSELEAVE), 1);
    t::move_mouse(130, 130);
    t::pump();
    EXPECT_EQ(count(b, WM_MOUSELEAVE), 1);  // once per request

    SetCapture(b);
    EXPECT_EQ(GetCapture(), b);
    g_log.clear();
    // The pointer is over c, but b holds the capture and receives the move.
    t::move_mouse(125, 125);
    t::pump();
    EXPECT_EQ(count(b, WM_MOUSEMOVE), 1);
    EXPECT_EQ(count(c, WM_MOUSEMOVE), 0);
    SetCapture(c);
    // The window that loses the capture is the one told, both when another window takes it and
    // when it is released.
    EXPECT_EQ(count(b, WM_CAPTURECHANGED), 1);
    ReleaseCapture();
    EXPECT_EQ(count(c, WM_CAPTURECHANGED), 1);
    EXPECT_EQ(GetCapture(), HWND{});
    // Asking while the pointer is elsewhere answers at once.
    tme.hwndTrack = b;
    TrackMouseEvent(&tme);
    t::pump();
    // The pointer is at (125, 125), outside b. The log was cleared after the earlier leave
    // message, so this one comes from the new request.
    EXPECT_EQ(count(b, WM_MOUSELEAVE), 1);
}

TEST_F(WindowManager, HoverTracking) {
    HWND a = top(0, 0, 100, 100);
    t::move_mouse(10, 10);
    t::pump();
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_HOVER;
    tme.hwndTrack = a;
    tme.dwHoverTime = 300;
    TrackMouseEvent(&tme);
    MSG m;
    bool hovered = false;
    DWORD start = message_clock();
    // GetMessage lets the clock run towards the hover time. If no hover message could arrive, it
    // would return a value below 1 and the test would fail instead of hanging.
    while (!hovered && GetMessage(&m, HWND{}, 0, 0) > 0) {
        hovered = m.message == WM_MOUSEHOVER;
        DispatchMessage(&m);
    }
    EXPECT_TRUE(hovered);
    EXPECT_GE(message_clock() - start, 300u);
}

TEST_F(WindowManager, AltLetterTextIsASystemCharacterNotTyping) {
    HWND a = top();
    HWND b = child(a, 0, 0, 10, 10);
    SetFocus(b);
    g_log.clear();
    t::key_down(VK_MENU);
    t::key_down('A');
    t::type_text("a");  // what the desktop sends along with Alt+A
    t::key_up('A');
    t::key_up(VK_MENU);
    t::type_text("b");
    t::pump();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (auto& e : g_log)
        if (e.hwnd == b && (e.msg == WM_CHAR || e.msg == WM_SYSCHAR)) got.push_back({e.msg, e.w});
    // The letter has to appear once and as WM_SYSCHAR, not once for the key and again for the
    // text. After Alt comes up, text is ordinary typing again.
    std::vector<std::pair<UINT, WPARAM>> expect{{WM_SYSCHAR, 'a'}, {WM_CHAR, 'b'}};
    EXPECT_EQ(got, expect);
}

// The display sends a key's characters after the key. A key that closes its window (the letter
// that answers a message box) or moves the focus as it goes down keeps its characters: they
// never reach the window the focus is in after it, as on Windows, where a key's character is
// posted to the window of its WM_KEYDOWN. Typing after the key came up goes to the focus.
TEST_F(WindowManager, AKeysCharactersGoWhereTheKeyWentDownNeverToTheFocusItLeftBehind) {
    struct Caso {
        const char* nome;
        bool fecha;            // the key closes the box it went down in; else it moves the focus
        bool solta_antes;      // the key comes up before the characters arrive
        bool com_shift;        // Shift held around it
    };
    const Caso casos[] = {
        {"closes its window", true, false, false},
        {"closes its window, Shift held", true, false, true},
        {"moves the focus", false, false, false},
        {"came up first", false, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases run in one test body, so windows, focus and key state of the previous case are
        // cleared by hand here.
        t::reset_window_manager();
        g_log.clear();
        g_react.clear();
        HWND form = top(0, 0, 300, 200);
        HWND field = child(form, 0, 0, 100, 20, 1);
        HWND box = top(50, 50, 100, 80);
        HWND button = child(box, 0, 0, 50, 20, 2);
        SetActiveWindow(box);
        SetFocus(button);
        // Runs while the key goes down. It moves activation and focus to the form before the box
        // is destroyed, so by the time the text arrives the focus is already in the field.
        g_react[button.id] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
            if (m != WM_KEYDOWN || w != 'C') return false;
            SetActiveWindow(form);
            SetFocus(field);
            if (c.fecha) DestroyWindow(box);
            return true;
        };
        g_log.clear();
        // The order of these calls is the point of the test: the text arrives before the key's
        // release, except in the case where the key comes up first.
        if (c.com_shift) t::key_down(VK_SHIFT);
        t::key_down('C');
        if (c.solta_antes) t::key_up('C');
        t::type_text(c.com_shift ? "C" : "c");
        if (!c.solta_antes) t::key_up('C');
        if (c.com_shift) t::key_up(VK_SHIFT);
        t::type_text("x");  // typed later, with no key of its own
        t::pump();
        std::vector<WPARAM> no_campo, no_botao;
        for (auto& e : g_log) {
            if (e.msg != WM_CHAR) continue;
            if (e.hwnd == field) no_campo.push_back(e.w);
            if (e.hwnd == button) no_botao.push_back(e.w);
        }
        if (c.solta_antes) {
            // With the key already up, the text belongs to no key, so both characters go to the
            // focus.
            EXPECT_EQ(no_campo, (std::vector<WPARAM>{'c', 'x'}));
        } else {
            EXPECT_EQ(no_campo, std::vector<WPARAM>{'x'});
            // If the button survives, it gets the character of the key pressed in it. If its
            // window was closed, the character is dropped, and in neither case does it reach the
            // field.
            EXPECT_EQ(no_botao, c.fecha ? std::vector<WPARAM>{} : std::vector<WPARAM>{'c'});
        }
    }
}

TEST_F(WindowManager, KeyboardGoesToTheFocusWindow) {
    HWND a = top();
    HWND b = child(a, 0, 0, 10, 10);
    SetFocus(b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetActiveWindow(), a);
    g_log.clear();
    t::key_down('A');
    t::type_text("aç");
    t::key_up('A');
    t::key_down(VK_RETURN);
    t::key_up(VK_RETURN);
    t::key_down(VK_CONTROL);
    t::key_down('C');
    t::pump();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (auto& e : g_log)
        if (e.hwnd == b && (e.msg == WM_KEYDOWN || e.msg == WM_KEYUP || e.msg == WM_CHAR)) got.push_back({e.msg, e.w});
    // Text sent after a key supplies that key's WM_CHAR, with ç as one character, 0xE7. Return and
    // Ctrl+C come without text and still give a character from the key itself: 13, and 3 because C
    // is the third letter.
    std::vector<std::pair<UINT, WPARAM>> expect{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_CHAR, 0xE7}, {WM_KEYUP, 'A'},
                                                {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN},
                                                {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}};
    EXPECT_EQ(got, expect);
    // Control was pressed and not released, so the high bit is set in both key states.
    EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    // Focus moves with WM_KILLFOCUS / WM_SETFOCUS.
    g_log.clear();
    SetFocus(a);
    auto order = log_of({WM_KILLFOCUS, WM_SETFOCUS});
    std::vector<std::pair<std::uint32_t, UINT>> fexpect{{b.id, WM_KILLFOCUS}, {a.id, WM_SETFOCUS}};
    EXPECT_EQ(order, fexpect);
    // A disabled window loses the focus.
    SetFocus(b);
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), HWND{});
}

TEST_F(WindowManager, CaptionDragMovesAndBorderDragSizes) {
    HWND a = top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    t::pump();
    // Press on the caption, drag by (50, 30), release.
    t::move_mouse(200, 110);
    // The whole gesture is queued before t::pump(). Pressing the caption starts a loop that takes
    // the moves and the release from the queue itself.
    t::press(200, 110);
    t::move_mouse(230, 125);
    t::move_mouse(250, 140);
    t::release(250, 140);
    t::pump();
    RECT r;
    GetWindowRect(a, &r);
    // The pointer went from (200, 110) to (250, 140), so both corners shift by (50, 30) and the
    // size stays the same.
    EXPECT_EQ(r, (RECT{150, 130, 450, 330}));
    EXPECT_EQ(count(a, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(count(a, WM_EXITSIZEMOVE), 1);
    EXPECT_EQ(t::headless_display().window(a.id)->setup.rect.left, 150);
    // The bottom-right corner sizes, not below the minimum track size.
    t::move_mouse(449, 329);
    // The window ends at (450, 330), exclusive, so this is its last pixel in the lower right
    // corner. Dragging to (200, 150) would leave 51 by 21 pixels, and the minimum track size takes
    // over.
    t::press(449, 329);
    t::move_mouse(200, 150);
    t::release(200, 150);
    t::pump();
    GetWindowRect(a, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
    EXPECT_GE(count(a, WM_SIZING), 1);
}

TEST_F(WindowManager, HitTestCodesOfTheFrame) {
    HWND a = top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    struct Case {
        int x, y, hit;
    } cases[] = {{150, 100, HTCLIENT}, {150, 10, HTCAPTION}, {290, 10, HTCLOSE}, {1, 100, HTLEFT},
                 {298, 100, HTRIGHT}, {150, 1, HTTOP}, {150, 198, HTBOTTOM}, {1, 1, HTTOPLEFT},
                 {298, 198, HTBOTTOMRIGHT}, {400, 10, HTNOWHERE}};
    // WM_NCHITTEST takes screen coordinates; with the window at (0, 0) they equal the window's
    // own.
    for (auto& c : cases)
        EXPECT_EQ(SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(WindowManager, ClipboardText) {
    ASSERT_TRUE(OpenClipboard(HWND{}));
    // The clipboard is already open, so a second attempt to open it is refused until
    // CloseClipboard.
    EXPECT_FALSE(OpenClipboard(HWND{}));
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    SetClipboardText("Lançamento");
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardText(), "Lançamento");
}

TEST_F(WindowManager, DesktopWindow) {
    HWND d = GetDesktopWindow();
    EXPECT_TRUE(IsWindow(d));
    EXPECT_TRUE(IsWindowUnicode(d));
    RECT r;
    ASSERT_TRUE(GetWindowRect(d, &r));
    EXPECT_EQ(r, (RECT{0, 0, 1920, 1080}));
    HWND a = top();
    EXPECT_EQ(GetAncestor(a, GA_PARENT), d);
    EXPECT_TRUE(IsWindowUnicode(a));
    DestroyWindow(a);
    EXPECT_FALSE(IsWindowUnicode(a));
}

TEST_F(WindowManager, MetricsAndWorkArea) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    RECT wa;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0));
    // The bottom 40 rows of the screen are outside the work area, which is why the maximised
    // window in ShowWindowStatesAndSysCommands ends near 1040.
    EXPECT_EQ(wa, (RECT{0, 0, 1920, 1040}));
}

TEST_F(WindowManager, ReparentingAndZOrder) {
    HWND a = top(0, 0, 300, 300);
    HWND b = top(400, 0, 300, 300);
    HWND c = child(a, 10, 10, 20, 20, 5);
    HWND d = child(a, 40, 40, 20, 20, 6);
    // SetParent returns the previous parent. The child keeps its offset (10, 10), now counted from
    // b at (400, 0), which gives (410, 10) on the screen.
    EXPECT_EQ(SetParent(c, b), a);
    EXPECT_EQ(GetParent(c), b);
    EXPECT_TRUE(IsChild(b, c));
    EXPECT_FALSE(IsChild(a, c));
    POINT p{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p, (POINT{410, 10}));
    EXPECT_EQ(SetParent(b, c), HWND{});  // a window cannot go inside its own child
    // z-order among siblings.
    HWND e = child(a, 0, 0, 5, 5, 7);
    EXPECT_EQ(GetWindow(a, GW_CHILD), e);
    SetWindowPos(e, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(d, GW_HWNDNEXT), e);
    EXPECT_EQ(GetWindow(e, GW_HWNDPREV), d);
    std::vector<HWND> seen;
    EnumChildWindows(a, [&](HWND h, LPARAM) { seen.push_back(h); return TRUE; }, 0);
    // c has moved to b, so a has two children left, listed front to back with e at the bottom.
    EXPECT_EQ(seen, (std::vector<HWND>{d, e}));
    // Topmost windows stay in front of the others.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // HWND_TOP raises a to the front of the ordinary windows, which is still behind the topmost b.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(HWND{}), b);
    EXPECT_NE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(WindowManager, WheelGoesToTheFocusAndClimbsToTheParent) {
    HWND a = top(0, 0, 200, 200);
    HWND b = child(a, 0, 0, 50, 50, 1, "PlainWindow");
    SetFocus(b);
    t::wheel(10, 10, -240);
    t::pump();
    EXPECT_EQ(count(b, WM_MOUSEWHEEL), 1);
    EXPECT_EQ(count(a, WM_MOUSEWHEEL), 1);  // DefWindowProc passed it up
    for (auto& e : g_log) {
        if (e.hwnd == b && e.msg == WM_MOUSEWHEEL) {
            // The delta is signed, and -240 is two notches of 120. The movement arrives as one
            // message, not one for each notch.
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(e.w), -240);
        }
    }
}

TEST_F(WindowManager, WheelGoesToTheWindowUnderThePointerNotTheFocus) {
    HWND a = top(0, 0, 200, 200);
    HWND focused = child(a, 0, 0, 50, 50, 1, "PlainWindow");
    HWND under = child(a, 100, 100, 50, 50, 2);
    HWND other = top(300, 0, 100, 100);
    SetFocus(focused);
    struct Case {
        POINT at;
        HWND gets;  // null: nobody
    };
    // Over a child of a window that is not the active one too; over a disabled window,
    // nobody; over none of ours, the focus.
    for (const Case& c : {Case{{110, 110}, under}, Case{{310, 10}, other}, Case{{1000, 1000}, focused}}) {
        g_log.clear();
        t::wheel(c.at.x, c.at.y, -120);
        t::pump();
        EXPECT_EQ(count(c.gets, WM_MOUSEWHEEL), 1) << c.at.x;
        // Checks that the message did not go to the wrong candidate: the focus when the pointer is
        // over a window, and the window under the earlier pointer position when the focus should
        // get it.
        EXPECT_EQ(count(c.gets == focused ? under : focused, WM_MOUSEWHEEL), 0) << c.at.x;
    }
    EnableWindow(other, FALSE);
    g_log.clear();
    t::wheel(310, 10, -120);
    t::pump();
    // A disabled window under the pointer swallows the wheel; it does not fall back to the focus.
    EXPECT_EQ(count(other, WM_MOUSEWHEEL) + count(focused, WM_MOUSEWHEEL), 0);
}

TEST_F(WindowManager, OwnedWindowsStayAboveTheirOwnerAndTheDisplayKnowsTheOwner) {
    HWND owner = top(0, 0, 400, 300);
    HWND owned = CreateWindowEx(0, "TestWindow", "owned", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, owner, HMENU{},
                                HINSTANCE{}, nullptr);
    HWND other = top(500, 0, 100, 100);
    t::pump();
    auto& d = t::headless_display();
    EXPECT_EQ(d.window(owned.id)->owner, owner.id);
    EXPECT_FALSE(d.window(owned.id)->modal);
    EXPECT_EQ(d.window(owner.id)->owner, 0u);
    auto owned_in_front = [&] {
        const auto& st = d.stacking();  // bottom first
        const auto at = [&](HWND h) { return std::find(st.begin(), st.end(), h.id) - st.begin(); };
        // The window list runs front to back and the display's list from the bottom up. The owned
        // window must be directly in front of its owner in both, so the two orders have to agree.
        return GetWindow(owned, GW_HWNDNEXT) == owner && at(owned) == at(owner) + 1;
    };
    // A click on the owner where the owned window does not cover it, the owner brought to
    // the top, or activated: it is active, and the window it owns stays in front of it.
    SetActiveWindow(other);
    t::click(10, 10);
    t::pump();
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(owned_in_front());
    SetActiveWindow(other);
    BringWindowToTop(owner);
    EXPECT_TRUE(owned_in_front());
    SetActiveWindow(other);
    SetActiveWindow(owner);
    EXPECT_TRUE(owned_in_front());
    EXPECT_EQ(GetTopWindow(HWND{}), owned);
    // While the owner is disabled the owned window is the one it waits on.
    EnableWindow(owner, FALSE);
    // The display's modal flag follows the owner's enabled state at once, without a pump, and goes
    // away when the owner is enabled again.
    EXPECT_TRUE(d.window(owned.id)->modal);
    EnableWindow(owner, TRUE);
    EXPECT_FALSE(d.window(owned.id)->modal);
    SetWindowLong(owned, GWL_HWNDPARENT, 0);
    EXPECT_EQ(d.window(owned.id)->owner, 0u);
}

namespace {
// Plays the desktop's part: queues the event that a window was activated and pumps, so the effect
// is complete when it returns.
void post_activated(HWND h) {
    display::Event ev;
    ev.kind = display::EventKind::Activated;
    ev.window = h.id;
    display::current().post_event(ev);
    t::pump();
}
}  // namespace

TEST_F(WindowManager, TheDesktopActivatingAWindowMakesItTheActiveOne) {
    HWND a = top(0, 0, 400, 300);
    HWND a_child = child(a, 10, 10, 50, 20);
    HWND b = top(500, 0, 100, 100);
    t::pump();
    SetFocus(a_child);
    ASSERT_EQ(GetActiveWindow(), a);
    // A copy, so that it can be compared with the display's stacking after the activation.
    const auto stacking = t::headless_display().stacking();
    g_log.clear();
    // The desktop's window manager stacked and focused it already: it is only told.
    post_activated(b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    // The window losing the activation hears of it before the one that gains it.
    EXPECT_EQ(log_of({WM_ACTIVATE}), (std::vector<std::pair<std::uint32_t, UINT>>{{a.id, WM_ACTIVATE}, {b.id, WM_ACTIVATE}}));
    // The manager's own order now has b on top, but the display must not be asked to stack
    // anything: the desktop has already done that.
    EXPECT_EQ(t::headless_display().stacking(), stacking);
    EXPECT_EQ(GetTopWindow(HWND{}), b);
    // Back to the first: the same message a click gives, and a window of the form runtime
    // puts the focus back on its control from there.
    post_activated(a);
    EXPECT_EQ(GetActiveWindow(), a);
    // A disabled window hands the activation to the enabled window it owns.
    HWND box = CreateWindowEx(0, "TestWindow", "box", WS_POPUP | WS_VISIBLE, 50, 50, 100, 50, a, HMENU{}, HINSTANCE{},
                              nullptr);
    EnableWindow(a, FALSE);
    post_activated(b);
    post_activated(a);
    EXPECT_EQ(GetActiveWindow(), box);
    // Hidden windows and windows that take no activation are left alone.
    EnableWindow(a, TRUE);
    ShowWindow(b, SW_HIDE);
    post_activated(b);
    EXPECT_EQ(GetActiveWindow(), box);
    HWND menu = CreateWindowEx(WS_EX_TOOLWINDOW, "TestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, HWND{}, HMENU{},
                               HINSTANCE{}, nullptr);
    // Makes box the active window again after the menu was created, so the check below shows the
    // effect of the desktop's event alone.
    SetActiveWindow(box);
    post_activated(menu);
    EXPECT_EQ(GetActiveWindow(), box);
}

TEST_F(WindowManager, AClickGoesToTheWindowTheDisplayReportsUnderThePointer) {
    HWND below = top(0, 0, 400, 300);
    HWND above = top(100, 100, 200, 100);
    t::pump();
    ASSERT_EQ(GetTopWindow(HWND{}), above);
    g_log.clear();
    // The desktop stacks `below` over the other (its window manager raised it); the display
    // says which window the pointer is in.
    for (auto kind : {display::EventKind::MouseMove, display::EventKind::ButtonDown, display::EventKind::ButtonUp}) {
        display::Event ev;
        ev.kind = kind;
        ev.window = below.id;
        ev.x = 150;
        ev.y = 150;
        display::current().post_event(ev);
    }
    t::pump();
    EXPECT_EQ(count(below, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(count(above, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(GetActiveWindow(), below);
}

TEST_F(WindowManager, ClassCursorIsSetOverTheClientArea) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HandCursor";
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_HAND);
    RegisterClass(&wc);
    HWND a = CreateWindowEx(0, "HandCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    t::move_mouse(10, 10);
    t::pump();
    EXPECT_EQ(t::headless_display().cursor(), display::Cursor::Hand);
    EXPECT_EQ(GetCursor(), LoadCursor(HINSTANCE{}, IDC_HAND));
    // ShowCursor keeps a counter that starts at 0, and the pointer shows while it is not negative:
    // hiding gives -1, showing gives 0 again.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(t::headless_display().cursor_visible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(t::headless_display().cursor_visible());
    // A null cursor hides the pointer as well, independently of the ShowCursor counter. The old
    // cursor is returned so that it can be put back.
    HCURSOR old = SetCursor(HCURSOR{});
    EXPECT_FALSE(t::headless_display().cursor_visible());
    SetCursor(old);
    EXPECT_TRUE(t::headless_display().cursor_visible());
    DestroyWindow(a);
    HWND sizable = top(100, 100, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // One pixel inside the left edge of the window at x = 100, so it is on the 4 pixel sizing
    // border and the frame's cursor replaces that of the class.
    t::move_mouse(101, 200);
    t::pump();
    EXPECT_EQ(t::headless_display().cursor(), display::Cursor::SizeWE);
    (void)sizable;
}

TEST_F(WindowManager, AChildsClassCursorShowsOverItsParentsClientArea) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ArrowParent";
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    RegisterClass(&wc);
    // The same structure is reused for a second class; the first keeps its own cursor because
    // registration copies the values.
    wc.lpszClassName = "BeamChild";
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_IBEAM);
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, "ArrowParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND{}, HMENU{},
                                 HINSTANCE{}, nullptr);
    CreateWindowEx(0, "BeamChild", "", WS_CHILD | WS_VISIBLE, 50, 0, 50, 50, parent, HMENU{}, HINSTANCE{}, nullptr);
    t::move_mouse(60, 10);
    t::pump();
    // On Windows the default handling of WM_SETCURSOR asks the parent before it uses the child's
    // class cursor. The parent's arrow must not win while the pointer is over the child.
    EXPECT_EQ(t::headless_display().cursor(), display::Cursor::IBeam);
    t::move_mouse(10, 10);
    t::pump();
    EXPECT_EQ(t::headless_display().cursor(), display::Cursor::Arrow);
}

TEST_F(WindowManager, CloseFromTheDisplayAndCaptionDoubleClick) {
    HWND a = top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    g_log.clear();
    t::click(200, 110);
    t::click(200, 110);
    t::pump();
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_EQ(count(a, WM_SIZE), 1);  // told once
    display::Event ev;
    ev.kind = display::EventKind::Close;
    ev.window = a.id;
    display::current().post_event(ev);
    t::pump();
    EXPECT_FALSE(IsWindow(a));
}

// Minimised, by the program or by the desktop, a window takes the windows it owns off the
// screen (their program still has them shown) and brings them back with it; the desktop's
// activation of the window brought back goes to the owned window that was active.
TEST_F(WindowManager, AMinimisedWindowTakesItsOwnedWindowsAlong) {
    auto& d = t::headless_display();
    HWND owner = top(0, 0, 400, 300);
    HWND owned = CreateWindowEx(0, "TestWindow", "owned", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, owner, HMENU{},
                                HINSTANCE{}, nullptr);
    t::pump();
    SetActiveWindow(owned);
    // Queues an event as if the desktop had minimised or restored the window, and pumps until it
    // has been handled.
    auto desktop = [](display::EventKind kind, HWND h) {
        display::Event ev;
        ev.kind = kind;
        ev.window = h.id;
        display::current().post_event(ev);
        t::pump();
    };
    for (const bool by_desktop : {false, true}) {
        SCOPED_TRACE(by_desktop ? "by the desktop" : "by the program");
        g_log.clear();
        if (by_desktop) desktop(display::EventKind::Minimized, owner);
        else SendMessage(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(IsIconic(owner));
        EXPECT_EQ(d.window(owner.id)->minimized, !by_desktop) << "the display is asked only by the program";
        // The owned window still counts as shown for the program. What changes is its visibility
        // on the display, and with it hit testing.
        EXPECT_TRUE(IsWindowVisible(owned));
        EXPECT_FALSE(d.window(owned.id)->visible);
        EXPECT_EQ(GetActiveWindow(), HWND{});
        EXPECT_EQ(WindowFromPoint(POINT{60, 60}), HWND{});
        if (by_desktop) desktop(display::EventKind::Restored, owner);
        else ShowWindow(owner, SW_RESTORE);
        EXPECT_FALSE(IsIconic(owner));
        EXPECT_TRUE(d.window(owned.id)->visible);
        EXPECT_EQ(WindowFromPoint(POINT{60, 60}), owned);
        post_activated(owner);
        EXPECT_EQ(GetActiveWindow(), owned);
        const auto sizes = log_of({WM_SIZE});
        // One WM_SIZE for minimising and one for restoring. More would mean that the manager
        // answered the desktop's event with a change of its own.
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), std::pair{owner.id, UINT{WM_SIZE}}), 2);
    }
}

TEST_F(WindowManager, MinimizedWindowGetsNoPaintAndIsRecomposedWhenRestored) {
    HWND a = top(0, 0, 50, 50);
    t::pump();
    ShowWindow(a, SW_MINIMIZE);
    InvalidateRect(a, nullptr, TRUE);
    g_log.clear();
    t::pump();
    EXPECT_EQ(count(a, WM_PAINT), 0);
    ShowWindow(a, SW_RESTORE);
    t::pump();
    // The invalidation made while minimised is kept, and it gives a single paint after the
    // restore.
    EXPECT_EQ(count(a, WM_PAINT), 1);
    EXPECT_EQ(t::frame_pixel(a, 1, 1), RGB(10, 20, 30));
}

// A window that destroys itself (or its top-level window) inside any one of these messages
// leaves the manager working.
// The device's buttons as a real display reports them: held until `release_after` events
// have been taken from the queue.
class DeviceButtons : public display::HeadlessBackend {
public:
    // The default of 1 << 30 is far more events than a test queues, so the button counts as held
    // until the test sets a nearer limit.
    int taken = 0, release_after = 1 << 30;
    bool wait_event(display::Event& out, int timeout_ms) override {
        bool got = HeadlessBackend::wait_event(out, timeout_ms);
        // Counts events really delivered. A wait that times out must not bring the simulated
        // release closer.
        taken += got ? 1 : 0;
        return got;
    }
    int buttons_now() const override { return taken < release_after ? 1 : 0; }
};

TEST_F(WindowManager, TheMoveLoopRunsOnlyWhileTheButtonIsDown) {
    // display::replace takes ownership, and the raw pointer is kept to steer the device. It is
    // good for as long as this backend stays installed.
    auto* device = new DeviceButtons;
    display::replace(std::unique_ptr<display::Backend>(device));
    HWND h = top(100, 100, 300, 200);
    t::pump();
    bool in_loop = false;
    g_react[h.id] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_LBUTTONDOWN) {
            SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
            return true;
        }
        if (m == WM_ENTERSIZEMOVE) in_loop = true;
        return false;
    };
    // A release the loop never sees: after the second move the device says the button is
    // up, and the loop ends there; the third move is an ordinary one.
    t::press(150, 150);
    t::move_mouse(160, 155);
    t::move_mouse(170, 160);
    t::move_mouse(180, 165);
    // Three more events are the press and the first two moves. After them the device reports the
    // button up, although no release is in the queue.
    device->release_after = device->taken + 3;
    t::pump();
    EXPECT_TRUE(in_loop);
    RECT r;
    GetWindowRect(h, &r);
    // The press was at (150, 150) and the second move at (170, 160), so the window moved by (20,
    // 10). Had the third move counted, it would stand at (130, 115).
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 110);
    // The key state must also drop the button, even though no release event arrived.
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
    // A press already released by the time it is handled starts no loop, whether the
    // release was taken already or the device alone knows of it.
    g_react[h.id] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        in_loop = in_loop || m == WM_ENTERSIZEMOVE;
        return false;
    };
    in_loop = false;
    device->release_after = 1 << 30;
    t::press(200, 150);
    t::release(200, 150);
    t::pump();
    SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    EXPECT_FALSE(in_loop);
    t::press(200, 150);
    t::pump();
    // The manager has seen the press and no release, but the device already says the button is up.
    // The command must trust the device.
    device->release_after = 0;
    SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    EXPECT_FALSE(in_loop);
}

TEST_F(WindowManager, AMoveByTheDesktopMovesWhereClicksLand) {
    HWND h = top(100, 100, 300, 200);
    HWND c = child(h, 20, 20, 50, 40);
    t::pump();
    display::Event moved;
    moved.kind = display::EventKind::Moved;
    moved.window = h.id;
    moved.x = 400;
    moved.y = 250;
    t::headless_display().post_event(moved);
    t::pump();
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.top, 250);
    EXPECT_EQ(r.right - r.left, 300);
    // The window heard of it, and the display was not asked to move it again.
    bool told = false;
    for (auto& l : g_log) told = told || (l.hwnd == h && l.msg == WM_MOVE && l.l == MAKELPARAM(400, 250));
    EXPECT_TRUE(told);
    // The display's record keeps the old position because the event is queued by hand and does not
    // move it. A value of 400 would mean the manager had sent the move back.
    EXPECT_EQ(t::headless_display().window(h.id)->setup.rect.left, 100);
    g_log.clear();
    t::click(400 + 30, 250 + 30);
    t::pump();
    bool clicked = false;
    // The child is at (20, 20) inside the moved window, so a click 30 pixels in from the new
    // corner is its client point (10, 10).
    for (auto& l : g_log) clicked = clicked || (l.hwnd == c && l.msg == WM_LBUTTONDOWN && l.l == MAKELPARAM(10, 10));
    EXPECT_TRUE(clicked);
}

TEST_F(WindowManager, ATopLevelWindowsRegionIsItsShapeOnTheDisplay) {
    // Given before the window is first shown, and changed while it is shown.
    HWND h = top(100, 100, 300, 200, WS_POPUP);
    // The rounded corners leave (0, 0) outside, while (150, 0) on the straight part of the top
    // edge stays inside.
    SetWindowRgn(h, CreateRoundRectRgn(0, 0, 301, 201, 20, 20), FALSE);
    ShowWindow(h, SW_SHOW);
    t::pump();
    const auto* shown = t::headless_display().window(h.id);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->shape.has_value());
    auto covers = [&](int x, int y) {
        for (const auto& r : *shown->shape)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    EXPECT_FALSE(covers(0, 0));
    EXPECT_TRUE(covers(150, 100));
    EXPECT_TRUE(covers(150, 0));
    SetWindowRgn(h, CreateRectRgn(10, 10, 20, 20), TRUE);
    EXPECT_FALSE(covers(150, 100));
    EXPECT_TRUE(covers(15, 15));
    // A null region removes the shape altogether: the display then holds no shape, which differs
    // from one that covers the whole window.
    SetWindowRgn(h, HRGN{}, TRUE);
    EXPECT_FALSE(shown->shape.has_value());
}

TEST_F(WindowManager, DestroyInsideEveryKindOfMessage) {
    const UINT kinds[] = {WM_SIZE, WM_MOVE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW,
                          WM_ACTIVATE, WM_NCACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT, WM_ERASEBKGND,
                          WM_NCPAINT, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_NCHITTEST, WM_MOUSEMOVE, WM_LBUTTONDOWN,
                          WM_LBUTTONUP, WM_CAPTURECHANGED, WM_TIMER, WM_MOUSELEAVE, WM_KEYDOWN, WM_CHAR,
                          WM_ENABLE, WM_DESTROY, WM_NCDESTROY, WM_CREATE, WM_NCCALCSIZE, WM_ENTERSIZEMOVE};
    for (UINT kind : kinds) {
        for (int whole_top = 0; whole_top < 2; ++whole_top) {
            SCOPED_TRACE(::testing::Message() << "message " << kind << (whole_top ? " (top)" : ""));
            // Static because the window procedure below cannot capture anything. They are set
            // again before each window is created.
            static HWND s_top;
            static UINT s_kind;
            static bool s_whole;
            s_kind = kind;
            s_whole = whole_top;
            WNDCLASS wc;
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == s_kind) {
                    // Destroys either the window that received the message or its whole top-level
                    // window. Execution then goes on into DefWindowProc with a handle that is
                    // already dead, which has to be harmless too.
                    DestroyWindow(s_whole ? s_top : h);
                    // Answers as the client area, so the mouse input that follows takes its normal
                    // path.
                    if (m == WM_NCHITTEST) return HTCLIENT;
                }
                return DefWindowProc(h, m, w, l);
            };
            wc.lpszClassName = "SelfDestroying";
            RegisterClass(&wc);
            s_top = top(0, 0, 300, 300, WS_OVERLAPPEDWINDOW);
            HWND victim = CreateWindowEx(0, "SelfDestroying", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, s_top,
                                         HMENU{9u}, HINSTANCE{}, nullptr);
            // For kinds sent during creation, such as WM_CREATE, the window can be gone before
            // CreateWindowEx returns, and then there is nothing to drive.
            if (victim) {
                // From here on the victim may vanish at any step, and the calls go on with the
                // stale handle on purpose: each one has to fail quietly.
                ShowWindow(s_top, SW_SHOW);
                SetFocus(victim);
                SetTimer(victim, 1, 10, nullptr);
                TRACKMOUSEEVENT tme;
                POINT p = t::screen_point(victim, 5, 5);
                t::move_mouse(p.x, p.y);
                t::pump();
                tme.dwFlags = TME_LEAVE;
                tme.hwndTrack = victim;
                TrackMouseEvent(&tme);
                SetCapture(victim);
                t::press(p.x, p.y);
                t::release(p.x, p.y);
                t::key_down('A');
                t::type_text("a");
                ReleaseCapture();
                t::move_mouse(250, 250);
                MoveWindow(victim, 20, 20, 120, 120, TRUE);
                EnableWindow(victim, FALSE);
                EnableWindow(victim, TRUE);
                InvalidateRect(victim, nullptr, TRUE);
                SetWindowPos(victim, HWND{}, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOZORDER);
                MSG m;
                // The limit of 50 keeps the test finite, since a repeating timer can keep the
                // queue from running dry.
                for (int i = 0; i < 50 && PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE); ++i) {
                    TranslateMessage(&m);
                    DispatchMessage(&m);
                }
                if (IsWindow(victim)) {
                    SendMessage(victim, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
                    t::key_up('A');
                    ShowWindow(s_top, SW_HIDE);
                }
            }
            DestroyWindow(s_top);
            EXPECT_FALSE(IsWindow(victim));
            // The class name is used again in the next round, so it is unregistered once its
            // windows are gone.
            UnregisterClass("SelfDestroying", HINSTANCE{});
            t::reset_window_manager();
        }
    }
    // Still working afterwards.
    HWND a = top();
    // The title given by top() is "top", which is three characters.
    EXPECT_EQ(SendMessage(a, WM_GETTEXTLENGTH, 0, 0), 3);
}

}  // namespace
