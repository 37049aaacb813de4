/*
 * Drives cSelfSub on windows of the platform layer: the fixture makes a fresh window for each
 * test, a cSelfSub is put in front of it, and SendMessage starts the traffic. Two records tell
 * what happened: g_seen lists what reached the window's own procedure, and Owner lists the
 * callbacks. Because that procedure answers WM_USER with 100 plus wParam, the result of a call
 * shows whether the window was reached and whether a callback changed it. A release is finished by
 * a message, so some tests send another one before they look at the procedure.
 */
#include "pelisk2012/foundation/self_sub.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace win;
using pelisk::cSelfSub;
using pelisk::eMsgWhen;

namespace {

std::vector<UINT> g_seen;  // what the window's own procedure saw

LRESULT CALLBACK_base(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_seen.push_back(m);
    if (m == WM_USER) return 100 + static_cast<LRESULT>(w);
    return DefWindowProc(h, m, w, l);
}

struct Owner : pelisk::ISelfSubCallback {
    struct Call {
        bool before;
        UINT msg;
        LRESULT lReturn;
    };
    std::vector<Call> calls;
    std::function<void(bool, bool&, LRESULT&, HWND, UINT, WPARAM, LPARAM, LONG_PTR&)> react;
    void zWndProc(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND h, UINT m, WPARAM w, LPARAM l,
                  LONG_PTR& user) override {
        // The call is recorded before react runs, so lReturn holds what the callback was given,
        // not what it made of it.
        calls.push_back({bBefore, m, lReturn});
        if (react) react(bBefore, bHandled, lReturn, h, m, w, l, user);
    }
};

class SelfSub : public ::testing::Test {
protected:
    void SetUp() override {
        // The class is registered once for the whole process; the window is new for each test.
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = CALLBACK_base;
            wc.lpszClassName = "SelfSubTest";
            RegisterClass(&wc);
        }
        hwnd = CreateWindowEx(0, "SelfSubTest", "", WS_POPUP, 0, 0, 50, 50, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        ASSERT_TRUE(hwnd);
        // Creating the window may already have sent messages through CALLBACK_base, and tests
        // compare g_seen with exact lists.
        g_seen.clear();
    }
    void TearDown() override { DestroyWindow(hwnd); }
    WNDPROC current() const { return reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC)); }
    HWND hwnd;
};

TEST_F(SelfSub, MessagesOutsideTheTablesPassUnchanged) {
    Owner owner;
    cSelfSub sub;
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    // The tables hold WM_USER + 1 alone, so WM_USER runs past the owner and returns 100 + 5.
    sub.sc_AddMsg(hwnd, WM_USER + 1, eMsgWhen::MSG_BEFORE_AFTER);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 5, 0), 105);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_USER});
    sub.sc_Terminate();
}

TEST_F(SelfSub, BeforeCanHandleAndAfterCanChangeTheResult) {
    Owner owner;
    cSelfSub sub;
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    sub.sc_AddMsg(hwnd, WM_USER, eMsgWhen::MSG_BEFORE_AFTER);
    // With wParam 1 the before call handles the message and 7 comes back without the extra 1000,
    // as no after call follows. With wParam 2 the window answers 102 and the after call makes it
    // 1102.
    owner.react = [](bool before, bool& handled, LRESULT& r, HWND, UINT, WPARAM w, LPARAM, LONG_PTR&) {
        if (before && w == 1) {
            handled = true;
            r = 7;
        }
        if (!before) r += 1000;
    };
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 7);
    EXPECT_TRUE(g_seen.empty());  // the window never saw it
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 2, 0), 1102);
    ASSERT_EQ(owner.calls.size(), 3u);
    EXPECT_TRUE(owner.calls[1].before);
    EXPECT_EQ(owner.calls[1].lReturn, 0);
    EXPECT_FALSE(owner.calls[2].before);
    EXPECT_EQ(owner.calls[2].lReturn, 102);  // the previous procedure's result
    sub.sc_Terminate();
}

