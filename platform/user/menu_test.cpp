// Popup menus on the headless display: the menu objects, the modal loop driven by injected
// keys and mouse, the owner's messages, placement at the screen's edges and the looks.
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menu_testing.h"
#include "platform/user/nonclient_metrics.h"
#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

// One message as the owner got it, parameters undecoded, so a test can check their low and high
// words itself.
struct Logged {
    UINT msg;
    WPARAM w;
    LPARAM l;
};
// Shared by owner_proc and the tests. Messages sent during the menu loop land here before track
// returns, posted ones only at the next pump, so a test can tell the two apart by when they
// appear.
std::vector<Logged> owner_log;

// Logs the five menu messages and nothing else. Painting, activation and timer traffic goes to
// DefWindowProc unrecorded, which is what lets a test expect an exact number of entries.
LRESULT owner_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ENTERMENULOOP: case WM_EXITMENULOOP: case WM_INITMENUPOPUP: case WM_MENUSELECT: case WM_COMMAND:
        owner_log.push_back({msg, w, l});
        return 0;
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

// Gives each test a freshly reset window manager and one visible owner covering 100 to 500 across
// and 100 to 400 down. The default tracking point (300, 200) lies inside it.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        owner_log.clear();
        WNDCLASS wc;
        wc.lpfnWndProc = owner_proc;
        wc.lpszClassName = "MenuOwner";
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "MenuOwner", "Dono", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, HWND{}, HMENU{},
                               HINSTANCE{}, nullptr);
        SetActiveWindow(owner);
        // Delivers what creating, showing and activating the owner left queued. The log is cleared
        // after this, not before, so that none of it counts as part of the test.
        t::pump();
        owner_log.clear();
    }
    void TearDown() override { t::reset_window_manager(); }

    // Runs one whole menu session. TrackPopupMenuEx returns only when the menu has closed, so the
    // steps are queued first and the loop carries them out. A script therefore has to end by
    // choosing or dismissing. With TPM_RETURNCMD the result is the chosen identifier or 0, without
    // it just TRUE or FALSE.
    UINT_PTR track(HMENU m, std::vector<std::function<void()>> steps, UINT flags = TPM_RETURNCMD, int x = 300,
                   int y = 200) {
        t::run_steps(std::move(steps));
        BOOL r = TrackPopupMenuEx(m, flags, x, y, owner, nullptr);
        return static_cast<UINT_PTR>(r);
    }

    // Builds a step and presses nothing yet: the stroke happens when the menu loop gets to it.
    static std::function<void()> key(int vk) {
        return [vk] {
            t::key_down(vk);
            t::key_up(vk);
        };
    }
    // Presses all the strokes within a single step, so no other step can look at the menu between
    // them. Where a check belongs between two keys, use separate steps. The list is copied into
    // the lambda because it runs after this function has returned.
    static std::function<void()> keys(std::vector<int> vks) {
        return [vks] {
            for (int vk : vks) {
                t::key_down(vk);
                t::key_up(vk);
            }
        };
    }
    static std::function<void()> move_to(int level, int item) {
        return [level, item] {
            // Looked up when the step runs, not when it is built: the level has no window before
            // the menu is open, and a submenu's item can be asked for only after an earlier step
            // has opened that submenu.
            POINT p = t::menu_item_centre(level, item);
            t::move_mouse(p.x, p.y);
        };
    }
    // Moves the pointer onto the item before pressing, as a hand would, so the item is under the
    // pointer by the time the button goes down.
    static std::function<void()> click_on(int level, int item, display::Button b = display::Button::Left) {
        return [level, item, b] {
            POINT p = t::menu_item_centre(level, item);
            t::move_mouse(p.x, p.y);
            t::click(p.x, p.y, b);
        };
    }

    // Set by SetUp, not by a constructor. A test that destroys it must store a new window here
    // before calling track again, because track passes whatever this holds.
    HWND owner;
};

// MENU_DUMP=folder writes the surfaces a test looks at as PPM pictures, to look at by eye.
void dump(HWND w, const std::string& name) {
    // Without the variable the function does nothing, and a file that cannot be opened is skipped
    // silently, so dumping cannot make a test fail.
    const char* dir = std::getenv("MENU_DUMP");
    if (!dir) return;
    RECT r{};
    GetWindowRect(w, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    std::FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
    if (!f) return;
    // Header of a binary PPM: width, height and the largest channel value, then rows from the top
    // with three bytes a pixel. The file is opened in binary mode because a text stream may
    // rewrite bytes that look like line ends.
    std::fprintf(f, "P6 %d %d 255\n", width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF c = t::surface_pixel(w, x, y);
            // A COLORREF keeps red in its lowest byte and PPM wants red first, so the channels are
            // taken out one by one.
            unsigned char px[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(px, 1, 3, f);
        }
    std::fclose(f);
}

// ---- the menu objects -------------------------------------------------------------------

TEST_F(MenuTest, MenusHoldTheirItemsAndSubmenusGoWithThem) {
    HMENU m = t::sample_menu();
    EXPECT_EQ(GetMenuItemCount(m), 5);
    auto items = wm::menu_items(m);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2].flags, MF_SEPARATOR);
    EXPECT_EQ(items[3].flags, MF_GRAYED | MF_DISABLED);
    // Read before the parent is destroyed, because the parent's item is the only place the test
    // can learn this handle from. It then shows that destruction reaches the submenu.
    HMENU sub{items[4].sub};
    EXPECT_TRUE(IsMenu(sub));
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(m));
    EXPECT_FALSE(IsMenu(sub));
    // The stale handle is tried on each call in turn: all must report failure, by FALSE or -1.
    EXPECT_FALSE(DestroyMenu(m));
    EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
    EXPECT_EQ(GetMenuItemCount(m), -1);
    // A new menu never gets an old handle back.
    HMENU again = CreatePopupMenu();
    EXPECT_NE(again.id, m.id);
    EXPECT_NE(again.id, sub.id);
}

