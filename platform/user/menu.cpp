// Popup menus: the menu objects, the level windows and the menu loop.
#include "platform/user/menu.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/user/menu_internal.h"
#include "platform/user/nonclient_metrics.h"
#include "platform/user/user_internal.h"

namespace win {

namespace {

// ---- the menu objects ---------------------------------------------------------------------

struct MenuData {
    // In display order; an item's index is the position by which messages and rectangles name it.
    std::vector<wm::MenuItem> items;
    // It is 0 while no menu holds this one. AppendMenu takes just such menus as submenus, so a
    // menu has at most one owner and the tree has no shared branches.
    std::uint32_t owner = 0;  // the menu this one is a submenu of
};

// Handle numbers start at 1 because 0 stands for no menu and no owner. They count up, so a
// destroyed menu's handle does not soon name another menu.
struct MenuTable {
    std::unordered_map<std::uint32_t, MenuData> menus;
    std::uint32_t next = 1;
};

MenuTable& table() {
    static MenuTable t;
    return t;
}

// The pointer holds until that menu is erased; creating other menus does not move the entries of
// an unordered_map.
MenuData* find_menu(HMENU h) {
    if (!h) return nullptr;
    auto it = table().menus.find(h.id);
    return it == table().menus.end() ? nullptr : &it->second;
}

void destroy_tree(std::uint32_t id) {
    auto it = table().menus.find(id);
    if (it == table().menus.end()) return;
    // The submenu numbers are copied out first, because erasing the entry destroys the items being
    // walked.
    std::vector<std::uint32_t> subs;
    for (const auto& item : it->second.items)
        if ((item.flags & MF_POPUP) && item.sub) subs.push_back(item.sub);
    table().menus.erase(it);
    for (std::uint32_t s : subs) {
        // Only the submenus this menu owns (one appended elsewhere first is not its).
        auto sit = table().menus.find(s);
        if (sit != table().menus.end() && sit->second.owner == id) destroy_tree(s);
    }
}

// ---- geometry and looks (docs/menus.md) ---------------------------------------------------

constexpr int frame_width = 3;       // the raised edge (2) and one pixel of menu colour
constexpr int check_column = 20;     // the check mark's column in front of the text
constexpr int arrow_column = 20;     // the submenu arrow's column after the text
constexpr int item_padding = 6;      // an item's height over the font's line height
constexpr int separator_height = 9;  // the etched line at its fifth row
constexpr UINT show_delay_ms = 400;  // the pointer resting on a submenu item opens it
// Timer number on the root level's window; run_loop compares against it to tell this timer from
// others.
constexpr UINT_PTR delay_timer = 0x4D45;

// The caller owns the font. A null result is possible and TrackPopupMenuEx allows for it when
// cleaning up.
HFONT create_menu_font() {
    NONCLIENTMETRICS m;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return HFONT{};
    return CreateFontIndirect(&m.lfMenuFont);
}

bool is_separator(const wm::MenuItem& i) { return (i.flags & MF_SEPARATOR) != 0; }
// True for items that end the menu with a command. Submenu items are left out because taking one
// opens it.
bool can_choose(const wm::MenuItem& i) {
    return !is_separator(i) && !(i.flags & (MF_GRAYED | MF_DISABLED | MF_POPUP));
}
// An item whose submenu is empty or has been destroyed stays closed, though it still shows its
// arrow: DestroyMenu sets sub to 0, which find_menu does not find.
bool opens_submenu(const wm::MenuItem& i) {
    return (i.flags & MF_POPUP) && !(i.flags & (MF_GRAYED | MF_DISABLED)) && find_menu(HMENU{i.sub}) &&
           !find_menu(HMENU{i.sub})->items.empty();
}

// The mnemonic of an item's text: the character after the first single "&", lower case.
std::string mnemonic_of(const std::string& text) {
    // The bound leaves out a lone "&" at the very end, which has no character after it.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled "&" is a literal one and both are skipped: "R&&D &x" gives "x".
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        std::size_t n = 1;
        // The first byte of a UTF-8 character tells its length, so the whole character is taken:
        // 0xC3 leads two bytes, 0xE2 three.
        auto lead = static_cast<unsigned char>(text[i + 1]);
        if (lead >= 0xF0) n = 4;
        else if (lead >= 0xE0) n = 3;
        else if (lead >= 0xC0) n = 2;
        return vb::LCase(text.substr(i + 1, n));
    }
    return {};
}

// ---- the tracked menu ---------------------------------------------------------------------

struct Level {
    // One open menu window. Levels run from the root at index 0 to the deepest submenu at the back
    // of Tracker::levels.
    std::uint32_t menu = 0;
    HWND wnd;
    int parent_item = -1;  // the item of the level before that opened this one
    // A copy made when the level opens, so changes the owner makes to the menu meanwhile neither
    // show nor upset the indexes in use.
    std::vector<wm::MenuItem> items;
    std::vector<RECT> rects;  // client coordinates
    // The window's rectangle on the screen; hit subtracts its corner to get from a screen point to
    // the item rectangles.
    RECT screen{};
    // The highlighted item, or -1 for none. It is not a separator, since set_hot turns those into
    // -1.
    int hot = -1;
};

// All state of one menu run. It lives on the stack of TrackPopupMenuEx, and the helpers reach it
// through the global pointer below.
struct Tracker {
    HWND owner;
    UINT flags = 0;
    RECT exclude{};
    bool has_exclude = false;
    HFONT font;
    int line_height = 0;
    // Held by pointer so that a reference to a Level stays good when a deeper one is added and the
    // vector grows.
    std::vector<std::unique_ptr<Level>> levels;
    // Set by finish. Nothing is torn down at that point; run_loop sees it on its next turn and
    // returns.
    bool done = false;
    bool chosen = false;
    UINT_PTR result = 0;
    // The level whose highlighted item decides, when the delay ends, which submenu is open.
    int pending = -1;
    // This and moved tell a release that chooses an item from the release of the click that opened
    // the menu.
    bool button_pressed = false;
    bool moved = false;
    // A press outside dismissed the menu: the loop ends when its release is in as well, so
    // that neither reaches the window under the pointer.
    UINT dismissing_up = 0;
    // The pointer's place when tracking began; being anywhere else sets moved.
    POINT start{};
    // Where the last mouse move put the pointer.
    POINT last{};
};

// Null when no menu is up. Being set also makes a second TrackPopupMenuEx fail, so there is one
// run at a time.
Tracker* tracker = nullptr;

// A pooled window that is hidden belongs to no level and gives null.
Level* level_of(HWND wnd) {
    if (!tracker) return nullptr;
    for (auto& l : tracker->levels)
        if (l->wnd == wnd) return l.get();
    return nullptr;
}

// The owner's handler runs inside this call and may end the menu or destroy it, so callers look at
// the state again afterwards.
void notify(UINT msg, WPARAM w, LPARAM l) {
    if (tracker && IsWindow(tracker->owner)) SendMessage(tracker->owner, msg, w, l);
}

void send_select(const Level& level, bool by_mouse) {
    if (!tracker || (tracker->flags & TPM_NONOTIFY) || level.hot < 0) return;
    const wm::MenuItem& item = level.items[static_cast<std::size_t>(level.hot)];
    // Passes on the state bits the owner may want to see; a separator cannot get here because it
    // is never highlighted.
    UINT f = MF_HILITE | (item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP));
    if (by_mouse) f |= MF_MOUSESELECT;
    // A submenu item is named by its position, a command by its identifier.
    UINT_PTR what = (item.flags & MF_POPUP) ? static_cast<UINT_PTR>(level.hot) : item.id;
    // The low word names the item and the high word holds the flags: a submenu at position 3 sends
    // 3, a command with identifier 40 sends 40.
    notify(WM_MENUSELECT, MAKEWPARAM(static_cast<int>(what & 0xFFFF), static_cast<int>(f)),
           static_cast<LPARAM>(level.menu));
}