TEST_F(SelfSub, MessageTables) {
    Owner owner;
    cSelfSub sub;
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    for (int i = 1; i <= 33; ++i) sub.sc_AddMsg(hwnd, WM_USER + i);
    // The pointer goes into the live table, so the checks below see later changes without asking
    // again.
    const auto* after = sub.after_table(hwnd);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->count, 32);  // the 33rd is ignored
    SendMessage(hwnd, WM_USER + 33, 0, 0);
    EXPECT_TRUE(owner.calls.empty());
    // A full table stays full even with a slot freed (its count is still 32).
    sub.sc_DelMsg(hwnd, WM_USER + 5);
    EXPECT_EQ(after->slots[4], 0u);
    sub.sc_AddMsg(hwnd, WM_USER + 40);
    EXPECT_EQ(after->slots[4], 0u);
    // Below that, a freed slot is taken by the next message and the count does not grow.
    sub.sc_DelMsg(hwnd, -1);
    // The slots become +1, +2, +3; removing +2 empties slot 1, and +40 lands there.
    for (int i = 1; i <= 3; ++i) sub.sc_AddMsg(hwnd, WM_USER + i);
    sub.sc_DelMsg(hwnd, WM_USER + 2);
    sub.sc_AddMsg(hwnd, WM_USER + 40);
    EXPECT_EQ(after->slots[1], static_cast<std::uint32_t>(WM_USER + 40));
    EXPECT_EQ(after->count, 3);
    // Adding twice keeps one slot.
    sub.sc_AddMsg(hwnd, WM_USER + 3);
    EXPECT_EQ(after->count, 3);
    // All messages, then one specific message, leaves only that one.
    sub.sc_AddMsg(hwnd, -1, eMsgWhen::MSG_BEFORE);
    const auto* before = sub.before_table(hwnd);
    EXPECT_EQ(before->count, -1);
    SendMessage(hwnd, WM_USER + 99, 0, 0);
    EXPECT_EQ(owner.calls.size(), 1u);
    sub.sc_DelMsg(hwnd, WM_USER + 99, eMsgWhen::MSG_BEFORE);  // no effect on an all table
    EXPECT_EQ(before->count, -1);
    sub.sc_AddMsg(hwnd, WM_USER + 98, eMsgWhen::MSG_BEFORE);
    EXPECT_EQ(before->count, 1);
    EXPECT_EQ(before->slots[0], static_cast<std::uint32_t>(WM_USER + 98));
    owner.calls.clear();
    SendMessage(hwnd, WM_USER + 99, 0, 0);
    EXPECT_TRUE(owner.calls.empty());
    sub.sc_DelMsg(hwnd, -1, eMsgWhen::MSG_BEFORE_AFTER);
    EXPECT_EQ(before->count, 0);
    EXPECT_EQ(after->count, 0);
    sub.sc_Terminate();
}

TEST_F(SelfSub, UnsubclassInsideTheBeforeCallback) {
    Owner owner;
    cSelfSub sub;
    WNDPROC original = current();
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    EXPECT_NE(current(), original);
    sub.sc_AddMsg(hwnd, WM_USER, eMsgWhen::MSG_BEFORE_AFTER);
    owner.react = [&](bool before, bool&, LRESULT&, HWND h, UINT, WPARAM, LPARAM, LONG_PTR&) {
        // The tables are emptied while the message is still on its way in: the window answers 101,
        // and on the way out the procedure is put back instead of the after call being made.
        if (before) sub.sc_UnSubclass(h);
    };
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 101);  // still reached the window
    EXPECT_EQ(owner.calls.size(), 1u);                   // no after call
    EXPECT_EQ(current(), original);                       // procedure given back
    // The same object cannot subclass the window again.
    EXPECT_FALSE(sub.sc_Subclass(hwnd, 0, 1, &owner));
}

