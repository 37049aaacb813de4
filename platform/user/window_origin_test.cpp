// Window origins and hit tests through deep chains of child windows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/user.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using namespace win;

class WindowOrigins : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "OriginTest";
        RegisterClass(&wc);
    }
    void TearDown() override { t::reset_window_manager(); }
};

TEST_F(WindowOrigins, AChainOfBorderedChildrenAddsUpEveryOffset) {
    HWND top = CreateWindowEx(0, "OriginTest", "", WS_POPUP | WS_VISIBLE, 100, 50, 300, 300, HWND{}, HMENU{},
                              HINSTANCE{}, nullptr);
    ASSERT_TRUE(top);
    const int depth = 70;
    std::vector<HWND> chain{top};
    for (int i = 0; i < depth; ++i) {
        // Each child sits 1 pixel into its parent's client area, has a 1-pixel border and
        // fills what is left of the parent.
        int size = 300 - 4 * (i + 1);
        HWND c = CreateWindowEx(0, "OriginTest", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 1, 1, size, size, chain.back(),
                                HMENU{}, HINSTANCE{}, nullptr);
        ASSERT_TRUE(c) << i;
        chain.push_back(c);
    }
    HWND inner = chain.back();
    POINT p{0, 0};
    ClientToScreen(inner, &p);
    EXPECT_EQ(p.x, 100 + depth * 2);
    EXPECT_EQ(p.y, 50 + depth * (1 + 1));
    RECT wr{};
    GetWindowRect(inner, &wr);
    EXPECT_EQ(wr.left, 100 + depth * 2 - 1);
    EXPECT_EQ(wr.top, 50 + depth * 2 - 1);
    POINT back = p;
    ScreenToClient(inner, &back);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 0);
    // The point is inside every window of the chain: the deepest one has it.
    EXPECT_EQ(WindowFromPoint(POINT{p.x + 1, p.y + 1}), inner);
    // On the innermost window's border: its parent's client area... and the window itself.
    EXPECT_EQ(WindowFromPoint(POINT{wr.left, wr.top + 5}), inner);
    EXPECT_EQ(WindowFromPoint(POINT{wr.left - 1, wr.top + 5}), chain[chain.size() - 2]);
}

}  // namespace