// Fills the item rectangles and gives the window size. With a line height of 13, an item, a
// separator and an item take rows 3 to 22, 22 to 31 and 31 to 50, and the height is 53. A widest
// text of 60 makes the width 6 + 20 + 60 + 20 = 106.
void measure(Level& level, int& width, int& height) {
    HDC dc = CreateCompatibleDC(HDC{});
    HGDIOBJ old = SelectObject(dc, tracker->font);
    int text_width = 0;
    int y = frame_width;
    level.rects.clear();
    int item_height = tracker->line_height + item_padding;
    for (const auto& item : level.items) {
        int h = is_separator(item) ? separator_height : item_height;
        if (!is_separator(item)) {
            RECT r{0, 0, 0, 0};
            // DT_CALCRECT grows the rectangle to the text and draws nothing.
            DrawText(dc, item.text, -1, &r, DT_SINGLELINE | DT_CALCRECT);
            text_width = std::max<int>(text_width, r.right - r.left);
        }
        // The right edge waits at 0 until the widest text is known; the last loop fills it in.
        level.rects.push_back(RECT{frame_width, y, 0, y + h});
        y += h;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    width = 2 * frame_width + check_column + text_width + arrow_column;
    height = y + frame_width;
    for (auto& r : level.rects) r.right = width - frame_width;
}

RECT work_area() {
    RECT wa{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
    return wa;
}

// Keeps a w x h rectangle at `left` inside [lo, hi): it flips to `flip` when it would run
// past the far edge and that fits, else it is pushed back inside.
int fit(int left, int w, int lo, int hi, int flip) {
    // With w 100 and hi 1000, a left of 950 flips to 850 if that was passed as flip and fits;
    // otherwise it becomes 900.
    if (left + w > hi) left = (flip >= lo && flip + w <= hi) ? flip : hi - w;
    // The near edge has the last word, so a rectangle wider than the range starts at lo and runs
    // over the far side.
    return std::max(left, lo);
}

// Aligns the menu to the point, then brings it into the work area, then moves it off the excluded
// rectangle. The order matters, as the last step starts from the place really taken.
RECT place_root(int x, int y, int w, int h) {
    const UINT f = tracker->flags;
    int left = x, top = y;
    if (f & TPM_CENTERALIGN) left = x - w / 2;
    else if (f & TPM_RIGHTALIGN) left = x - w;
    if (f & TPM_VCENTERALIGN) top = y - h / 2;
    else if (f & TPM_BOTTOMALIGN) top = y - h;
    RECT wa = work_area();
    // The flip candidate puts the menu on the other side of the point, ending at x instead of
    // starting there.
    left = fit(left, w, wa.left, wa.right, x - w);
    top = fit(top, h, wa.top, wa.bottom, y - h);
    if (tracker->has_exclude) {
        RECT r{left, top, left + w, top + h}, meet{};
        const RECT& ex = tracker->exclude;
        // Moves the menu just when it overlaps. TPM_VERTICAL tries below and then above, otherwise
        // right and then left; if neither side has room, the overlap stays.
        if (IntersectRect(&meet, &r, &ex)) {
            if (f & TPM_VERTICAL) {
                if (ex.bottom + h <= wa.bottom) top = ex.bottom;
                else if (ex.top - h >= wa.top) top = ex.top - h;
            } else {
                if (ex.right + w <= wa.right) left = ex.right;
                else if (ex.left - w >= wa.left) left = ex.left - w;
            }
        }
    }
    return RECT{left, top, left + w, top + h};
}

RECT place_submenu(const Level& parent, int item, int w, int h) {
    const RECT& it = parent.rects[static_cast<std::size_t>(item)];
    RECT wa = work_area();
    // Lets the submenu overlap the parent's border: a parent ending at 206 gets its submenu at
    // 203. Without room on the right it goes to the parent's left with the same overlap.
    int left = parent.screen.right - frame_width;
    if (left + w > wa.right) left = parent.screen.left - w + frame_width;
    // The upper bound is raised to wa.left because std::clamp needs its bounds in order, which a
    // submenu wider than the work area would break.
    left = std::clamp<int>(left, wa.left, std::max<int>(wa.left, wa.right - w));
    // Puts the submenu's first item level with the item that opened it: a parent at 100 and an
    // item at 22 give 119, and the first item starts 3 lower, at 122.
    int top = parent.screen.top + it.top - frame_width;
    if (top + h > wa.bottom) top = wa.bottom - h;
    // Comes after the push upwards, so a menu too tall for the work area keeps its top in view.
    top = std::max<int>(top, wa.top);
    return RECT{left, top, left + w, top + h};
}

LRESULT menu_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void ensure_menu_class() {
    WNDCLASS existing;
    // The class is registered once; later calls find it and leave.
    if (GetClassInfo(HINSTANCE{}, MENU_CLASS, &existing)) return;
    WNDCLASS wc;
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = menu_proc;
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    wc.lpszClassName = MENU_CLASS;
    RegisterClass(&wc);
}

// The window of each depth is kept, hidden, for the next menu: a level then costs no new
// window, surface or display window, only a move and a repaint. It goes with its owner.
std::vector<HWND>& level_pool() {
    static std::vector<HWND> pool;
    return pool;
}

HWND level_window(int depth, const RECT& at) {
    auto& pool = level_pool();
    // New slots hold null handles, which fail the IsWindow test below and lead to a fresh window.
    if (static_cast<int>(pool.size()) <= depth) pool.resize(static_cast<std::size_t>(depth) + 1);
    HWND& wnd = pool[static_cast<std::size_t>(depth)];
    const int w = at.right - at.left, h = at.bottom - at.top;
    if (IsWindow(wnd)) {
        // The kept window may still belong to the owner of an earlier menu, so it is handed to the
        // present one first.
        SetWindowLong(wnd, GWL_HWNDPARENT, static_cast<LONG_PTR>(tracker->owner.id));
        SetWindowPos(wnd, HWND_TOPMOST, at.left, at.top, w, h, SWP_NOACTIVATE);
        // The window still carries the picture of the menu it last showed.
        InvalidateRect(wnd, nullptr, FALSE);
        return wnd;
    }
    ensure_menu_class();
    // Created without WS_VISIBLE: open_level shows it once the level is registered and can be
    // painted.
    wnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, MENU_CLASS, "", WS_POPUP, at.left,
                         at.top, w, h, tracker->owner, HMENU{}, HINSTANCE{}, nullptr);
    return wnd;
}

// Opens the submenu of `menu` as a new level: WM_INITMENUPOPUP first, so the owner may still
// fill it, then measured, placed and shown without taking the activation.
bool open_level(std::uint32_t menu, int parent_item, POINT at) {
    int depth = static_cast<int>(tracker->levels.size());
    notify(WM_INITMENUPOPUP, static_cast<WPARAM>(menu),
           MAKELPARAM(parent_item < 0 ? 0 : parent_item, FALSE));
    // The owner may have called EndMenu while handling the message.
    if (!tracker || tracker->done) return false;
    // Looked up after the message and not before, since the owner may have filled, emptied or
    // destroyed the menu in it.
    MenuData* data = find_menu(HMENU{menu});
    if (!data || data->items.empty()) return false;
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->parent_item = parent_item;
    level->items = data->items;
    int w = 0, h = 0;
    measure(*level, w, h);
    level->screen = depth == 0 ? place_root(at.x, at.y, w, h)
                               : place_submenu(*tracker->levels.back(), parent_item, w, h);
    HWND wnd = level_window(depth, level->screen);
    if (!wnd) return false;
    level->wnd = wnd;
    // The level must be in the list before its window shows, because menu_proc finds what to paint
    // through level_of.
    tracker->levels.push_back(std::move(level));
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A menu shows painted at once, before the loop looks at the next message.
    UpdateWindow(wnd);
    return true;
}

// `keep` is the index of the last level to stay: 0 leaves the root alone, -1 closes them all. The
// windows are hidden and remain in the pool.
void close_levels_after(int keep) {
    if (!tracker) return;
    while (static_cast<int>(tracker->levels.size()) > keep + 1) {
        HWND wnd = tracker->levels.back()->wnd;
        // Taken off the list before hiding, so a message that the hiding brings finds no level for
        // this window.
        tracker->levels.pop_back();
        if (IsWindow(wnd)) ShowWindow(wnd, SW_HIDE);
    }
}

void repaint_item(Level& level, int index) {
    // Takes -1 quietly, so set_hot need not ask whether there was a highlight.
    if (index < 0 || index >= static_cast<int>(level.rects.size())) return;
    InvalidateRect(level.wnd, &level.rects[static_cast<std::size_t>(index)], FALSE);
}

void set_hot(Level& level, int index, bool by_mouse) {
    if (index >= 0 && is_separator(level.items[static_cast<std::size_t>(index)])) index = -1;
    // Without this check each pointer move within one item would repaint it and send WM_MENUSELECT
    // again.
    if (level.hot == index) return;
    repaint_item(level, level.hot);
    // Changed between the two invalidations and before UpdateWindow, so one paint draws the old
    // item plain and the new one highlighted.
    level.hot = index;
    repaint_item(level, level.hot);
    UpdateWindow(level.wnd);
    send_select(level, by_mouse);
}

void arm_delay(int level_index) {
    if (!tracker) return;
    tracker->pending = level_index;
    // Setting the same timer again restarts the 400 ms, so the delay counts from the latest change
    // of item. It sits on the root window, which lasts as long as the loop.
    SetTimer(tracker->levels[0]->wnd, delay_timer, show_delay_ms);
}

// The delay ended: the pending level's highlighted item decides which submenu is open.
void delay_ended() {
    if (!tracker) return;
    // The timer would repeat by itself; one run per arming is wanted.
    KillTimer(tracker->levels[0]->wnd, delay_timer);
    int li = tracker->pending;
    tracker->pending = -1;
    // The pending level may have been closed while the delay ran.
    if (li < 0 || li >= static_cast<int>(tracker->levels.size())) return;
    Level& level = *tracker->levels[static_cast<std::size_t>(li)];
    bool child_open = li + 1 < static_cast<int>(tracker->levels.size());
    // The right submenu is already open; closing and opening it again would flicker and lose its
    // highlight.
    if (child_open && tracker->levels[static_cast<std::size_t>(li) + 1]->parent_item == level.hot) return;
    // Runs even if the new item has no submenu, which is how a submenu closes when the pointer
    // rests on a plain item.
    close_levels_after(li);
    if (level.hot >= 0 && opens_submenu(level.items[static_cast<std::size_t>(level.hot)]))
        open_level(level.items[static_cast<std::size_t>(level.hot)].sub, level.hot, POINT{});
}

void finish(bool chosen, UINT_PTR id) {
    // The first outcome stands: once done is set, later calls change nothing.
    if (!tracker || tracker->done) return;
    tracker->done = true;
    tracker->chosen = chosen;
    tracker->result = chosen ? id : 0;
}

// An item taken by Enter, a click or its mnemonic.
void take(int level_index, int item, bool by_mouse) {
    Level& level = *tracker->levels[static_cast<std::size_t>(level_index)];
    const wm::MenuItem& it = level.items[static_cast<std::size_t>(item)];
    if (opens_submenu(it)) {
        set_hot(level, item, by_mouse);
        // Open already if the next level came from this very item; in that case it is kept as it
        // stands.
        bool open = level_index + 1 < static_cast<int>(tracker->levels.size()) &&
                    tracker->levels[static_cast<std::size_t>(level_index) + 1]->parent_item == item;
        if (!open) {
            close_levels_after(level_index);
            open_level(it.sub, item, POINT{});
        }
        // From the keyboard the submenu opens on its first item.
        if (!by_mouse && tracker && !tracker->done && level_index + 1 < static_cast<int>(tracker->levels.size())) {
            // Reached only if the submenu is really there: the owner may have emptied it or ended
            // the menu while it was being opened.
            Level& child = *tracker->levels[static_cast<std::size_t>(level_index) + 1];
            for (int i = 0; i < static_cast<int>(child.items.size()); ++i)
                if (!is_separator(child.items[static_cast<std::size_t>(i)])) {
                    set_hot(child, i, false);
                    break;
                }
        }
        return;
    }
    // An item that can neither open nor be chosen, such as a greyed one, leaves the menu up.
    if (can_choose(it)) finish(true, it.id);
}

// The level and item under a screen point, deepest level first.
bool hit(POINT pt, int& level_index, int& item) {
    // Goes from the back because a submenu overlaps its parent's border and lies on top of it.
    for (int li = static_cast<int>(tracker->levels.size()) - 1; li >= 0; --li) {
        Level& l = *tracker->levels[static_cast<std::size_t>(li)];
        if (!PtInRect(&l.screen, pt)) continue;
        level_index = li;
        // A point on the frame is still inside the menu, with no item; a press there does not
        // dismiss it.
        item = -1;
        POINT c{pt.x - l.screen.left, pt.y - l.screen.top};
        for (int i = 0; i < static_cast<int>(l.rects.size()); ++i)
            if (PtInRect(&l.rects[static_cast<std::size_t>(i)], c)) item = i;
        return true;
    }
    return false;
}

void on_mouse(const MSG& m) {
    // While dismissing, all mouse input is swallowed until the release of the same button arrives.
    if (tracker->dismissing_up) {
        if (m.message == tracker->dismissing_up) finish(false, 0);
        return;
    }
    int li = -1, item = -1;
    bool over = hit(m.pt, li, item);
    switch (m.message) {
    case WM_MOUSEMOVE: {
        // A move to where the pointer already was (the display reports one when a window
        // appears or goes under a pointer that stays) is no move: the item the keys chose
        // keeps its highlight.
        if (m.pt.x == tracker->last.x && m.pt.y == tracker->last.y) return;
        tracker->last = m.pt;
        // Stays set once the pointer has left its starting point, even if it comes back there.
        if (m.pt.x != tracker->start.x || m.pt.y != tracker->start.y) tracker->moved = true;
        if (!over) {
            // Off the menu a plain highlight goes; one that holds its open submenu stays.
            Level& deepest = *tracker->levels.back();
            // A submenu item keeps its highlight, so the way to its open submenu stays marked.
            if (deepest.hot >= 0 && !(deepest.items[static_cast<std::size_t>(deepest.hot)].flags & MF_POPUP))
                set_hot(deepest, -1, true);
            return;
        }
        Level& level = *tracker->levels[static_cast<std::size_t>(li)];
        if (item < 0) return;
        // The highlight follows at once, but submenus wait for the delay. It is armed if a deeper
        // level is open and may have to close, or if the new item has a submenu to open.
        if (level.hot != item) {
            set_hot(level, item, true);
            bool deeper = li + 1 < static_cast<int>(tracker->levels.size());
            if (deeper || opens_submenu(level.items[static_cast<std::size_t>(item)])) arm_delay(li);
        } else if (tracker->pending == li) {
            // Back on the item whose submenu is open: nothing is to change any more.
            bool deeper = li + 1 < static_cast<int>(tracker->levels.size());
            if (deeper && tracker->levels[static_cast<std::size_t>(li) + 1]->parent_item == item) {
                // Cancels the delay that leaving the item had started, which would have nothing
                // left to do.
                tracker->pending = -1;
                KillTimer(tracker->levels[0]->wnd, delay_timer);
            }
        }
        return;
    }
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        tracker->button_pressed = true;
        if (!over) {
            // The root is hidden but stays in the list, so the capture remains with it and the
            // release still comes to this loop.
            close_levels_after(0);
            ShowWindow(tracker->levels[0]->wnd, SW_HIDE);
            tracker->dismissing_up = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK   ? WM_LBUTTONUP
                                     : m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONDBLCLK ? WM_RBUTTONUP
                                                                                                    : WM_MBUTTONUP;
            return;
        }
        // A press opens a submenu without waiting for the delay. Commands are taken on release, so
        // the pointer can still slide to another item.
        if (item >= 0 && opens_submenu(tracker->levels[static_cast<std::size_t>(li)]->items[static_cast<std::size_t>(item)]))
            take(li, item, true);
        return;
    case WM_LBUTTONUP: case WM_RBUTTONUP: {
        // The right button chooses only if the caller asked for it with TPM_RIGHTBUTTON.
        if (m.message == WM_RBUTTONUP && !(tracker->flags & TPM_RIGHTBUTTON)) return;
        // A release chooses after a press in the menu or a drag into it, not the release of
        // the click that opened it.
        if (!over || item < 0 || !(tracker->button_pressed || tracker->moved)) return;
        const wm::MenuItem& it = tracker->levels[static_cast<std::size_t>(li)]->items[static_cast<std::size_t>(item)];
        if (can_choose(it)) finish(true, it.id);
        return;
    }
    default:
        return;
    }
}

// Finds the next item that is no separator, wrapping round; greyed items count. With 4 items,
// going down from 3 gives (3 + 1 + 4) % 4 = 0. From -1 it starts at the first or last item, which
// is how Home and End use it.
int step_item(const Level& level, int from, int dir) {
    int n = static_cast<int>(level.items.size());
    int i = from;
    // At most n steps, so a menu of nothing but separators gives -1 instead of looping for ever.
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
        if (!is_separator(level.items[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
}

void close_deepest_or_end() {
    if (tracker->levels.size() > 1) {
        // Three open levels make this 1, which keeps levels 0 and 1.
        close_levels_after(static_cast<int>(tracker->levels.size()) - 2);
        // Otherwise a delay still running could open again the submenu that was just closed.
        tracker->pending = -1;
    } else {
        finish(false, 0);
    }
}

void on_key(const MSG& m) {
    int li = static_cast<int>(tracker->levels.size()) - 1;
    // Keys work on the deepest level, wherever the pointer is.
    Level& level = *tracker->levels.back();
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        switch (static_cast<int>(m.wParam)) {
        case VK_DOWN: set_hot(level, step_item(level, level.hot, 1), false); return;
        case VK_UP: set_hot(level, step_item(level, level.hot, -1), false); return;
        case VK_HOME: set_hot(level, step_item(level, -1, 1), false); return;
        case VK_END: set_hot(level, step_item(level, -1, -1), false); return;
        case VK_RIGHT:
            if (level.hot >= 0 && opens_submenu(level.items[static_cast<std::size_t>(level.hot)])) take(li, level.hot, false);
            return;
        case VK_LEFT:
            // Left goes back one level but does not end the menu from the root, unlike Escape.
            if (tracker->levels.size() > 1) close_deepest_or_end();
            return;
        case VK_ESCAPE: close_deepest_or_end(); return;
        case VK_RETURN:
            if (level.hot >= 0) take(li, level.hot, false);
            return;
        case VK_MENU: case VK_LMENU: case VK_RMENU: finish(false, 0); return;
        default: return;
        }
    }
    if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return;
    // Control characters, such as those of Enter and Escape, are no mnemonics.
    if (m.wParam < 0x20) return;
    // Brought to lower-case UTF-8, the form mnemonic_of returns, so that the two compare as plain
    // strings.
    std::string key = vb::LCase(vb::u32_to_utf8(std::u32string(1, static_cast<char32_t>(m.wParam))));
    std::vector<int> matches;
    for (int i = 0; i < static_cast<int>(level.items.size()); ++i) {
        const wm::MenuItem& it = level.items[static_cast<std::size_t>(i)];
        if (!is_separator(it) && mnemonic_of(it.text) == key) matches.push_back(i);
    }
    if (matches.empty()) return;
    if (matches.size() == 1) {
        int i = matches[0];
        const wm::MenuItem& it = level.items[static_cast<std::size_t>(i)];
        // A single match is taken at once; if it is greyed it is just highlighted, and the menu
        // stays open.
        if (can_choose(it) || opens_submenu(it)) take(li, i, false);
        else set_hot(level, i, false);
        return;
    }
    // Several items share the letter: each press highlights the next of them.
    auto next = std::upper_bound(matches.begin(), matches.end(), level.hot);
    // The matches are in ascending order: with items 1 and 4, a highlight at 2 goes on to 4 and
    // one at 4 wraps to 1.
    set_hot(level, next == matches.end() ? matches.front() : *next, false);
}

// ---- drawing ------------------------------------------------------------------------------

// A menu glyph (DrawFrameControl's black-on-white mask) in one colour.
void draw_glyph(HDC dc, const RECT& r, UINT kind, COLORREF color) {
    // Draws the glyph into a bitmap of its own and copies over just its dark pixels, so the item's
    // background stays visible round it.
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(HDC{}, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return;
    HDC mem = CreateCompatibleDC(HDC{});
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT g{0, 0, w, h};
    DrawFrameControl(mem, &g, DFC_MENU, kind);
    // Drawing calls may be batched; they have to be carried out before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    // The mask is black on white, so one channel below 0x80 is enough to know a glyph pixel. Rows
    // of 32-bit pixels need no padding, which makes y * w the start of a row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xFF) < 0x80) SetPixelV(dc, r.left + x, r.top + y, color);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

void draw_item(HDC dc, const Level& level, int index) {
    const wm::MenuItem& item = level.items[static_cast<std::size_t>(index)];
    RECT r = level.rects[static_cast<std::size_t>(index)];
    if (is_separator(item)) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
        // For a separator at row 22 the line lies on rows 26 and 27, with a pixel free at either
        // side.
        RECT line{r.left + 1, r.top + 4, r.right - 1, r.top + 6};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    bool hot = index == level.hot;
    // Only MF_GRAYED changes the look; an item with MF_DISABLED alone is drawn like a normal one.
    bool grey = (item.flags & MF_GRAYED) != 0;
    FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
    RECT text{r.left + check_column, r.top, r.right - arrow_column, r.bottom};
    RECT check{r.left, r.top, r.left + check_column, r.bottom};
    RECT arrow{r.right - arrow_column, r.top, r.right, r.bottom};
    // Text drawn with an opaque background would wipe out the fill and the first pass of the
    // embossing.
    SetBkMode(dc, TRANSPARENT);
    // Draws text, check mark and arrow in one colour, moved by d pixels. The rectangles are copied
    // because OffsetRect changes them and two passes may follow each other.
    auto draw_all = [&](COLORREF c, int d) {
        RECT t = text, k = check, a = arrow;
        OffsetRect(&t, d, d);
        OffsetRect(&k, d, d);
        OffsetRect(&a, d, d);
        SetTextColor(dc, c);
        DrawText(dc, item.text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (item.flags & MF_CHECKED) draw_glyph(dc, k, DFCS_MENUCHECK, c);
        if (item.flags & MF_POPUP) draw_glyph(dc, a, DFCS_MENUARROW, c);
    };
    if (grey && !hot) {
        // Greyed on the menu's face: embossed, the highlight one pixel down and right.
        draw_all(GetSysColor(COLOR_3DHIGHLIGHT), 1);
        // Comes second so that the shadow lies over the highlight where the two meet.
        draw_all(GetSysColor(COLOR_3DSHADOW), 0);
    } else {
        draw_all(GetSysColor(grey ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT), 0);
    }
}

void paint_level(HWND hwnd, const Level& level) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HGDIOBJ old = SelectObject(dc, tracker->font);
    RECT meet{};
    RECT inner = rc;
    InflateRect(&inner, -frame_width, -frame_width);
    // Background and border are drawn only if the update reaches into the frame. A change of
    // highlight invalidates item rectangles alone, which lie inside, so the border is not redrawn
    // each time.
    if (!(ps.rcPaint.left >= inner.left && ps.rcPaint.top >= inner.top && ps.rcPaint.right <= inner.right &&
          ps.rcPaint.bottom <= inner.bottom)) {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_MENU));
        RECT edge = rc;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    }
    // Items outside the update rectangle are skipped; each drawn item fills its own background.
    for (int i = 0; i < static_cast<int>(level.rects.size()); ++i)
        if (IntersectRect(&meet, &level.rects[static_cast<std::size_t>(i)], &ps.rcPaint)) draw_item(dc, level, i);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT menu_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        if (const Level* level = level_of(hwnd)) {
            paint_level(hwnd, *level);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased, because painting covers it and a separate erase would
        // flicker.
        return 1;
    case WM_MOUSEACTIVATE:
        // A click on the menu must not take the activation from the owner's window.
        return MA_NOACTIVATE;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Takes in the wheel and the non-client messages too: they are removed from the queue here, so no
// window under the menu gets them.
bool is_mouse_message(UINT m) {
    return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || m == WM_MOUSEWHEEL ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
// Key releases fall in this range as well; on_key ignores them, but they do not reach the focused
// window.
bool is_key_message(UINT m) { return m >= WM_KEYDOWN && m <= 0x0109; }

// Pulls messages until an outcome is set. The checks at the top run on each turn, because any
// message handled below may have destroyed the owner, a menu or a window.
void run_loop() {
    // Can be kept for the whole loop, since nothing inside it closes level 0.
    HWND root = tracker->levels[0]->wnd;
    for (;;) {
        if (tracker->done) return;
        if (!IsWindow(tracker->owner)) {
            finish(false, 0);
            return;
        }
        for (auto& l : tracker->levels)
            if (!IsMenu(HMENU{l->menu}) || !IsWindow(l->wnd)) {
                finish(false, 0);
                return;
            }
        // Without the capture, presses outside the menu would no longer arrive here and could not
        // dismiss it.
        if (GetCapture() != root) {
            finish(false, 0);
            return;
        }
        MSG m;
        if (UINT up = tracker->dismissing_up) {
            // The release went by unseen (the button is up and no release waits): done.
            int vk = up == WM_LBUTTONUP ? VK_LBUTTON : up == WM_RBUTTONUP ? VK_RBUTTON : VK_MBUTTON;
            if (!(GetKeyState(vk) & 0x8000) && !PeekMessage(&m, HWND{}, up, up, PM_NOREMOVE)) {
                finish(false, 0);
                return;
            }
        }
        if (!PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
            if (!WaitMessage()) {
                // Nothing can ever arrive (a display with no input and no timer).
                finish(false, 0);
                return;
            }
            // Goes round again instead of fetching at once, so that the checks above see what
            // changed during the wait.
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit message was taken off the queue here, so it is posted again for the
            // program's own loop.
            PostQuitMessage(static_cast<int>(m.wParam));
            finish(false, 0);
            return;
        }
        // Posted by menu_focus_lost.
        if (m.message == WM_CANCELMODE && m.hwnd == root) {
            finish(false, 0);
            return;
        }
        if (m.message == WM_TIMER && m.hwnd == root && m.wParam == delay_timer) {
            delay_ended();
            continue;
        }
        if (is_mouse_message(m.message)) {
            if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) {
                MSG c = m;
                // Both message ranges have the same order, so a shift is enough: WM_NCLBUTTONDOWN,
                // 0xA1, becomes 0x201, WM_LBUTTONDOWN. The coordinates need no change, since
                // on_mouse uses the screen point in pt.
                c.message = m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
                on_mouse(c);
            } else {
                on_mouse(m);
            }
            continue;
        }
        if (is_key_message(m.message)) {
            // Once the menu is being dismissed, keys are swallowed without effect.
            if (!tracker->dismissing_up) on_key(m);
            continue;
        }
        // Paint messages, other timers and the like go to their windows, so the program goes on
        // working while the menu is up.
        DispatchMessage(&m);
    }
}

}  // namespace

// ---- the calls ----------------------------------------------------------------------------

HMENU CreatePopupMenu() {
    auto& t = table();
    std::uint32_t id = t.next++;
    t.menus.emplace(id, MenuData{});
    return HMENU{id};
}

BOOL IsMenu(HMENU menu) { return find_menu(menu) ? TRUE : FALSE; }

// -1 means no such menu, which differs from 0 for an empty one.
int GetMenuItemCount(HMENU menu) {
    MenuData* m = find_menu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id_or_submenu, const char* text) {
    MenuData* m = find_menu(menu);
    if (!m) return FALSE;
    // Bitmaps, owner drawing and column breaks are refused, so the caller learns that the item was
    // not added.
    if (flags & (MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK)) return FALSE;
    wm::MenuItem item;
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_SEPARATOR) {
        // A separator keeps nothing else: identifier, text and the other flags are dropped.
        item.flags = MF_SEPARATOR;
        m->items.push_back(item);
        return TRUE;
    }
    item.text = text ? text : "";
    if (!vb::is_valid_utf8(item.text)) return FALSE;
    // The submenu must exist and be held by nobody. The walk up the owners then rules out rings:
    // if A holds B, appending A to B starts at B, reaches its owner A and fails.
    if (flags & MF_POPUP) {
        auto sub_id = static_cast<std::uint32_t>(id_or_submenu);
        MenuData* sub = find_menu(HMENU{sub_id});
        if (!sub || sub->owner != 0) return FALSE;
        // A menu cannot hold itself, nor a menu that holds it.
        for (std::uint32_t a = menu.id; a != 0; a = table().menus.count(a) ? table().menus[a].owner : 0)
            if (a == sub_id) return FALSE;
        // Set once all checks have passed, so a refused submenu stays free to be appended
        // elsewhere.
        sub->owner = menu.id;
        item.sub = sub_id;
        m = find_menu(menu);
    } else {
        item.id = id_or_submenu;
    }
    m->items.push_back(item);
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    MenuData* m = find_menu(menu);
    if (!m) return FALSE;
    // A submenu destroyed on its own leaves its place in the menu that held it empty.
    if (m->owner) {
        // The item remains in the owner with its flags, so the positions of the items after it do
        // not shift.
        if (MenuData* o = find_menu(HMENU{m->owner}))
            for (auto& item : o->items)
                if (item.sub == menu.id) item.sub = 0;
    }
    // Takes the submenus held by this menu along, and theirs in turn. A menu destroyed while it is
    // open ends the run through the check in run_loop.
    destroy_tree(menu.id);
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
    // Refuses to start while another menu is tracked, for example from a message handler of its
    // owner.
    if (tracker || !IsWindow(owner)) return FALSE;
    MenuData* data = find_menu(menu);
    if (!data || data->items.empty()) return FALSE;
    Tracker t;
    t.owner = owner;
    t.flags = flags;
    if (params) {
        t.exclude = params->rcExclude;
        t.has_exclude = true;
    }
    t.font = create_menu_font();
    {
        // The line height is measured once here and serves the item heights of all levels.
        HDC dc = CreateCompatibleDC(HDC{});
        HGDIOBJ old = SelectObject(dc, t.font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        t.line_height = tm.tmHeight;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    GetCursorPos(&t.start);
    // Makes a first mouse move that reports the unchanged position count as no move.
    t.last = t.start;
    // Set before the first message goes out, so that EndMenu already works from the owner's
    // handler of WM_ENTERMENULOOP.
    tracker = &t;
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    // Each test guards the next: the owner may have ended the menu or destroyed itself while
    // handling the message.
    bool shown = !t.done && IsWindow(owner) && open_level(menu.id, -1, POINT{x, y});
    if (shown && tracker && !t.done) {
        HWND root = t.levels[0]->wnd;
        // With the capture the root window gets the mouse wherever it is, which lets a press
        // outside the menu dismiss it.
        SetCapture(root);
        SetCursor(LoadCursor(HINSTANCE{}, IDC_ARROW));
        run_loop();
        KillTimer(root, delay_timer);
        // If something else has taken the capture in the meantime, it is left alone.
        if (GetCapture() == root) ReleaseCapture();
    }
    // The windows are hidden before the owner hears of the end, and also if opening failed
    // halfway.
    close_levels_after(-1);
    bool owner_alive = IsWindow(owner) != FALSE;
    if (owner_alive) {
        // Flags of 0xFFFF with a null menu are the customary sign that the menu has closed.
        SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // Cleared only after the closing messages, so a handler of those cannot start another menu on
    // top of this one.
    tracker = nullptr;
    if (t.font) DeleteObject(t.font);
    if (!shown) return FALSE;
    // The identifier itself is the result, with 0 for a dismissed menu, and no WM_COMMAND is
    // posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen ? t.result : 0);
    // Posted and not sent, so the command is handled after this call has returned and may itself
    // open a menu.
    if (t.chosen && owner_alive && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(t.result & 0xFFFF), 0), 0);
    return TRUE;
}

// The reserved number and the rectangle are ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Marks the run as cancelled; the windows close once control is back in TrackPopupMenuEx.
BOOL EndMenu() {
    if (!tracker || tracker->done) return FALSE;
    finish(false, 0);
    return TRUE;
}

namespace wm {

void menu_focus_lost() {
    // Goes through the queue to the root window, where run_loop ends the menu in its own time.
    // Before the first level is open there is nothing to post to.
    if (tracker && !tracker->done && !tracker->levels.empty()) PostMessage(tracker->levels[0]->wnd, WM_CANCELMODE, 0, 0);
}

// From the root to the deepest submenu; empty when no menu is tracked.
std::vector<HWND> menu_windows() {
    std::vector<HWND> out;
    if (tracker)
        for (auto& l : tracker->levels) out.push_back(l->wnd);
    return out;
}

RECT menu_item_rect(int level, int item) {
    if (!tracker || level < 0 || level >= static_cast<int>(tracker->levels.size())) return RECT{};
    const Level& l = *tracker->levels[static_cast<std::size_t>(level)];
    if (item < 0 || item >= static_cast<int>(l.rects.size())) return RECT{};
    RECT r = l.rects[static_cast<std::size_t>(item)];
    // Item rectangles are relative to their window, so its corner is added to give screen
    // coordinates.
    OffsetRect(&r, l.screen.left, l.screen.top);
    return r;
}

int menu_hot_item(int level) {
    // The answer -1 stands both for a level that is not open and for one without a highlight.
    if (!tracker || level < 0 || level >= static_cast<int>(tracker->levels.size())) return -1;
    return tracker->levels[static_cast<std::size_t>(level)]->hot;
}

HMENU menu_of_level(int level) {
    if (!tracker || level < 0 || level >= static_cast<int>(tracker->levels.size())) return HMENU{};
    return HMENU{tracker->levels[static_cast<std::size_t>(level)]->menu};
}

// A copy, so the caller may keep it after the menu changes; an unknown handle gives an empty list.
std::vector<MenuItem> menu_items(HMENU menu) {
    MenuData* m = find_menu(menu);
    return m ? m->items : std::vector<MenuItem>{};
}

}  // namespace wm

}  // namespace win