TEST_F(MenuTest, AppendRefusesCyclesSharedSubmenusAndKindsNotBuilt) {
    // The first two appends build a chain, a holding b and b holding c. The refusals below are
    // measured against that chain.
    HMENU a = CreatePopupMenu(), b = CreatePopupMenu(), c = CreatePopupMenu();
    EXPECT_TRUE(AppendMenu(a, MF_POPUP, b.id, "B"));
    EXPECT_TRUE(AppendMenu(b, MF_POPUP, c.id, "C"));
    // The ancestor is two levels up, so looking at the direct parent of c alone would not catch
    // this cycle.
    EXPECT_FALSE(AppendMenu(c, MF_POPUP, a.id, "A"));   // a holds c
    EXPECT_FALSE(AppendMenu(a, MF_POPUP, a.id, "A"));   // itself
    HMENU d = CreatePopupMenu();
    // A menu destroys the submenus it owns, so each may have only one owner. With two, destroying
    // the first would take the submenu away from the second.
    EXPECT_FALSE(AppendMenu(d, MF_POPUP, c.id, "C"));   // c belongs to b already
    EXPECT_FALSE(AppendMenu(d, MF_POPUP, 0x7FFFFF, "?"));  // no such menu
    EXPECT_FALSE(AppendMenu(d, MF_OWNERDRAW, 1, "x"));
    EXPECT_FALSE(AppendMenu(d, MF_BITMAP, 1, "x"));
    // The bytes FF and FE cannot occur in UTF-8, so the caption is refused as a whole.
    EXPECT_FALSE(AppendMenu(d, MF_STRING, 1, "\xff\xfe"));
    // None of the refused calls may leave a half-made item behind.
    EXPECT_EQ(GetMenuItemCount(d), 0);
    // A submenu destroyed on its own leaves a dead item behind, not a dangling one.
    EXPECT_TRUE(DestroyMenu(c));
    EXPECT_EQ(wm::menu_items(b)[0].sub, 0u);
    // Destroying a still reaches b, although b's own item now points at nothing. The menu d was
    // never linked to them and survives.
    EXPECT_TRUE(DestroyMenu(a));
    EXPECT_FALSE(IsMenu(b));
    EXPECT_TRUE(IsMenu(d));
}

