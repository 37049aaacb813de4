/*
 * Checks CTooltip against a live tooltip window by asking that window for its style, flags, title,
 * colours, text and times. The fixture gives each test a fresh owner window, and its helpers read
 * back what CTooltip sent. Tips are locals of the test body, so they are gone before TearDown
 * destroys the owner.
 */
#include "pelisk2012/foundation/tooltip.h"

#include <gtest/gtest.h>

using namespace win;
using pelisk::CTooltip;
using pelisk::ENUM_TOOLTIP_ICON;
using pelisk::ENUM_TOOLTIP_STYLE;

namespace {

class TooltipObject : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, but a window class name can be registered just once in a
        // process, hence the static flag.
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "TooltipOwner";
            RegisterClass(&wc);
        }
        owner = CreateWindowEx(0, "TooltipOwner", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 40, HWND{}, HMENU{},
                               HINSTANCE{}, nullptr);
    }
    void TearDown() override { DestroyWindow(owner); }

    static std::pair<UINT, std::string> title_of(HWND tip) {
        // Zeroed, so a title that was not written reads as an empty string.
        char buf[100] = {};
        TTGETTITLE gt;
        gt.cch = sizeof buf;
        gt.pszTitle = buf;
        SendMessage(tip, TTM_GETTITLE, 0, reinterpret_cast<LPARAM>(&gt));
        return {gt.uTitleBitmap, buf};
    }
    UINT tool_flags(HWND tip) const {
        TOOLINFO ti;
        // The tip finds a tool by owner window and id together, so both must equal what Create
        // registered.
        ti.hwnd = owner;
        ti.uId = owner.id;
        EXPECT_TRUE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
        return ti.uFlags;
    }
    HWND owner;
};

TEST_F(TooltipObject, DefaultsAndCreate) {
    CTooltip tip;
    EXPECT_EQ(tip.VisibleTime(), 5000);
    EXPECT_EQ(tip.DelayTime(), 500);
    EXPECT_FALSE(tip.hwnd());
    tip.TipText("Grava o lançamento");
    EXPECT_FALSE(tip.Create(owner));  // always False
    HWND h = tip.hwnd();
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(GetClassName(h), "tooltips_class32");
    // TTS_ALWAYSTIP (1) plus TTS_NOPREFIX (2) makes 3; the mask drops the general window style
    // bits above.
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & 0xFF, 3);
    EXPECT_EQ(tool_flags(h), TTF_IDISHWND | TTF_SUBCLASS);
    EXPECT_EQ(SendMessage(h, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
    EXPECT_EQ(SendMessage(h, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    char buf[64];
    TOOLINFO ti;
    ti.hwnd = owner;
    ti.uId = owner.id;
    ti.lpszText = buf;
    SendMessage(h, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(buf, "Grava o lançamento");
    // A second Create replaces the window.
    tip.Create(owner);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(IsWindow(tip.hwnd()));
}

TEST_F(TooltipObject, BalloonCentredStyleAndFlags) {
    CTooltip tip;
    tip.Style(ENUM_TOOLTIP_STYLE::ToolTip_Balloon);
    tip.Centered(true);
    tip.Create(owner);
    // TTS_BALLOON (64) joins the 3 of a standard tip.
    EXPECT_EQ(GetWindowLong(tip.hwnd(), GWL_STYLE) & 0xFF, 67);
    // TTF_IDISHWND (1), TTF_CENTERTIP (2) and TTF_SUBCLASS (16) add up to 19.
    EXPECT_EQ(tool_flags(tip.hwnd()), 19u);
}

TEST_F(TooltipObject, TitleAndIconRules) {
    CTooltip tip;
    tip.Create(owner);
    // A title alone is kept but not shown while the icon is 0.
    tip.Title("Atenção!");
    EXPECT_EQ(title_of(tip.hwnd()).second, "");
    // The icon completes the pair, so this setter sends the title kept earlier along with it.
    tip.Icon(ENUM_TOOLTIP_ICON::Icon_Warning);
    EXPECT_EQ(title_of(tip.hwnd()), (std::pair<UINT, std::string>{2, "Atenção!"}));
    // Create shows a title without an icon.
    CTooltip other;
    other.Title("Só título");
    other.Create(owner);
    EXPECT_EQ(title_of(other.hwnd()), (std::pair<UINT, std::string>{0, "Só título"}));
}

TEST_F(TooltipObject, ColoursBeforeAndAfterCreate) {
    CTooltip tip;
    tip.ForeColor(RGB(1, 2, 3));
    tip.Create(owner);
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(tip.hwnd(), TTM_GETTIPTEXTCOLOR, 0, 0)), RGB(1, 2, 3));
    // A background of 0 is the system default: Create does not send it.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(tip.hwnd(), TTM_GETTIPBKCOLOR, 0, 0)), GetSysColor(COLOR_INFOBK));
    // With a window open the setters send at once, so the background now differs from the
    // system's.
    tip.BackColor(RGB(9, 8, 7));
    tip.ForeColor(RGB(4, 5, 6));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(tip.hwnd(), TTM_GETTIPBKCOLOR, 0, 0)), RGB(9, 8, 7));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(tip.hwnd(), TTM_GETTIPTEXTCOLOR, 0, 0)), RGB(4, 5, 6));
    tip.TipText("novo");
    char buf[16];
    TOOLINFO ti;
    ti.hwnd = owner;
    ti.uId = owner.id;
    ti.lpszText = buf;
    SendMessage(tip.hwnd(), TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(buf, "novo");
}

TEST_F(TooltipObject, DestroyThenSettersTouchNoWindow) {
    // Declared outside the block so the handle can still be tested once the tip is gone.
    HWND h;
    {
        CTooltip tip;
        tip.Create(owner);
        h = tip.hwnd();
        tip.Destroy();
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(tip.hwnd());
        // With no window these calls just store their values; the FindWindow below would find a
        // tooltip window if one of them had made it.
        tip.Title("x");
        tip.Icon(ENUM_TOOLTIP_ICON::Icon_Info);
        tip.ForeColor(1);
        tip.BackColor(2);
        tip.TipText("y");
        EXPECT_EQ(FindWindow("tooltips_class32", nullptr), HWND{});
        // Destroy is not final: the same object builds a new window, which its destructor then has
        // to remove.
        tip.Create(owner);
        h = tip.hwnd();
    }
    EXPECT_FALSE(IsWindow(h));  // the end of the object destroys the window
    // The owner window works on without the tip in front of its procedure.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(owner, GWL_WNDPROC)), &DefWindowProc);
}

}  // namespace
