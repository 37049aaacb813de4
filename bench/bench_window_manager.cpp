// The window manager's speed: messages through a subclassed window's procedure chain, and
// recomposing a full-screen window with many children after one of them repaints.
#include <benchmark/benchmark.h>

#include <vector>

#include "pelisk2012/foundation/self_sub.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"

using namespace win;

namespace {

LRESULT CALLBACK_bench(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER || m == WM_USER + 1) return static_cast<LRESULT>(w + 1);
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH b = CreateSolidBrush(RGB(h.id & 0xFF, (h.id >> 3) & 0xFF, 90));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

void register_class() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_bench;
    wc.lpszClassName = "BenchWindow";
    RegisterClass(&wc);
}

struct Owner : pelisk::ISelfSubCallback {
    long calls = 0;
    void zWndProc(bool, bool&, LRESULT& r, HWND, UINT, WPARAM, LPARAM, LONG_PTR&) override { ++calls; }
};

HWND plain_window() {
    register_class();
    return CreateWindowEx(0, "BenchWindow", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
}

// The window without any subclass: the floor.
void BM_SendMessagePlain(benchmark::State& state) {
    win::testing::reset_window_manager();
    HWND h = plain_window();
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER, i++, 0));
    state.SetItemsProcessed(state.iterations());
    DestroyWindow(h);
}
BENCHMARK(BM_SendMessagePlain);

// Two cSelfSub objects in front of the window. Argument 0: full tables (31 other messages
// before and after) that the message only passes; 1: the same tables, and both objects ask
// for the message before and after the window, so four callbacks run per message; 2: the
// tables a typical control has (a few mouse and focus messages), passed.
void BM_SendMessageTwoSubclasses(benchmark::State& state) {
    bool selected = state.range(0) == 1;
    bool typical = state.range(0) == 2;
    win::testing::reset_window_manager();
    HWND h = plain_window();
    Owner a_owner, b_owner;
    pelisk::cSelfSub a, b;
    a.sc_Subclass(h, 0, 1, &a_owner);
    b.sc_Subclass(h, 0, 1, &b_owner);
    if (typical) {
        for (UINT m : {WM_MOUSELEAVE, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETFOCUS, WM_KILLFOCUS}) {
            a.sc_AddMsg(h, static_cast<std::int32_t>(m), pelisk::eMsgWhen::MSG_AFTER);
            b.sc_AddMsg(h, static_cast<std::int32_t>(m), pelisk::eMsgWhen::MSG_AFTER);
        }
    } else {
        for (int m = 1; m <= 31; ++m) {
            a.sc_AddMsg(h, WM_USER + 100 + m, pelisk::eMsgWhen::MSG_BEFORE_AFTER);
            b.sc_AddMsg(h, WM_USER + 100 + m, pelisk::eMsgWhen::MSG_BEFORE_AFTER);
        }
    }
    if (selected) {
        a.sc_AddMsg(h, WM_USER, pelisk::eMsgWhen::MSG_BEFORE_AFTER);
        b.sc_AddMsg(h, WM_USER, pelisk::eMsgWhen::MSG_BEFORE_AFTER);
    }
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER, i++, 0));
    state.SetItemsProcessed(state.iterations());
    a.sc_Terminate();
    b.sc_Terminate();
    DestroyWindow(h);
}
BENCHMARK(BM_SendMessageTwoSubclasses)->Arg(0)->Arg(1)->Arg(2);

struct Screen {
    HWND top;
    std::vector<HWND> children;
};

Screen full_screen_with_children() {
    win::testing::reset_window_manager();
    register_class();
    Screen s;
    s.top = CreateWindowEx(0, "BenchWindow", "", WS_POPUP, 0, 0, 1920, 1080, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    for (int i = 0; i < 200; ++i) {
        int col = i % 20, row = i / 20;
        s.children.push_back(CreateWindowEx(0, "BenchWindow", "", WS_CHILD | WS_VISIBLE, col * 96 + 2, row * 108 + 2,
                                            90, 100, s.top, HMENU{static_cast<std::uint32_t>(i + 1)}, HINSTANCE{},
                                            nullptr));
    }
    ShowWindow(s.top, SW_SHOW);
    DoEvents();
    return s;
}

// One child invalidated and repainted: only its rectangle of the frame is recomposed.
void BM_ComposeAfterOneChildInvalidated(benchmark::State& state) {
    Screen s = full_screen_with_children();
    std::size_t k = 0;
    for (auto _ : state) {
        HWND c = s.children[k++ % s.children.size()];
        InvalidateRect(c, nullptr, TRUE);
        UpdateWindow(c);  // WM_PAINT, then the frame's dirty part is composed and shown
    }
    state.SetItemsProcessed(state.iterations());
    win::testing::reset_window_manager();
}
BENCHMARK(BM_ComposeAfterOneChildInvalidated);

// The reference: recomposing the whole 1920x1080 frame with its 200 children.
void BM_ComposeWholeFrame(benchmark::State& state) {
    Screen s = full_screen_with_children();
    for (auto _ : state) win::testing::recompose_whole_frame(s.top);
    state.SetItemsProcessed(state.iterations());
    win::testing::reset_window_manager();
}
BENCHMARK(BM_ComposeWholeFrame);

}  // namespace

int main(int argc, char** argv) {
    setenv("PELISK_DISPLAY", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