TEST_F(MenuTest, TrackingRefusesWhatCannotBeShown) {
    HMENU empty = CreatePopupMenu();
    // No steps are queued for these calls: each has to return at once without entering the loop.
    EXPECT_FALSE(TrackPopupMenu(empty, TPM_RETURNCMD, 10, 10, 0, owner, nullptr));
    HMENU m = t::sample_menu();
    EXPECT_FALSE(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, HWND{}, nullptr));
    EXPECT_FALSE(TrackPopupMenu(HMENU{0x7FFFFFu}, TPM_RETURNCMD, 10, 10, 0, owner, nullptr));
    // The empty menu and the stale handle were both tried with a real owner, so an empty log shows
    // that refusal comes before any message. An empty menu thus gets no WM_INITMENUPOPUP in which
    // the owner could fill it.
    EXPECT_TRUE(owner_log.empty());
    EXPECT_FALSE(EndMenu());
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(MenuTest, KeysMoveWrapSkipSeparatorsAndChoose) {
    // One row is one session: the keys go in as a single step and `expected` is the identifier
    // returned, 0 for a dismissed menu.
    struct Case {
        const char* name;
        std::vector<int> keys;
        UINT_PTR expected;
    };
    // The sample menu holds 11, 12, a separator, a disabled item and a submenu with 21 and 22. In
    // the third row three Downs reach items 0, 1 and 3, Enter on the disabled item leaves the menu
    // open, Up goes back over the separator to item 1, and Enter returns 12. In the last row Enter
    // has no highlight to act on, so Esc is needed to end the loop.
    const Case cases[] = {
        {"down enter", {VK_DOWN, VK_RETURN}, 11},
        {"down down enter", {VK_DOWN, VK_DOWN, VK_RETURN}, 12},
        {"separator skipped, disabled not chosen", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_RETURN}, 12},
        {"up wraps to the last", {VK_UP, VK_RIGHT, VK_RETURN}, 21},
        {"down wraps past the last", {VK_END, VK_DOWN, VK_RETURN}, 11},
        {"home and end", {VK_END, VK_HOME, VK_DOWN, VK_RETURN}, 12},
        {"enter opens a submenu on its first item", {VK_END, VK_RETURN, VK_DOWN, VK_RETURN}, 22},
        {"esc closes one level", {VK_END, VK_RIGHT, VK_ESCAPE, VK_HOME, VK_RETURN}, 11},
        {"left closes one level", {VK_END, VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_RETURN}, 12},
        {"esc at the root", {VK_DOWN, VK_ESCAPE}, 0},
        {"alt", {VK_DOWN, VK_MENU}, 0},
        {"enter on nothing", {VK_RETURN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HMENU m = t::sample_menu();
        EXPECT_EQ(track(m, {keys(c.keys)}), c.expected);
        // However the session ended, by choice or dismissal, no level's window may be left.
        EXPECT_TRUE(t::menu_levels().empty());
        DestroyMenu(m);
    }
}

// The display reports the pointer again where it stays when a window appears or goes under
// it (the menu's own among them); the item the keys chose keeps its highlight then, and only a
// move off the menu takes it away.
TEST_F(MenuTest, APointerReportedWhereItStaysLeavesTheKeysChoice) {
    struct Case {
        const char* name;
        int dx;
        UINT_PTR expected;
    };
    // Down highlights item 0 first. If the repeated report leaves that alone, the second Down
    // reaches item 1 and Enter gives 12. If the five-pixel move clears it, the second Down starts
    // over at item 0 and gives 11.
    const Case cases[] = {
        {"reported where it was", 0, 12},
        {"moved off the menu", 5, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HMENU m = t::sample_menu();
        // Reads the pointer's position when the step runs and reports it again, shifted by dx.
        auto again = [dx = c.dx] {
            POINT p{};
            GetCursorPos(&p);
            t::move_mouse(p.x + dx, p.y);
        };
        EXPECT_EQ(track(m, {keys({VK_DOWN}), again, keys({VK_DOWN, VK_RETURN})}), c.expected);
        DestroyMenu(m);
    }
}

TEST_F(MenuTest, MnemonicsChooseOrCycleAmongTheirItems) {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "&Copiar");
    AppendMenu(m, MF_STRING, 2, "&Colar");
    AppendMenu(m, MF_STRING, 3, "Salvar && &Sair");
    // Has no mnemonic at all. Its first letter does not stand in for one either: typing "a" below
    // chooses item 5 at once instead of moving between items 4 and 5.
    AppendMenu(m, MF_STRING, 4, "A&&B");
    AppendMenu(m, MF_STRING, 5, "&Ação");
    AppendMenu(m, MF_GRAYED, 6, "&Desativado");
    // One match chooses it, whatever the case of the letter.
    EXPECT_EQ(track(m, {[] { t::type_text("S"); }}), 3u);
    // A letter with a single match needs no Enter. The lower case "a" finds the capital in the
    // caption.
    EXPECT_EQ(track(m, {[] { t::type_text("a"); }}), 5u);
    // "&&" is a plain "&": "b" names nothing.
    EXPECT_EQ(track(m, {[] { t::type_text("b"); }, key(VK_ESCAPE)}), 0u);
    // A letter that several items share moves among them; Enter then takes the one shown.
    EXPECT_EQ(track(m, {[] { t::type_text("c"); }, [] { EXPECT_EQ(t::menu_hot_item(0), 0); },
                        [] { t::type_text("c"); }, [] { EXPECT_EQ(t::menu_hot_item(0), 1); },
                        [] { t::type_text("c"); }, [] { EXPECT_EQ(t::menu_hot_item(0), 0); }, key(VK_RETURN)}),
              1u);
    // A disabled item's letter only shows it.
    EXPECT_EQ(track(m, {[] { t::type_text("d"); }, [] { EXPECT_EQ(t::menu_hot_item(0), 5); }, key(VK_RETURN),
                        key(VK_ESCAPE)}),
              0u);
    HMENU s = t::sample_menu();
    // A submenu's letter opens it on its first item; then its own letters work.
    EXPECT_EQ(track(s, {[] { t::type_text("e"); }, [] { t::type_text("a"); }}), 22u);
}

// ---- mouse --------------------------------------------------------------------------------

TEST_F(MenuTest, ClicksChooseEnabledItemsOnly) {
    // One menu serves all the sessions below, since tracking a menu neither destroys it nor
    // changes its items.
    HMENU m = t::sample_menu();
    EXPECT_EQ(track(m, {click_on(0, 1)}), 12u);
    // Disabled and separator items take the click and the menu stays.
    EXPECT_EQ(track(m, {click_on(0, 3), click_on(0, 2), [] { EXPECT_EQ(t::menu_levels().size(), 1u); },
                        click_on(0, 0)}),
              11u);
    // A disabled item still highlights under the pointer.
    EXPECT_EQ(track(m, {move_to(0, 3), [] { EXPECT_EQ(t::menu_hot_item(0), 3); }, key(VK_ESCAPE)}), 0u);
    // The right button chooses only with TPM_RIGHTBUTTON.
    EXPECT_EQ(track(m, {click_on(0, 0, display::Button::Right), key(VK_ESCAPE)}), 0u);
    EXPECT_EQ(track(m, {click_on(0, 0, display::Button::Right)}, TPM_RETURNCMD | TPM_RIGHTBUTTON), 11u);
}

TEST_F(MenuTest, AClickOutsideDismissesAndGoesNoFurther) {
    int clicks = 0;
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // The counter is reached through the window's user data. Only the button messages follow
        // that pointer, because creation messages arrive before SetWindowLong has stored it.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) ++*reinterpret_cast<int*>(GetWindowLong(h, GWL_USERDATA));
        return DefWindowProc(h, msg, w, l);
    };
    wc.lpszClassName = "Counter";
    RegisterClass(&wc);
    HWND child = CreateWindowEx(0, "Counter", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, owner, HMENU{1u},
                                HINSTANCE{}, nullptr);
    SetWindowLong(child, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&clicks));
    HMENU m = t::sample_menu();
    // The child starts at (110, 110) on the screen and is 50 pixels wide and high, so (130, 130)
    // is inside it and outside the menu, which opens at (300, 200).
    EXPECT_EQ(track(m, {[] { t::click(130, 130); }}), 0u);
    t::pump();
    EXPECT_EQ(clicks, 0);
    // The loop holds the mouse capture while it runs. Were it kept after the return, later clicks
    // would not go to the window under the pointer.
    EXPECT_EQ(GetCapture(), HWND{});
    // After the menu the same click reaches the window.
    t::click(130, 130);
    t::pump();
    // One click counts twice, once for the press and once for the release.
    EXPECT_EQ(clicks, 2);
}