TEST_F(SelfSub, ReleaseAskedInANestedMessageWaitsForTheOutermost) {
    Owner owner;
    cSelfSub sub;
    WNDPROC original = current();
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    sub.sc_AddMsg(hwnd, WM_USER + 1, eMsgWhen::MSG_BEFORE);
    sub.sc_AddMsg(hwnd, WM_USER + 2, eMsgWhen::MSG_AFTER);
    // The window's own procedure sends WM_USER+1 to itself while handling WM_USER+2: the
    // before callback of the inner message asks for the release.
    static cSelfSub* s_sub;
    s_sub = &sub;
    WNDPROC inner_check = nullptr;
    owner.react = [&](bool before, bool&, LRESULT&, HWND h, UINT m, WPARAM, LPARAM, LONG_PTR&) {
        if (before && m == WM_USER + 1) s_sub->sc_UnSubclass(h);
    };
    WNDPROC sender = MakeWindowProc([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 2) {
            SendMessage(h, WM_USER + 1, 0, 0);
            inner_check = reinterpret_cast<WNDPROC>(GetWindowLong(h, GWL_WNDPROC));
            return 5;
        }
        return CALLBACK_base(h, m, w, l);
    });
    // Put the sender under the subclass: it becomes the "previous procedure".
    sub.sc_Terminate();
    SendMessage(hwnd, WM_NULL, 0, 0);  // lets the first block go
    ASSERT_EQ(current(), original);
    SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sender));
    cSelfSub sub2;
    s_sub = &sub2;
    ASSERT_TRUE(sub2.sc_Subclass(hwnd, 0, 1, &owner));
    WNDPROC ours = current();
    sub2.sc_AddMsg(hwnd, WM_USER + 1, eMsgWhen::MSG_BEFORE);
    sub2.sc_AddMsg(hwnd, WM_USER + 2, eMsgWhen::MSG_AFTER);
    owner.calls.clear();
    // WM_USER + 2 enters with nesting 1, and the sender then sends WM_USER + 1, whose before call
    // asks for the release. Nesting goes to 2 and back to 1, which takes nothing out, so
    // inner_check still finds ours. When the sender returns 5, nesting reaches 0 and the sender
    // becomes the window's procedure again.
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 2, 0, 0), 5);
    EXPECT_EQ(inner_check, ours);  // still in place while the outer call ran
    EXPECT_EQ(current(), sender);   // gone once it returned
    for (auto& c : owner.calls) EXPECT_TRUE(c.before);  // no after call for the outer message
    // The window gets its first procedure back before the sender is freed, so it does not point at
    // a freed one.
    SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    FreeWindowProc(sender);
}

TEST_F(SelfSub, RefusesWindowsItCannotSubclass) {
    Owner owner;
    cSelfSub sub;
    EXPECT_FALSE(sub.sc_Subclass(HWND{}, 0, 1, &owner));
    HWND gone = CreateWindowEx(0, "SelfSubTest", "", WS_POPUP, 0, 0, 5, 5, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    DestroyWindow(gone);
    EXPECT_FALSE(sub.sc_Subclass(gone, 0, 1, &owner));
    EXPECT_FALSE(sub.sc_Subclass(hwnd, 0, 2, &owner));  // no second callback in this owner
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    EXPECT_FALSE(sub.sc_Subclass(hwnd, 0, 1, &owner));  // twice by the same object
    // Members on a window this object does not subclass do nothing.
    HWND other = CreateWindowEx(0, "SelfSubTest", "", WS_POPUP, 0, 0, 5, 5, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    sub.sc_AddMsg(other, WM_USER);
    sub.sc_UnSubclass(other);
    EXPECT_EQ(sub.after_table(other), nullptr);
    DestroyWindow(other);
    sub.sc_Terminate();
}

TEST_F(SelfSub, WithoutAnOwnerTheMessagesComeAsEventsAndUserValueLasts) {
    cSelfSub sub;
    std::vector<std::pair<bool, LONG_PTR>> got;
    sub.zWndProc.connect([&](bool before, bool&, LRESULT& r, HWND, UINT, WPARAM, LPARAM, LONG_PTR& user) {
        got.push_back({before, user});
        ++user;
        if (!before) r = -1;
    });
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 40));
    sub.sc_AddMsg(hwnd, WM_USER, eMsgWhen::MSG_BEFORE_AFTER);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), -1);
    SendMessage(hwnd, WM_USER, 0, 0);
    // Each call adds 1 to the value it gets by reference: 40 and 41 for the first message, 42 and
    // 43 for the second.
    std::vector<std::pair<bool, LONG_PTR>> expect{{true, 40}, {false, 41}, {true, 42}, {false, 43}};
    EXPECT_EQ(got, expect);
    sub.sc_Terminate();
}

