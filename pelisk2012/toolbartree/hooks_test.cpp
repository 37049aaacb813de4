/*
 * Checks the order and result of calls when clients are hooked into a window's messages, and the
 * scroll bar object that is built on such hooks. The fixture makes a fresh window for a test; its
 * own procedure and the hooked clients both append to one shared log, so a test can compare the
 * exact sequence of calls. The scroll bar fixture extends this with an attached object whose
 * events go into a second list. Hooks are kept as properties of the window, so the tests also read
 * those properties directly. Clients must be unhooked before they and the window go away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelisk2012/toolbartree/IAPP_ScrollBars.h"
#include "pelisk2012/toolbartree/modSubClass.h"
#include "platform/base/error.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_testing.h"
#include "platform/user/window_props.h"

namespace {

using namespace win;
using pelisk::IAPP_ScrollBars;
using pelisk::ISubclass;

std::vector<std::string> g_log;

// Answers 77 to any message, while clients answer 5 or 6, so the value SendMessage returns shows
// who had the last word.
LRESULT CALLBACK_own(HWND, UINT msg, WPARAM, LPARAM) {
    g_log.push_back("own " + std::to_string(msg));
    return 77;
}

// A client with a fixed answer to MsgResponse: 1 asks for the window's own procedure after the
// clients, 2 asks for it before them, 0 asks for neither.
class Client : public ISubclass {
public:
    Client(std::string name, std::int32_t response, LRESULT result = 5)
        : name_(std::move(name)), response_(response), result_(result) {}
    std::int32_t MsgResponse() const override { return response_; }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        g_log.push_back(name_ + " " + std::to_string(msg));
        return result_;
    }

private:
    std::string name_;
    std::int32_t response_;
    LRESULT result_;
};

class HookTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        g_log.clear();
        // The class is registered once per process, so later tests depend on it still being known
        // after the window manager is reset.
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = CALLBACK_own;
            wc.lpszClassName = "HookedWindow";
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        hwnd = CreateWindowEx(0, "HookedWindow", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 150,
                              HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        ASSERT_TRUE(hwnd);
        // Creating the window can already send messages to the own procedure; they must not show
        // up in a test's log.
        g_log.clear();
    }
    void TearDown() override { win::testing::reset_window_manager(); }
    // The decimal window id is the stem of the property names that the tests look up.
    std::string id() const { return std::to_string(hwnd.id); }
    HWND hwnd;
};

TEST_F(HookTest, TheStateLivesInNamedWindowProperties) {
    auto c = com::make_ref<Client>("a", 1);
    LONG_PTR before = GetWindowLong(hwnd, GWL_WNDPROC);
    pelisk::HookWindowMessage(*c, hwnd, 276);
    EXPECT_EQ(GetProp(hwnd, id().c_str()), before);
    // This count covers the hooks of the whole window; the one ending in C after the message
    // number covers message 276 alone.
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 1);
    EXPECT_EQ(GetProp(hwnd, (id() + "#276C").c_str()), 1);
    // Entries count from 1 and hold the client's bare address.
    EXPECT_EQ(GetProp(hwnd, (id() + "#276#1").c_str()), reinterpret_cast<LONG_PTR>(c.get()));
    pelisk::UnhookWindowMessage(*c, hwnd, 276);
    EXPECT_EQ(GetWindowLong(hwnd, GWL_WNDPROC), before);
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 0);
    EXPECT_EQ(GetProp(hwnd, id().c_str()), 0);
    // The message's count stays, at 0, as the list of its clients is empty.
    std::vector<std::string> names = window_prop_names(hwnd);
    EXPECT_EQ(names, std::vector<std::string>{id() + "#276C"});
}

TEST_F(HookTest, FirstClientDecidesBeforeLastDecidesAfterOwnProcedureOnce) {
    struct Case {
        std::int32_t first, last;
        std::vector<std::string> log;
        LRESULT result;
    };
    // With 1/1 the results run 5, 6, 77, and the own procedure's answer stands because it comes
    // last. With 2/1 it runs first, its 77 is dropped, and the 6 of the last client is returned.
    // In 1/2 the 1 of the first client is ignored, as that answer counts for the last client
    // alone.
    const Case cases[] = {
        {1, 1, {"a 276", "b 276", "own 276"}, 77},
        {2, 1, {"own 276", "a 276", "b 276"}, 6},  // called before: not again after
        {0, 0, {"a 276", "b 276"}, 6},
        {2, 2, {"own 276", "a 276", "b 276"}, 6},
        {0, 1, {"a 276", "b 276", "own 276"}, 77},
        {1, 2, {"a 276", "b 276"}, 6},  // the middle has no say; the last's 2 comes too late
    };
    for (const Case& k : cases) {
        g_log.clear();
        auto a = com::make_ref<Client>("a", k.first, 5);
        auto b = com::make_ref<Client>("b", k.last, 6);
        pelisk::HookWindowMessage(*a, hwnd, 276);
        pelisk::HookWindowMessage(*b, hwnd, 276);
        LRESULT r = SendMessage(hwnd, 276, 0, 0);
        EXPECT_EQ(g_log, k.log) << k.first << "/" << k.last;
        EXPECT_EQ(r, k.result) << k.first << "/" << k.last;
        // The properties keep no reference to a client, so both are unhooked before the two
        // references end with this pass of the loop.
        pelisk::UnhookWindowMessage(*a, hwnd, 276);
        pelisk::UnhookWindowMessage(*b, hwnd, 276);
    }
}

TEST_F(HookTest, AnUnhookedMessageGoesStraightToTheOwnProcedure) {
    auto a = com::make_ref<Client>("a", 0);
    pelisk::HookWindowMessage(*a, hwnd, 276);
    // The shared procedure now receives 277 as well, finds no client count for it and hands it on,
    // so the client hooked on 276 stays out of the log.
    EXPECT_EQ(SendMessage(hwnd, 277, 0, 0), 77);
    EXPECT_EQ(g_log, std::vector<std::string>{"own 277"});
    pelisk::UnhookWindowMessage(*a, hwnd, 276);
}

TEST_F(HookTest, ErrorsAndTheirNumbers) {
    auto a = com::make_ref<Client>("a", 1);
    try {
        pelisk::HookWindowMessage(*a, HWND{999999}, 276);
        FAIL();
    } catch (const vb::Error& e) {
        // The error number is 13083 combined with 0x80040000, giving 0x8004331B. As a signed
        // number that is negative, hence the cast before comparing.
        EXPECT_EQ(static_cast<std::uint32_t>(e.number()), 0x80040000u | 13083u);
        EXPECT_EQ(e.description(), "Invalid window");
        EXPECT_EQ(e.source(), "Pelisk2012.WindowProc");
    }
    pelisk::HookWindowMessage(*a, hwnd, 276);
    try {
        pelisk::HookWindowMessage(*a, hwnd, 276);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.number()), 0x80040000u | 13082u);
        EXPECT_EQ(e.description(), "Message already handled by another class");
    }
    // The refused duplicate changed nothing: one unhook gives the old procedure back.
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 1);
    pelisk::UnhookWindowMessage(*a, hwnd, 276);
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 0);
    EXPECT_EQ(SendMessage(hwnd, 276, 0, 0), 77);
}

TEST_F(HookTest, UnhookingAnAbsentClientChangesNothing) {
    auto a = com::make_ref<Client>("a", 1);
    auto b = com::make_ref<Client>("b", 1);
    pelisk::HookWindowMessage(*a, hwnd, 276);
    pelisk::UnhookWindowMessage(*b, hwnd, 276);
    // Message 300 has no client list at all, so its count reads 0 and the search ends at once; the
    // call before it searches a list that holds another client.
    pelisk::UnhookWindowMessage(*b, hwnd, 300);
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 1);
    EXPECT_EQ(GetProp(hwnd, (id() + "#276#1").c_str()), reinterpret_cast<LONG_PTR>(a.get()));
    SendMessage(hwnd, 276, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a 276", "own 276"}));
    pelisk::UnhookWindowMessage(*a, hwnd, 276);
}

TEST_F(HookTest, RemovingTheFirstOfThreeKeepsTheOrderOfTheOthers) {
    auto a = com::make_ref<Client>("a", 0), b = com::make_ref<Client>("b", 0), c = com::make_ref<Client>("c", 1);
    for (auto* x : {a.get(), b.get(), c.get()}) pelisk::HookWindowMessage(*x, hwnd, 276);
    // Entries 1, 2, 3 hold a, b, c. Removing a moves b to 1 and c to 2 and drops entry 3, so c is
    // still last and its response of 1 still brings in the own procedure.
    pelisk::UnhookWindowMessage(*a, hwnd, 276);
    SendMessage(hwnd, 276, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b 276", "c 276", "own 276"}));
    EXPECT_EQ(GetProp(hwnd, (id() + "#276#3").c_str()), 0);
    pelisk::UnhookWindowMessage(*b, hwnd, 276);
    pelisk::UnhookWindowMessage(*c, hwnd, 276);
}

TEST_F(HookTest, PropertiesGoWithTheWindow) {
    ASSERT_TRUE(SetProp(hwnd, "Nome", 42));
    // Property names ignore case.
    EXPECT_EQ(GetProp(hwnd, "NOME"), 42);
    DestroyWindow(hwnd);
    EXPECT_EQ(GetProp(hwnd, "Nome"), 0);
    // A destroyed window takes no new properties either.
    EXPECT_FALSE(SetProp(hwnd, "Nome", 1));
}

// ---- scroll bars ---------------------------------------------------------------------------

class ScrollBarsTest : public HookTest {
protected:
    void SetUp() override {
        // The window has to exist before the scroll bar object can attach to it.
        HookTest::SetUp();
        bars = com::make_ref<IAPP_ScrollBars>();
        bars->Create(hwnd);
        bars->Change.connect([this](std::int32_t& b) { events.push_back("Change " + std::to_string(b) + "=" + std::to_string(bars->Value(b))); });
        bars->Scroll.connect([this](std::int32_t& b) { events.push_back("Scroll " + std::to_string(b) + "=" + std::to_string(bars->Value(b))); });
        bars->ScrollClick.connect([this](std::int32_t& b, std::int32_t& k) {
            events.push_back("ScrollClick " + std::to_string(b) + "," + std::to_string(k));
        });
        // The amount arrives by reference, so a handler that writes 0 to it cancels the scrolling.
        bars->MouseWheel.connect([this](std::int32_t& b, std::int32_t& amount) {
            events.push_back("MouseWheel " + std::to_string(b) + "," + std::to_string(amount));
            if (cancel_wheel) amount = 0;
        });
    }
    void TearDown() override {
        // The object removes its hooks when it ends, so it has to go while the window still
        // exists.
        bars = nullptr;
        HookTest::TearDown();
    }
    void range(int bar, int max, int large) {
        bars->Min(bar, 0);
        bars->LargeChange(bar, large);
        bars->Max(bar, max);
    }
    // Bar 0 is the horizontal one and any other value the vertical one. The scroll code travels in
    // the low word of wParam; the high word, which can carry a thumb position, stays 0.
    LRESULT scroll(int bar, int code) { return SendMessage(hwnd, bar ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code), 0); }
    com::Ref<IAPP_ScrollBars> bars;
    std::vector<std::string> events;
    bool cancel_wheel = false;
};

TEST_F(ScrollBarsTest, ANewObjectsDefaults) {
    auto fresh = com::make_ref<IAPP_ScrollBars>();
    EXPECT_EQ(fresh->Orientation(), 2);
    EXPECT_EQ(fresh->SmallChange(0), 1);
    EXPECT_EQ(fresh->SmallChange(1), 1);
    EXPECT_EQ(fresh->Style(), 0);
    for (int b : {0, 1}) {
        EXPECT_FALSE(fresh->Enabled(b));
        EXPECT_FALSE(fresh->Visible(b));
    }
    // A new object reports that flat bars are possible; that answer can change once Create has
    // run.
    EXPECT_TRUE(fresh->CanBeFlat());
    EXPECT_TRUE(bars->attached());
    EXPECT_GE(bars->wheel_lines(), 1);
}

TEST_F(ScrollBarsTest, MaxIsMaximumLessPageAndLargeChangeKeepsMax) {
    range(1, 100, 10);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd, SB_VERT, &si);
    EXPECT_EQ(si.nMin, 0);
    // The platform's maximum is Max plus the page: 100 + 10 = 110. With a page of 20 it has to
    // grow to 120 for Max to stay at 100.
    EXPECT_EQ(si.nMax, 110);
    EXPECT_EQ(si.nPage, 10u);
    bars->LargeChange(1, 20);
    EXPECT_EQ(bars->Max(1), 100);
    GetScrollInfo(hwnd, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 120);
    // The platform clamps a position to maximum - page + 1.
    bars->Value(1, 500);
    // Here that is 120 - 20 + 1 = 101, one above Max.
    EXPECT_EQ(bars->Value(1), 101);
}

TEST_F(ScrollBarsTest, ScrollCodesAsATable) {
    struct Case {
        int start, code, value;
        bool change;
    };
    bars->SmallChange(1, 2);
    // A line moves by the small change of 2 and a page by 10. SB_LINEUP at 0 has nowhere to go and
    // raises no event, and SB_BOTTOM stops at Max, 100. SB_THUMBPOSITION leaves 50 in place
    // although the position in the message is 0.
    const Case cases[] = {
        {0, SB_LINEUP, 0, false},   {10, SB_LINEUP, 8, true},     {10, SB_LINEDOWN, 12, true},
        {50, SB_PAGEUP, 40, true},  {50, SB_PAGEDOWN, 60, true},  {50, SB_THUMBPOSITION, 50, false},
        {50, SB_TOP, 0, true},      {50, SB_BOTTOM, 100, true},   {50, SB_ENDSCROLL, 50, false},
    };
    range(1, 100, 10);
    for (const Case& k : cases) {
        bars->Value(1, k.start);
        // Moving to the start value can raise Change itself, so the list is emptied before the
        // message is sent.
        events.clear();
        EXPECT_EQ(scroll(1, k.code), 77) << k.code;  // the own procedure's answer
        EXPECT_EQ(bars->Value(1), k.value) << k.code;
        EXPECT_EQ(!events.empty(), k.change) << k.code;
    }
}

TEST_F(ScrollBarsTest, SettingTheSameValueRaisesNothingAndAChangeReportsOnce) {
    range(1, 100, 10);
    bars->Value(1, 0);
    // Neither setting up the range nor writing the current value 0 counts as a change.
    EXPECT_TRUE(events.empty());
    bars->Value(1, 7);
    EXPECT_EQ(events, std::vector<std::string>{"Change 1=7"});
}

TEST_F(ScrollBarsTest, WheelAmountAndCancel) {
    range(1, 100, 10);
    bars->SmallChange(1, 2);
    bars->Value(1, 50);
    events.clear();
    int lines = bars->wheel_lines();
    auto wheel = [&](int delta) {
        // The delta sits in the high word of wParam; going through 16 bits turns -120 into 0xFF88
        // and keeps the sign from spreading into higher bits.
        return SendMessage(hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16, 0);
    };
    wheel(240);
    // 240 is two notches of 120, each worth the small change of 2 times the wheel lines, and
    // negative because this direction scrolls up. With 3 lines the amount is -12 and the value
    // goes from 50 to 38.
    EXPECT_EQ(events.front(), "MouseWheel 1," + std::to_string(-2 * 2 * lines));
    EXPECT_EQ(bars->Value(1), 50 - 4 * lines);
    events.clear();
    wheel(60);
    // Half a notch is still reported, with an amount of 0, and no Change follows.
    EXPECT_EQ(events, std::vector<std::string>{"MouseWheel 1,0"});
    cancel_wheel = true;
    events.clear();
    int before = bars->Value(1);
    wheel(-120);
    EXPECT_EQ(bars->Value(1), before);
    // The one event is MouseWheel itself; the handler's 0 stops the move, so Change stays away.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ScrollBarsTest, ScrollClickOnTheBarsOnly) {
    SendMessage(hwnd, WM_NCLBUTTONDOWN, HTVSCROLL, 0);
    SendMessage(hwnd, WM_NCRBUTTONDOWN, HTHSCROLL, 0);
    SendMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    SendMessage(hwnd, WM_NCMBUTTONDOWN, HTVSCROLL, 0);
    // The bar comes first, then the button: 1 for left, 2 for right. The caption and the middle
    // button raise nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"ScrollClick 1,1", "ScrollClick 0,2"}));
}

TEST_F(ScrollBarsTest, FlatBarsAreMissingSoAFlatStyleChangesNothing) {
    auto flat = com::make_ref<IAPP_ScrollBars>();
    flat->Style(1);  // before Create: stored, flat bars not yet tried
    EXPECT_EQ(flat->Style(), 1);
    HWND other = CreateWindowEx(0, "HookedWindow", "", WS_POPUP | WS_VSCROLL, 0, 0, 50, 50, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    flat->Create(other);
    // Create finds that flat bars can't be had; from then on a request for style 2 leaves the
    // style at 0.
    EXPECT_FALSE(flat->CanBeFlat());
    flat->Style(0);
    flat->Style(2);
    EXPECT_EQ(flat->Style(), 0);
}

TEST_F(ScrollBarsTest, EndingTheObjectGivesTheWindowItsProcedureBack) {
    // The attached object holds six hooks on this window.
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 6);
    bars = nullptr;
    EXPECT_EQ(GetProp(hwnd, ("C" + id()).c_str()), 0);
    // The window still answers after the object has ended, so no entry leads to the dead client.
    EXPECT_EQ(SendMessage(hwnd, WM_VSCROLL, SB_LINEDOWN, 0), 77);
}

}  // namespace