TEST_F(MenuTest, SubmenusOpenAfterTheDelayAndCloseWhenThePointerMovesOn) {
    // The first session opens the submenu by hovering, closes it by moving to item 0, opens it
    // again, and then moves into it. The parent's item 4 must stay highlighted while the pointer
    // is in the submenu, and the click on its second item returns 22.
    HMENU m = t::sample_menu();
    DWORD opened_after = 0;
    EXPECT_EQ(track(m, {[&] {
                            POINT p = t::menu_item_centre(0, 4);
                            t::move_mouse(p.x, p.y);
                            opened_after = message_clock();
                        },
                        [&] {
                            // The loop waited for the delay on the display's clock.
                            EXPECT_EQ(t::menu_levels().size(), 2u);
                            EXPECT_EQ(t::menu_hot_item(1), -1);  // opened by the pointer: nothing shown yet
                        },
                        move_to(0, 0),
                        [] { EXPECT_EQ(t::menu_levels().size(), 1u); },
                        move_to(0, 4), move_to(1, 1), [] { EXPECT_EQ(t::menu_hot_item(0), 4); },
                        click_on(1, 1)}),
              22u);
    // Before the delay nothing opens: a pointer that passes over the item leaves no submenu.
    EXPECT_EQ(track(m, {[] {
                            // Both centres are worked out first and both moves made in one step,
                            // so the pointer has left the submenu item before the delay can run
                            // out.
                            POINT a = t::menu_item_centre(0, 4), b = t::menu_item_centre(0, 1);
                            t::move_mouse(a.x, a.y);
                            t::move_mouse(b.x, b.y);
                        },
                        [] { EXPECT_EQ(t::menu_levels().size(), 1u); }, key(VK_ESCAPE)}),
              0u);
    // A click on the submenu item opens it at once.
    EXPECT_EQ(track(m, {[] {
                            // Move and click share one step, leaving no time for the hover delay:
                            // the submenu that the next step clicks in was opened by the click.
                            POINT a = t::menu_item_centre(0, 4);
                            t::move_mouse(a.x, a.y);
                            t::click(a.x, a.y);
                        },
                        click_on(1, 0)}),
              21u);
}