TEST_F(SelfSub, TwoObjectsOnOneWindowAndReleaseOutOfOrder) {
    Owner a_owner, b_owner;
    cSelfSub a, b;
    WNDPROC original = current();
    ASSERT_TRUE(a.sc_Subclass(hwnd, 0, 1, &a_owner));
    // The chain is now b, then a, then the window's own procedure; b keeps a's procedure as its
    // previous one.
    ASSERT_TRUE(b.sc_Subclass(hwnd, 0, 1, &b_owner));
    a.sc_AddMsg(hwnd, WM_USER);
    b.sc_AddMsg(hwnd, WM_USER);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 101);
    EXPECT_EQ(a_owner.calls.size(), 1u);
    EXPECT_EQ(b_owner.calls.size(), 1u);
    // The first one goes while the second still sits in front of it: the second keeps
    // working and the window keeps its messages.
    a.sc_Terminate();
    // a wants to go but finds b's procedure in front, so its own stays in the chain and passes
    // messages on; the calls to b_owner rise to 3 while a_owner keeps 1.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 2, 0), 102);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 3, 0), 103);
    EXPECT_EQ(a_owner.calls.size(), 1u);
    EXPECT_EQ(b_owner.calls.size(), 3u);
    b.sc_Terminate();
    // During this message a still finds b in front; b then takes itself out, which leaves a's
    // procedure first. The next message lets a go as well, and the one after that meets the
    // window's own procedure alone.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 4, 0), 104);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 5, 0), 105);
    g_seen.clear();
    SendMessage(hwnd, WM_USER, 6, 0);
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_USER});
    EXPECT_NE(current(), nullptr);
    (void)original;
}

TEST_F(SelfSub, AnObjectThatEndsWithoutTerminateLeavesAWorkingWindow) {
    auto owner = std::make_unique<Owner>();
    {
        cSelfSub sub;
        ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, owner.get()));
        sub.sc_AddMsg(hwnd, WM_USER);
    }
    // Both the object and its owner are gone while the procedure is still in the window; the
    // shared alive flag stops it from calling the dead owner, and 100 + 9 comes from the window.
    owner.reset();
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 9, 0), 109);
}

TEST_F(SelfSub, DestroyingTheWindowGivesTheProcedureBack) {
    Owner owner;
    cSelfSub sub;
    std::vector<UINT> last;
    owner.react = [&](bool, bool&, LRESULT&, HWND, UINT m, WPARAM, LPARAM, LONG_PTR&) { last.push_back(m); };
    ASSERT_TRUE(sub.sc_Subclass(hwnd, 0, 1, &owner));
    sub.sc_AddMsg(hwnd, WM_DESTROY);
    // Selected, yet not reported: the block is freed as WM_NCDESTROY returns from the previous
    // procedure, before the after call would be made.
    sub.sc_AddMsg(hwnd, WM_NCDESTROY);
    DestroyWindow(hwnd);
    EXPECT_EQ(last, std::vector<UINT>{WM_DESTROY});  // released during the last message
    sub.sc_Terminate();  // nothing left to do, no crash
}

TEST_F(SelfSub, LateBoundMembers) {
    auto sub = com::make_ref<cSelfSub>();
    int events = 0;
    sub->zWndProc.connect([&](bool, bool&, LRESULT&, HWND, UINT, WPARAM, LPARAM, LONG_PTR&) { ++events; });
    EXPECT_TRUE(com::call(*sub, "sc_Subclass", {vb::Variant(static_cast<int>(hwnd.id))}).to_bool());
    // The name matches without regard to case, and with When left out the message goes into the
    // after table alone, so one message gives one event.
    com::call(*sub, "SC_ADDMSG", {vb::Variant(static_cast<int>(hwnd.id)), vb::Variant(static_cast<int>(WM_USER))});
    SendMessage(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(events, 1);
    com::Args none;
    com::invoke(*sub, 0x60030003, com::InvokeKind::Method, none);  // sc_Terminate
    // The first message completes the release, the second goes straight to the window; neither
    // raises an event because sc_Terminate emptied the tables.
    SendMessage(hwnd, WM_USER, 0, 0);
    SendMessage(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(events, 1);
}

}  // namespace