TEST_F(MenuTest, TheOwnerHearsTheLoopInOrderAndACommandIsPostedWithoutReturnCmd) {
    HMENU m = t::sample_menu();
    HMENU sub{wm::menu_items(m)[4].sub};
    // The flags are 0, so the call returns TRUE and not the identifier, and the choice has to
    // arrive as a message. The pointer step comes first so that the log holds one highlight made
    // by the mouse before those made by keys.
    BOOL r = static_cast<BOOL>(track(m, {move_to(0, 0), keys({VK_END, VK_RIGHT, VK_RETURN})}, 0));
    EXPECT_EQ(r, TRUE);
    // A copy, because the log itself is cleared below to watch for the posted command.
    std::vector<Logged> inside = owner_log;
    // Guards the indexing that follows. The exact count is asserted only at the end, so that an
    // extra or missing message shows up first as the entry that is out of place.
    ASSERT_GE(inside.size(), 7u);
    EXPECT_EQ(inside[0].msg, WM_ENTERMENULOOP);
    // TRUE in the first parameter tells the owner that this is a popup menu and not its menu bar.
    EXPECT_EQ(inside[0].w, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(inside[1].msg, WM_INITMENUPOPUP);
    EXPECT_EQ(inside[1].w, static_cast<WPARAM>(m.id));
    // The pointer on "Abrir": its identifier, highlighted by the mouse.
    EXPECT_EQ(inside[2].msg, WM_MENUSELECT);
    // For a plain item the low word is the command identifier and the high word the flags, here
    // 0x0080 | 0x8000 = 0x8080.
    EXPECT_EQ(LOWORD(inside[2].w), 11);
    EXPECT_EQ(HIWORD(inside[2].w), MF_HILITE | MF_MOUSESELECT);
    EXPECT_EQ(inside[2].l, static_cast<LPARAM>(m.id));
    // End: the submenu item by its position, with MF_POPUP, from the keyboard.
    EXPECT_EQ(inside[3].msg, WM_MENUSELECT);
    EXPECT_EQ(LOWORD(inside[3].w), 4);
    EXPECT_EQ(HIWORD(inside[3].w), MF_HILITE | MF_POPUP);
    EXPECT_EQ(inside[4].msg, WM_INITMENUPOPUP);
    EXPECT_EQ(inside[4].w, static_cast<WPARAM>(sub.id));
    // The low word of the second parameter is the position of the submenu's item in its parent.
    EXPECT_EQ(LOWORD(static_cast<WPARAM>(inside[4].l)), 4);
    EXPECT_EQ(inside[5].msg, WM_MENUSELECT);
    EXPECT_EQ(LOWORD(inside[5].w), 21);
    EXPECT_EQ(inside[5].l, static_cast<LPARAM>(sub.id));
    EXPECT_EQ(inside[6].msg, WM_MENUSELECT);
    // Flags of 0xFFFF together with a null menu are the form of WM_MENUSELECT that says the menu
    // has closed.
    EXPECT_EQ(inside[6].w, MAKEWPARAM(0, 0xFFFF));
    EXPECT_EQ(inside[6].l, 0);
    ASSERT_EQ(inside.size(), 8u);
    // The log ends here although an item was chosen: no WM_COMMAND has been delivered by the time
    // the call returns.
    EXPECT_EQ(inside[7].msg, WM_EXITMENULOOP);
    // The choice arrives afterwards, posted.
    owner_log.clear();
    t::pump();
    ASSERT_EQ(owner_log.size(), 1u);
    EXPECT_EQ(owner_log[0].msg, WM_COMMAND);
    // The zero high word marks a command that came from a menu.
    EXPECT_EQ(owner_log[0].w, MAKEWPARAM(21, 0));
    // A dismissed menu posts nothing; TPM_NONOTIFY keeps WM_MENUSELECT and WM_COMMAND back.
    owner_log.clear();
    // With neither TPM_RETURNCMD nor notification, TRUE is all the caller gets: the identifier is
    // reported nowhere.
    EXPECT_EQ(static_cast<BOOL>(track(m, {keys({VK_DOWN, VK_RETURN})}, TPM_NONOTIFY)), TRUE);
    t::pump();
    for (const Logged& l : owner_log) {
        EXPECT_NE(l.msg, WM_COMMAND);
        // The closing WM_MENUSELECT may still come under TPM_NONOTIFY. One that reports a
        // highlighted item may not.
        if (l.msg == WM_MENUSELECT) {
            EXPECT_EQ(l.w, MAKEWPARAM(0, 0xFFFF));
        }
    }
}

TEST_F(MenuTest, TheOwnerMayFillTheMenuWhenItIsAboutToShow) {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "Um");
    // Wraps the owner's procedure for this test only, since SetUp makes a new owner each time. It
    // passes everything on to owner_proc, so logging goes on.
    SetWindowLong(owner, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(MakeWindowProc([](HWND h, UINT msg, WPARAM w, LPARAM l) {
        // The first parameter is the handle of the menu about to open. An item is added each time
        // the menu opens, so this test tracks it just once.
        if (msg == WM_INITMENUPOPUP) AppendMenu(HMENU{static_cast<std::uint32_t>(w)}, MF_STRING, 2, "Dois, bem mais comprido");
        return owner_proc(h, msg, w, l);
    })));
    EXPECT_EQ(track(m, {[] {
                            // The added item has its own row under the first, and both rows share
                            // one right edge although the new caption is much longer. That holds
                            // only if the menu was measured after the owner had answered.
                            RECT r0 = t::menu_item_rect(0, 0), r1 = t::menu_item_rect(0, 1);
                            EXPECT_EQ(r1.top, r0.bottom);
                            EXPECT_EQ(r1.right, r0.right);
                        },
                        click_on(0, 1)}),
              2u);
}

// ---- the loop and the rest of the program -------------------------------------------------

TEST_F(MenuTest, TimersPaintingAndTheActiveWindowGoOnWhileTheMenuIsOpen) {
    int ticks = 0;
    SetTimer(owner, 7, 100, [&ticks](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    HMENU m = t::sample_menu();
    EXPECT_EQ(track(m, {[&] {
                            // The timer fires every 100 ms, so three ticks before this step mean
                            // that the menu loop itself delivered them.
                            EXPECT_GE(ticks, 3);
                            EXPECT_EQ(GetActiveWindow(), owner);
                            HWND level = t::menu_levels().at(0);
                            auto ex = static_cast<DWORD>(GetWindowLong(level, GWL_EXSTYLE));
                            EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
                            const auto* w = t::headless_display().window(level.id);
                            // A failed ASSERT leaves only this lambda. The next step still presses
                            // Esc, so the loop ends either way.
                            ASSERT_NE(w, nullptr);
                            EXPECT_EQ(w->setup.kind, display::WindowKind::Popup);
                            EXPECT_TRUE(w->visible);
                            EXPECT_EQ(t::headless_display().stacking().back(), level.id);
                        },
                        key(VK_ESCAPE)}),
              0u);
    // The callback refers to the local `ticks`, so the timer has to go before the test body
    // returns.
    KillTimer(owner, 7);
}

TEST_F(MenuTest, EndMenuFocusLossAndAnOwnerThatGoesEndTheLoopWithNothing) {
    HMENU m = t::sample_menu();
    EXPECT_EQ(track(m, {keys({VK_DOWN}), [] {
                            // A second call from inside the loop fails at once and leaves the
                            // running menu alone, so the EndMenu that follows still has one to
                            // close.
                            EXPECT_FALSE(TrackPopupMenu(HMENU{1u}, TPM_RETURNCMD, 0, 0, 0, GetActiveWindow(), nullptr));
                            EXPECT_TRUE(EndMenu());
                        }}),
              0u);
    EXPECT_EQ(track(m, {keys({VK_DOWN}), [] {
                            display::Event e;
                            e.kind = display::EventKind::FocusLost;
                            // Posted as an event of the display, so it takes the same way in as a
                            // real loss of focus.
                            t::headless_display().post_event(e);
                        }}),
              0u);
    // Keeps the old handle for the checks below, as `owner` is given a new window later.
    HWND gone = owner;
    EXPECT_EQ(track(m, {keys({VK_DOWN}), [gone] { DestroyWindow(gone); }}), 0u);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(t::menu_levels().empty());
    EXPECT_EQ(GetCapture(), HWND{});
    // A menu destroyed while it shows ends the loop as well.
    owner = CreateWindowEx(0, "MenuOwner", "Outro", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, HWND{}, HMENU{},
                           HINSTANCE{}, nullptr);
    // Needs the new owner created above. With the destroyed one the call would be refused and
    // return 0 as well, and the check would pass without the menu ever having opened.
    EXPECT_EQ(track(m, {[m] { DestroyMenu(m); }}), 0u);
}

// ---- placement ----------------------------------------------------------------------------

TEST_F(MenuTest, MenusStayInsideTheWorkAreaAndFollowTheAlignment) {
    HMENU m = t::sample_menu();
    RECT wa{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
    // Must run as part of a step: the root's window exists only while the menu is tracked.
    auto root_rect = [] {
        RECT r{};
        GetWindowRect(t::menu_levels().at(0), &r);
        return r;
    };
    RECT r{};
    track(m, {[&] { r = root_rect(); }, key(VK_ESCAPE)}, TPM_RETURNCMD, 300, 200);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    // The same menu is used throughout, so this size also serves the later placements.
    int w = r.right - r.left, h = r.bottom - r.top;
    track(m, {[&] { r = root_rect(); }, key(VK_ESCAPE)}, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 300, 200);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    track(m, {[&] { r = root_rect(); }, key(VK_ESCAPE)}, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN, 300, 200);
    // Halves round down: a menu 101 pixels wide would start at 300 - 50 = 250.
    EXPECT_EQ(r.left, 300 - w / 2);
    EXPECT_EQ(r.top, 200 - h / 2);
    // In the bottom right corner it opens up and to the left of the point.
    track(m, {[&] { r = root_rect(); }, key(VK_ESCAPE)}, TPM_RETURNCMD, wa.right - 5, wa.bottom - 5);
    // The menu flips to the other side of the point and is not merely shifted: a shift would put
    // its right edge at wa.right, five pixels further.
    EXPECT_EQ(r.right, wa.right - 5);
    EXPECT_EQ(r.bottom, wa.bottom - 5);
    // Past the far edges it is pushed back in.
    track(m, {[&] { r = root_rect(); }, key(VK_ESCAPE)}, TPM_RETURNCMD | TPM_RIGHTALIGN, 3, -40);
    // Right alignment at x = 3 would start the menu at 3 - w, left of the screen, and y = -40 is
    // above it. Both are clamped to the work area.
    EXPECT_EQ(r.left, wa.left);
    EXPECT_EQ(r.top, wa.top);
    // The submenu goes to the right of its item, the left at the right edge, up at the bottom.
    RECT parent{}, sub{}, item{};
    // Takes all three rectangles in the same step, while the submenu is open, so that they can be
    // compared.
    auto both = [&] {
        parent = root_rect();
        GetWindowRect(t::menu_levels().at(1), &sub);
        item = t::menu_item_rect(0, 4);
    };
    // Two Esc steps are needed: the first closes only the submenu, the second the root.
    track(m, {keys({VK_END, VK_RIGHT}), both, key(VK_ESCAPE), key(VK_ESCAPE)}, TPM_RETURNCMD, 300, 200);
    // The submenu overlaps its parent by the 3-pixel frame. If the parent ends at 450 and the item
    // starts at 260, the submenu starts at (447, 257), and its own frame brings its first row to
    // 260, level with the item.
    EXPECT_EQ(sub.left, parent.right - 3);
    EXPECT_EQ(sub.top, item.top - 3);
    // The root touches the right edge here, so there is no room beside it and the submenu goes
    // left, again overlapping by 3. It would also run past the bottom, so it is pushed up until it
    // ends there.
    track(m, {keys({VK_END, VK_RIGHT}), both, key(VK_ESCAPE), key(VK_ESCAPE)}, TPM_RETURNCMD | TPM_RIGHTALIGN,
          wa.right, wa.bottom - 5);
    EXPECT_EQ(sub.right, parent.left + 3);
    EXPECT_EQ(sub.bottom, wa.bottom);
    // A rectangle to keep clear pushes the menu beside it.
    TPMPARAMS p;
    // The rectangle surrounds the tracking point (300, 200). By default the menu moves sideways to
    // its right edge, 350; with TPM_VERTICAL it moves down to its bottom edge, 250.
    p.rcExclude = RECT{250, 150, 350, 250};
    // Done by hand because track passes no parameters and so cannot name a rectangle.
    t::run_steps({[&] { r = root_rect(); }, key(VK_ESCAPE)});
    TrackPopupMenuEx(m, TPM_RETURNCMD, 300, 200, owner, &p);
    EXPECT_EQ(r.left, 350);
    t::run_steps({[&] { r = root_rect(); }, key(VK_ESCAPE)});
    TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_VERTICAL, 300, 200, owner, &p);
    EXPECT_EQ(r.top, 250);
}

// ---- looks --------------------------------------------------------------------------------

TEST_F(MenuTest, TheMenuFontIsTheDesktopsNineSegoe) {
    NONCLIENTMETRICS ncm;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    EXPECT_STREQ(ncm.lfMenuFont.lfFaceName, "Segoe UI");
    // A negative height gives the size of the characters without internal leading, in pixels. Nine
    // points at 96 dots an inch are 9 * 96 / 72 = 12.
    EXPECT_EQ(ncm.lfMenuFont.lfHeight, -12);
    EXPECT_EQ(ncm.lfMessageFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(ncm.iMenuHeight, GetSystemMetrics(SM_CYMENU));
    NONCLIENTMETRICS wrong;
    // A size that does not match the structure must be refused, not filled in.
    wrong.cbSize = 12;
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 12, &wrong, 0));
}

TEST_F(MenuTest, EachKindOfItemHasItsLook) {
    HMENU m = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 9, "x");
    AppendMenu(m, MF_STRING, 1, "Normal");
    AppendMenu(m, MF_STRING | MF_CHECKED, 2, "Marcado");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_GRAYED, 3, "Cinza");
    AppendMenu(m, MF_POPUP, sub.id, "Mais");
    const COLORREF face = GetSysColor(COLOR_MENU), hilite = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT), hitext = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // Counts exact matches, which suits flat areas and glyphs drawn without smoothing.
    auto count = [](HWND w, RECT r, COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += t::surface_pixel(w, x, y) == c;
        return n;
    };
    // Anti-aliased text: pixels within a few steps of the colour.
    auto near = [](HWND w, RECT r, COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                COLORREF p = t::surface_pixel(w, x, y);
                // Adds up the differences of the three channels. Against black, (10, 10, 10) gives
                // 30 and counts, while (20, 20, 20) gives 60 and does not.
                n += std::abs(int(GetRValue(p)) - int(GetRValue(c))) + std::abs(int(GetGValue(p)) - int(GetGValue(c))) +
                         std::abs(int(GetBValue(p)) - int(GetBValue(c))) < 48;
            }
        return n;
    };
    // Item rectangles are in screen coordinates and surface_pixel wants the window's own. With the
    // window at (300, 200), an item at (303, 203) becomes (3, 3).
    auto local = [](HWND w, RECT r) {
        RECT wr{};
        GetWindowRect(w, &wr);
        OffsetRect(&r, -wr.left, -wr.top);
        return r;
    };
    // Two Downs put the highlight on the checked item, leaving the plain, greyed and submenu items
    // in their normal look. A third Down later skips the separator and reaches the greyed one.
    track(m, {keys({VK_DOWN, VK_DOWN}), [&] {
                  HWND w = t::menu_levels().at(0);
                  dump(w, "menu_looks");
                  RECT wr{};
                  GetWindowRect(w, &wr);
                  int width = wr.right - wr.left, height = wr.bottom - wr.top;
                  // The raised edge: light outside top-left, dark outside bottom-right.
                  EXPECT_EQ(t::surface_pixel(w, 0, 5), GetSysColor(COLOR_3DLIGHT));
                  EXPECT_EQ(t::surface_pixel(w, width - 1, 5), GetSysColor(COLOR_3DDKSHADOW));
                  EXPECT_EQ(t::surface_pixel(w, 1, 5), GetSysColor(COLOR_3DHIGHLIGHT));
                  EXPECT_EQ(t::surface_pixel(w, width - 2, 5), GetSysColor(COLOR_3DSHADOW));
                  // The third column is already menu face: two edge lines and one blank column
                  // make up the 3 pixels before the items.
                  EXPECT_EQ(t::surface_pixel(w, 2, 5), face);
                  EXPECT_EQ(t::surface_pixel(w, 5, height - 1), GetSysColor(COLOR_3DDKSHADOW));
                  // Items: 3 pixels in, each as wide as the menu less the frame.
                  RECT normal = local(w, t::menu_item_rect(0, 0));
                  EXPECT_EQ(normal.left, 3);
                  EXPECT_EQ(normal.top, 3);
                  EXPECT_EQ(normal.right, width - 3);
                  // A plain item: menu face with text in the menu's text colour, from column 20.
                  EXPECT_EQ(t::surface_pixel(w, normal.left + 1, normal.top + 1), face);
                  // Leaves out 20 columns on each side, the check mark's at the left and the
                  // arrow's at the right, so only the caption is measured.
                  RECT text_part{normal.left + 20, normal.top, normal.right - 20, normal.bottom};
                  EXPECT_GT(near(w, text_part, text), 10);
                  RECT check_part{normal.left, normal.top, normal.left + 20, normal.bottom};
                  // An unchecked item's mark column must be face in each of its pixels, 20 times
                  // the row's height.
                  EXPECT_EQ(count(w, check_part, face), 20 * (normal.bottom - normal.top));
                  // The highlighted item with its check mark: both in the highlight text colour.
                  RECT hot = local(w, t::menu_item_rect(0, 1));
                  EXPECT_EQ(t::surface_pixel(w, hot.left, hot.top), hilite);
                  // The right and bottom of a rectangle lie just outside it, so the last pixel is
                  // one less on both.
                  EXPECT_EQ(t::surface_pixel(w, hot.right - 1, hot.bottom - 1), hilite);
                  RECT mark{hot.left, hot.top, hot.left + 20, hot.bottom};
                  EXPECT_EQ(count(w, mark, hitext), 21);  // the seven-by-seven check glyph
                  // The 21 pixels of the mark and the highlight colour together fill the whole
                  // area, so no third colour, such as a smoothed edge, is there.
                  EXPECT_EQ(count(w, mark, hilite) + 21, 20 * (hot.bottom - hot.top));
                  // The separator: nine rows, the etched line on its fifth and sixth.
                  RECT sep = local(w, t::menu_item_rect(0, 2));
                  EXPECT_EQ(sep.bottom - sep.top, 9);
                  EXPECT_EQ(t::surface_pixel(w, sep.left + 10, sep.top + 4), GetSysColor(COLOR_3DSHADOW));
                  EXPECT_EQ(t::surface_pixel(w, sep.left + 10, sep.top + 5), GetSysColor(COLOR_3DHIGHLIGHT));
                  EXPECT_EQ(t::surface_pixel(w, sep.left + 10, sep.top + 3), face);
                  // Greyed: embossed, shadow and highlight, no plain text colour.
                  RECT grey = local(w, t::menu_item_rect(0, 3));
                  EXPECT_EQ(near(w, grey, text), 0);
                  EXPECT_GT(near(w, grey, GetSysColor(COLOR_3DSHADOW)), 10);
                  EXPECT_GT(near(w, grey, GetSysColor(COLOR_3DHIGHLIGHT)), 10);
                  // The submenu item: its arrow at the right, seven rows of the text colour.
                  RECT more = local(w, t::menu_item_rect(0, 4));
                  RECT arrow{more.right - 20, more.top, more.right, more.bottom};
                  // The arrow's rows are 1, 2, 3, 4, 3, 2 and 1 pixels long, 16 in all.
                  EXPECT_EQ(count(w, arrow, text), 16);  // the four-by-seven arrow glyph
              },
              keys({VK_DOWN}), [&] {
                  HWND w = t::menu_levels().at(0);
                  // The greyed item highlighted: grey text on the highlight.
                  RECT grey = local(w, t::menu_item_rect(0, 3));
                  EXPECT_EQ(t::surface_pixel(w, grey.left, grey.top), hilite);
                  EXPECT_GT(near(w, grey, GetSysColor(COLOR_GRAYTEXT)), 10);
              },
              key(VK_ESCAPE)});
}

TEST_F(MenuTest, CaptionsAreUtf8) {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "Lançamento simples");
    // The mnemonic is a character of two bytes, C3 8D, and the lower case letter typed below is C3
    // AD. Matching them takes whole characters and case rules beyond ASCII.
    AppendMenu(m, MF_STRING, 2, "&Ínicio");
    AppendMenu(m, MF_STRING, 3, "Relatórios");
    int wide = 0;
    EXPECT_EQ(track(m, {[&] {
                            RECT r = t::menu_item_rect(0, 0);
                            wide = r.right - r.left;
                        },
                        [] { t::type_text("í"); }}),
              2u);
    EXPECT_GT(wide, 100);
}

}  // namespace
