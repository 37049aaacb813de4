// Windows and classes: creation and destruction in the order the platform sends its
// messages, the window tree, long values, text, searching and coordinates.
#include <algorithm>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/user/desktop_owner.h"
#include "platform/user/user_internal.h"

namespace win {
namespace wm {

State& state() {
    // Never destroyed, so objects that end after it at program exit (a tooltip object that
    // destroys its window) still find it.
    static State& s = *new State();
    // The flag is set before the classes register, so a state() call made during registration
    // returns at once instead of starting it again.
    static bool classes_ready = false;
    if (!classes_ready) {
        classes_ready = true;
        register_system_classes();
    }
    return s;
}

// A window being destroyed is still found, so its procedure can use its handle during WM_DESTROY;
// one marked Gone is not. The pointer holds no reference: after any send, look the window up again
// before using it.
Window* find(std::uint32_t id) {
    if (id == 0) return nullptr;
    auto& s = state();
    auto it = s.windows.find(id);
    if (it == s.windows.end() || it->second->life == Life::Gone) return nullptr;
    return it->second.get();
}
Window* find(HWND hwnd) { return find(hwnd.id); }

// For callers that send messages and go on using the object. The reference keeps the memory alive,
// not the window: its life may be Gone by then, so they still check find(hwnd) after each send.
WindowPtr find_shared(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& s = state();
    auto it = s.windows.find(hwnd.id);
    if (it == s.windows.end() || it->second->life == Life::Gone) return nullptr;
    return it->second;
}

// Gives null when a parent in the chain no longer exists. A window with WS_CHILD but no parent id
// counts as top-level, because is_child asks for both.
Window* top_level_of(Window* w) {
    while (w && w->is_child()) w = find(w->parent);
    return w;
}

// A window counts as its own descendant, which lets the focus and capture checks cover the window
// and its children in one test. Owners are not followed, only parents.
bool is_descendant(const Window* ancestor, const Window* w) {
    while (w) {
        if (w == ancestor) return true;
        if (!w->is_child()) return false;
        w = find(w->parent);
    }
    return false;
}

// The origins add up the parent chain in one walk, without recursion, so windows nested any
// depth cost one step a level.
POINT window_origin_screen(const Window& w) {
    // A child's rect is relative to its parent's client area, so each level adds the parent's
    // client offset and the parent's rect. A child at (10, 20) in a top-level at (100, 50) whose
    // client area starts at (4, 22) gives (114, 92).
    POINT o{w.rect.left, w.rect.top};
    const Window* c = &w;
    while (c->is_child()) {
        Window* p = find(c->parent);
        if (!p) break;
        o.x += p->client.left;
        o.y += p->client.top;
        // A top-level rect is already in screen coordinates, so the walk ends once it is added.
        if (!p->is_child()) {
            o.x += p->rect.left;
            o.y += p->rect.top;
            break;
        }
        o.x += p->rect.left;
        o.y += p->rect.top;
        c = p;
    }
    return o;
}

POINT client_origin_screen(const Window& w) {
    POINT o = window_origin_screen(w);
    return POINT{o.x + w.client.left, o.y + w.client.top};
}

// The same walk without the top-level window's own position: the child at (10, 20) under a client
// area at (4, 22) gives (14, 42). A top-level window gives (0, 0), its frame's corner.
POINT origin_in_frame(const Window& w) {
    POINT o{0, 0};
    const Window* c = &w;
    while (c->is_child()) {
        Window* p = find(c->parent);
        if (!p) break;
        o.x += p->client.left + c->rect.left;
        o.y += p->client.top + c->rect.top;
        c = p;
    }
    return o;
}

RECT default_client_rect(const Window& w) {
    RECT c{0, 0, w.width(), w.height()};
    int b = 0;
    // The widest frame style wins and the client edges add to it. A 200 by 100 window with
    // WS_CAPTION and WS_THICKFRAME gets b = 4, then 18 more at the top: client area (4, 22) to
    // (196, 96).
    if (w.style & WS_THICKFRAME) b = 4;
    else if ((w.style & WS_DLGFRAME) || (w.ex_style & WS_EX_DLGMODALFRAME)) b = 3;
    else if (w.style & WS_BORDER) b = 1;
    if (w.ex_style & WS_EX_CLIENTEDGE) b += 2;
    if (w.ex_style & WS_EX_STATICEDGE) b += 1;
    c.left += b;
    c.top += b;
    c.right -= b;
    c.bottom -= b;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set. A plain
    // non-zero test would give a caption to a window that has only a border.
    if ((w.style & WS_CAPTION) == WS_CAPTION) c.top += 18;
    // A window smaller than its frame gets an empty client area instead of one turned inside out,
    // so later widths and heights are not negative.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// Sets the client area in window coordinates, either from the procedure's answer to WM_NCCALCSIZE
// or from the styles alone. With the message, the window may be gone on return, so callers look it
// up before going on.
void recalc_client(Window& w, bool send_nccalcsize) {
    RECT old = w.client;
    if (send_nccalcsize) {
        // The procedure works in parent coordinates, as on the platform.
        NCCALCSIZE_PARAMS p;
        p.rgrc[0] = w.rect;
        send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
        if (find(w.id) == nullptr) return;
        RECT r = p.rgrc[0];
        // Turns the answer back into window coordinates: for a window at (100, 50), an answer
        // starting at (104, 72) gives a client area starting at (4, 22).
        w.client = RECT{r.left - w.rect.left, r.top - w.rect.top, r.right - w.rect.left,
                        r.bottom - w.rect.top};
        // The answer is held inside the window. Left and top come first because right and bottom
        // are clamped against them, which keeps the rectangle from turning inside out whatever the
        // procedure wrote.
        w.client.left = std::clamp<LONG>(w.client.left, 0, w.width());
        w.client.top = std::clamp<LONG>(w.client.top, 0, w.height());
        w.client.right = std::clamp<LONG>(w.client.right, w.client.left, w.width());
        w.client.bottom = std::clamp<LONG>(w.client.bottom, w.client.top, w.height());
    } else {
        w.client = default_client_rect(w);
    }
    // When the client area moves within the window, the border and caption around it must be drawn
    // again.
    if (!(old == w.client)) w.nc_pending = true;
}

// Calls the window's current procedure, so a subclass set through GWL_WNDPROC is reached. A window
// that is gone gives 0, the same as a procedure that answers 0; callers that must tell these apart
// use find afterwards.
LRESULT send(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = state();
    auto it = s.windows.find(w.id);
    if (it == s.windows.end() || it->second->life == Life::Gone) return 0;
    WindowPtr keep = it->second;
    s.send_depth++;
    // The destructor lowers the count however the call ends, including by an exception thrown out
    // of the procedure.
    struct Depth {
        ~Depth() { state().send_depth--; }
    } depth;
    return CallWindowProc(keep->proc, HWND{keep->id}, msg, wParam, lParam);
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hwnd);
    return w ? send(*w, msg, wParam, lParam) : 0;
}

namespace {

std::string lower(std::string_view s) {
    std::string r(s);
    // std::tolower is undefined for negative values other than EOF, and bytes above 127 may be
    // negative as char; hence the cast.
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

bool owned_by(const Window& w, const Window& owner) {
    const Window* o = &w;
    // Bounded: an owner chain made into a ring names no real owner.
    for (std::size_t i = 0; i <= state().top_levels.size() && o && o->owner; ++i) {
        if (o->owner == owner.id) return true;
        o = find(o->owner);
    }
    return false;
}

// Topmost top-level windows stay in front of the others, and an owned window in front of
// its owner, as on the platform.
void order_top_levels() {
    auto& list = state().top_levels;
    // Stable, so within the topmost group and within the rest the windows keep the order they had.
    std::stable_partition(list.begin(), list.end(), [](std::uint32_t id) {
        Window* w = find(id);
        return w && (w->ex_style & WS_EX_TOPMOST);
    });
    // Moves each owned window that stands behind its owner to just in front of it. With [A, B, C],
    // where A owns B and B owns C, moving B gives [B, A, C] and moving C gives [C, B, A]. A move
    // can put another pair out of order, so passes repeat until one changes nothing; the bound on
    // them ends the loop when owners form a ring.
    for (std::size_t pass = 0; pass < list.size(); ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Window* w = find(list[i]);
            Window* o = w ? find(w->owner) : nullptr;
            // A normal window owned by a topmost one stays where it is: lifting it would put it
            // among the topmost windows and undo the partition above.
            if (!o || ((o->ex_style & WS_EX_TOPMOST) && !(w->ex_style & WS_EX_TOPMOST))) continue;
            // Only the part in front of position i is searched, so finding the owner there means
            // it is on the wrong side. That also keeps owner_at valid through the erase, which
            // happens behind it.
            const auto owner_at = std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i), o->id);
            if (owner_at == list.begin() + static_cast<std::ptrdiff_t>(i)) continue;
            const std::uint32_t id = list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            list.insert(owner_at, id);
            moved = true;
        }
        if (!moved) break;
    }
}

void raise_owned_on_display(Window& owner) {
    auto& list = state().top_levels;
    const auto at = std::find(list.begin(), list.end(), owner.id);
    // Walks from the owner towards the front and restacks each owned window in turn, so the one
    // restacked last ends on top. With [C, B, A] and A as owner, B goes up first and then C, which
    // repeats the list's order on the display.
    for (auto it = at; it != list.begin();) {
        --it;
        Window* o = find(*it);
        if (o && o->backend_window && o->on_screen() && owned_by(*o, owner))
            display::current().restack_above(o->id);
    }
}

namespace {

// Returns the live list, not a copy. Code that sends messages while walking it should take a copy
// first, since a procedure can add or remove windows.
std::vector<std::uint32_t>& sibling_list(Window& w) {
    if (w.is_child()) {
        if (Window* p = find(w.parent)) return p->children;
    }
    return state().top_levels;
}

// The list is chosen from the window's present parent and style, so this must run before either is
// changed; otherwise the id would stay behind in the old list.
void unlink(Window& w) {
    auto& list = sibling_list(w);
    list.erase(std::remove(list.begin(), list.end(), w.id), list.end());
}


void insert_in_z_order(Window& w, HWND after) {
    auto& list = sibling_list(w);
    // Taken out first, so the id stands in the list once, and an `after` equal to the window
    // itself is no longer found and leads to the front.
    list.erase(std::remove(list.begin(), list.end(), w.id), list.end());
    bool top_level = !w.is_child();
    // These two also set or clear the topmost style, for top-level windows only. A child given
    // either value is just put in front of its siblings.
    if (after == HWND_TOPMOST && top_level) {
        w.ex_style |= WS_EX_TOPMOST;
        list.insert(list.begin(), w.id);
    } else if (after == HWND_NOTOPMOST && top_level) {
        w.ex_style &= ~WS_EX_TOPMOST;
        list.insert(list.begin(), w.id);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        list.insert(list.begin(), w.id);
    } else if (after == HWND_BOTTOM) {
        list.push_back(w.id);
    } else {
        // Placed directly behind `after`: moving C behind A in [A, B, C] gives [A, C, B]. A handle
        // that is not a sibling puts the window in front.
        auto it = std::find(list.begin(), list.end(), after.id);
        if (it == list.end()) list.insert(list.begin(), w.id);
        else list.insert(it + 1, w.id);
    }
    // Puts the rules back after the placement: a normal window asked to the front ends up behind
    // the topmost ones and in front of those it may cover.
    if (top_level) order_top_levels();
}

// WM_DESTROY goes to a parent before its children, the reverse of WM_NCDESTROY in finish. The copy
// of the child list is needed because a procedure may change the list; each child is looked up
// again before its turn.
void destroy_tree_destroy_msgs(const WindowPtr& w) {
    send(*w, WM_DESTROY, 0, 0);
    std::vector<std::uint32_t> kids = w->children;
    for (auto id : kids) {
        auto it = state().windows.find(id);
        if (it != state().windows.end() && it->second->life != Life::Gone) destroy_tree_destroy_msgs(it->second);
    }
}

// The whole tree is marked before any of it hears WM_DESTROY. From then on DestroyWindow refuses
// these windows and the point search and FindWindowEx pass over them, while find still returns
// them for their last messages.
void mark_destroying(Window& w) {
    w.life = Life::Destroying;
    for (auto id : w.children)
        if (Window* c = find(id)) mark_destroying(*c);
}

// Ends a window that mark_destroying has marked: children first, so a parent gets WM_NCDESTROY
// when its children are already gone. The order below matters, since the message still needs a
// live handle and the table entry goes last.
void finish(const WindowPtr& w) {
    std::vector<std::uint32_t> kids = w->children;
    for (auto id : kids) {
        auto it = state().windows.find(id);
        if (it != state().windows.end() && it->second->life != Life::Gone) finish(it->second);
    }
    send(*w, WM_NCDESTROY, 0, 0);
    on_window_gone(*w);
    // The DCs were handed out over this window's surface, so they are released before the pixels
    // are dropped below.
    release_window_dcs(*w);
    if (w->window_region_handle) DeleteObject(w->window_region_handle);
    w->window_region_handle = HRGN{};
    auto& s = state();
    if (w->is_child()) {
        if (Window* p = find(w->parent)) {
            p->children.erase(std::remove(p->children.begin(), p->children.end(), w->id), p->children.end());
        }
    } else {
        s.top_levels.erase(std::remove(s.top_levels.begin(), s.top_levels.end(), w->id), s.top_levels.end());
        if (w->backend_window) display::current().destroy_window(w->id);
        w->backend_window = false;
    }
    // Someone may still hold a shared pointer to the window. Gone tells them it has ended, and
    // clearing pixels and frame frees the large memory without waiting for the last holder.
    w->life = Life::Gone;
    w->pixels = {};
    w->frame.clear();
    s.windows.erase(w->id);
}

}  // namespace

// Registered here so the tooltip file can add its class through the same path.
void register_system_classes();

}  // namespace wm

using namespace wm;

// Class names are compared without case and a name already taken gives 0, leaving the first class
// as it was. The instance is stored but is not part of the key, so two instances cannot each have
// a class of the same name.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
    auto& s = state();
    std::string key = lower(wc->lpszClassName);
    if (s.classes.count(key)) return 0;
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    // A class without a procedure gets the default one, so windows made from it have something to
    // call.
    c->proc = wc->lpfnWndProc ? wc->lpfnWndProc : &DefWindowProc;
    c->cls_extra = std::max(0, wc->cbClsExtra);
    c->wnd_extra = std::max(0, wc->cbWndExtra);
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    s.classes[key] = c;
    static ATOM next_atom = 0xC000;
    return next_atom++;
}

// Refused for built-in classes and while a window of the class exists, including one being
// destroyed. The instance is not looked at.
BOOL UnregisterClass(const char* class_name, HINSTANCE) {
    if (!class_name) return FALSE;
    auto& s = state();
    auto it = s.classes.find(lower(class_name));
    if (it == s.classes.end() || it->second->system) return FALSE;
    for (auto& [id, w] : s.windows)
        if (w->life != Life::Gone && w->cls == it->second) return FALSE;
    s.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* class_name, WNDCLASS* wc) {
    if (!class_name || !wc) return FALSE;
    auto& s = state();
    auto it = s.classes.find(lower(class_name));
    if (it == s.classes.end()) return FALSE;
    const WindowClass& c = *it->second;
    wc->style = c.style;
    wc->lpfnWndProc = c.proc;
    wc->cbClsExtra = c.cls_extra;
    wc->cbWndExtra = c.wnd_extra;
    wc->hInstance = c.instance;
    wc->hIcon = c.icon;
    wc->hCursor = c.cursor;
    wc->hbrBackground = c.background;
    wc->lpszMenuName = nullptr;
    // Points into the class record, so the name is good only as long as the class stays
    // registered.
    wc->lpszClassName = c.name.c_str();
    return TRUE;
}

std::string GetClassName(HWND hwnd) {
    Window* w = find(hwnd);
    return w ? w->cls->name : std::string();
}

int GetClassName(HWND hwnd, char* buffer, int size) {
    Window* w = find(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: with size 5, "Button" is copied as "Butt" and the
    // answer is 4.
    int n = std::min<int>(size - 1, static_cast<int>(w->cls->name.size()));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return n;
}

// Enters the window in the tables, then sends the creation messages in order: WM_GETMINMAXINFO,
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and the parent's notice, and shows it
// last. A procedure may destroy the window during a message, hence the repeated find; the shared
// pointer keeps `w` usable meanwhile. A null handle is the answer on failure.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
    auto& s = state();
    if (!class_name) return HWND{};
    auto cit = s.classes.find(lower(class_name));
    if (cit == s.classes.end()) return HWND{};
    Window* parent_window = nullptr;
    if (parent && parent != HWND_MESSAGE) {
        parent_window = find(parent);
        // A parent already being destroyed is refused as well: its children were marked in one
        // pass, and a new one would have missed it.
        if (!parent_window || parent_window->life != Life::Alive) return HWND{};
    } else if (style & WS_CHILD) {
        return HWND{};  // a child window needs a parent
    }

    auto w = std::make_shared<Window>();
    w->id = s.next_id++;
    w->cls = cit->second;
    w->proc = w->cls->proc;
    // Left hidden until ShowWindow at the end. With WS_VISIBLE set from the start, ShowWindow
    // would take the window for one already shown and skip its messages and the display.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->text = window_name ? window_name : "";
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(w->cls->wnd_extra), 0);
    bool child = (style & WS_CHILD) && parent_window;
    if (child) {
        w->parent = parent_window->id;
        w->id_or_menu = static_cast<LONG_PTR>(menu.id);
    } else if (parent_window) {
        // Without WS_CHILD the given parent becomes an owner, and owners are top-level windows, so
        // a control passed here stands for the form it is on.
        Window* o = top_level_of(parent_window);
        w->owner = o ? o->id : 0;
    }

    bool overlapped = !(style & (WS_POPUP | WS_CHILD));
    display::Rect work = display::current().work_area();
    // The default in x decides y too, whatever y says, and below the default in width decides the
    // height. On a work area of 1600 by 900 an overlapped window gets 1200 by 675; a popup or
    // child gets 0.
    if (x == CW_USEDEFAULT) {
        x = overlapped ? work.left + 26 : 0;
        y = overlapped ? work.top + 26 : 0;
    }
    if (width == CW_USEDEFAULT) {
        width = overlapped ? work.width() * 3 / 4 : 0;
        height = overlapped ? work.height() * 3 / 4 : 0;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normal_rect = w->rect;
    // A first value from the styles, so the client area makes sense to the messages sent before
    // WM_NCCALCSIZE has been answered.
    w->client = default_client_rect(*w);

    // In the table and in its parent's or the top-level list before the first message, so the
    // procedure can already use the handle it is called with.
    s.windows[w->id] = w;
    if (child) parent_window->children.insert(parent_window->children.begin(), w->id);
    else {
        s.top_levels.insert(s.top_levels.begin(), w->id);
        order_top_levels();
    }
    HWND hwnd{w->id};

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = w->width();
    cs.cy = w->height();
    // The procedure sees the style as asked for, WS_VISIBLE included, though the window itself
    // does not have that bit yet.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;

    // Framed top-level windows hear WM_GETMINMAXINFO ahead of WM_NCCREATE, the order known from
    // the platform. The size chosen above is not changed by the answer.
    if (!child && (style & (WS_THICKFRAME | WS_CAPTION))) {
        MINMAXINFO mmi;
        send(*w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    if (!find(hwnd)) return HWND{};
    // An answer of 0 cancels the creation. The window is finished directly, without DestroyWindow,
    // so it hears WM_NCDESTROY but no WM_DESTROY.
    if (!send(*w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (find(hwnd)) {
            mark_destroying(*w);
            finish(w);
        }
        return HWND{};
    }
    if (!find(hwnd)) return HWND{};
    recalc_client(*w, true);
    if (!find(hwnd)) return HWND{};
    // The surface is made before WM_CREATE, so a procedure that draws in that message has pixels
    // to draw on.
    resize_surface(*w);
    // -1 also cancels, but the window has heard WM_CREATE by now, so it goes through the full
    // DestroyWindow and hears WM_DESTROY too.
    if (send(*w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return HWND{};
    }
    if (!find(hwnd)) return HWND{};
    send(*w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    // WM_MOVE carries the corner of the client area, not of the window: a window at (100, 50) with
    // its client area at (4, 22) reports (104, 72).
    POINT co{w->client.left + w->rect.left, w->client.top + w->rect.top};
    send(*w, WM_MOVE, 0, MAKELPARAM(co.x, co.y));
    if (!find(hwnd)) return HWND{};
    if (child && !(ex_style & WS_EX_NOPARENTNOTIFY)) {
        if (Window* p = find(w->parent))
            send(*p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(w->id_or_menu)),
                 static_cast<LPARAM>(w->id));
    }
    if (!find(hwnd)) return HWND{};
    // Everything is still unpainted, so the whole client area is marked, with erasing, for the
    // first paint.
    invalidate(*w, Region(RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}), true);
    // Maximised is tested before minimised, so it wins when both are asked for. Either one shows
    // the window even without WS_VISIBLE.
    if (style & WS_MAXIMIZE) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE) ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return find(hwnd) ? hwnd : HWND{};
}

HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, class_name, window_name, style, x, y, width, height, parent, menu, instance, param);
}

// Takes a window down in stages: its owned windows, hiding, the notice to the parent, focus,
// capture and activation, then the messages of destruction. Each stage may run procedures that
// destroy this window first; the checks between them then answer TRUE, since the wish is
// fulfilled.
BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = find_shared(hwnd);
    if (!w) return FALSE;
    // Stops a procedure that calls DestroyWindow on its own handle from within WM_DESTROY from
    // starting the destruction a second time.
    if (w->life != Life::Alive) return FALSE;  // already on its way out
    auto& s = state();

    // Owned windows go first.
    if (!w->is_child()) {
        // Gathered before the first is destroyed, because each destruction removes entries from
        // top_levels. Windows owned by these go in their own nested calls.
        std::vector<std::uint32_t> owned;
        for (auto id : s.top_levels)
            if (Window* o = find(id); o && o->owner == w->id && o->life == Life::Alive) owned.push_back(id);
        for (auto id : owned) DestroyWindow(HWND{id});
        if (!find(hwnd) || w->life != Life::Alive) return TRUE;
    }

    // Hidden while still alive, so the window hears the position messages as for an ordinary hide
    // and tips over it are taken down.
    if (w->visible())
        SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!find(hwnd) || w->life != Life::Alive) return TRUE;

    if (w->is_child() && !(w->ex_style & WS_EX_NOPARENTNOTIFY)) {
        if (Window* p = find(w->parent); p && p->life == Life::Alive)
            send(*p, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(w->id_or_menu)),
                 static_cast<LPARAM>(w->id));
    }
    if (!find(hwnd) || w->life != Life::Alive) return TRUE;

    // Focus and capture leave the tree before it hears WM_DESTROY.
    if (Window* f = find(s.focus); f && is_descendant(w.get(), f)) {
        std::uint32_t fid = s.focus;
        // Cleared before the message goes out, so the procedure that hears WM_KILLFOCUS no longer
        // finds the focus recorded on the old window.
        s.focus = 0;
        send(HWND{fid}, WM_KILLFOCUS, 0, 0);
    }
    if (Window* c = find(s.capture); c && is_descendant(w.get(), c)) ReleaseCapture();
    if (s.active == w->id) {
        // The window is told it is inactive before another one is made active, so two windows do
        // not both take themselves for the active one.
        s.active = 0;
        send(*w, WM_NCACTIVATE, FALSE, 0);
        send(*w, WM_ACTIVATE, WA_INACTIVE, 0);
        // The owner, or the next visible window, becomes active.
        Window* next = find(w->owner);
        // An owner that is hidden or itself being destroyed cannot take over. Then the front
        // visible window does, leaving out tool windows and those that refuse activation.
        if (!next || !next->visible() || next->life != Life::Alive) {
            next = nullptr;
            for (auto id : s.top_levels) {
                Window* c = find(id);
                if (c && c != w.get() && c->visible() && c->life == Life::Alive &&
                    !(c->ex_style & WS_EX_NOACTIVATE) && !(c->ex_style & WS_EX_TOOLWINDOW)) {
                    next = c;
                    break;
                }
            }
        }
        if (next) activate(next, WA_ACTIVE);
    }
    if (!find(hwnd) || w->life != Life::Alive) return TRUE;

    mark_destroying(*w);
    // A child's place in the frame is worked out now, while its parent links still exist; marking
    // it lets what lies beneath be composed again.
    if (Window* top = top_level_of(w.get()); top && top != w.get()) {
        POINT o = origin_in_frame(*w);
        mark_frame_dirty(*top, RECT{o.x, o.y, o.x + w->width(), o.y + w->height()});
    }
    // Two passes over the tree: WM_DESTROY from the parent down, then finish from the deepest
    // child up.
    destroy_tree_destroy_msgs(w);
    finish(w);
    return TRUE;
}

// The desktop has a handle but no entry in the window table, so it is tested for separately.
BOOL IsWindow(HWND hwnd) { return find(hwnd) || hwnd == GetDesktopWindow() ? TRUE : FALSE; }

BOOL IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* p = find(parent);
    Window* w = find(hwnd);
    // Excluded by hand, because is_descendant counts a window as its own descendant.
    if (!p || !w || p == w) return FALSE;
    return is_descendant(p, w) ? TRUE : FALSE;
}

// Hidden parents hide their children, so every level must have WS_VISIBLE. Being minimised does
// not count here: such a window keeps the bit.
BOOL IsWindowVisible(HWND hwnd) {
    Window* w = find(hwnd);
    while (w) {
        if (!w->visible()) return FALSE;
        if (!w->is_child()) return TRUE;
        w = find(w->parent);
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = find(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = find(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

// The answer is whether the window was disabled before, not whether the call worked. WM_ENABLE is
// sent only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        send(*w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !was_disabled) {
        w->style |= WS_DISABLED;
        auto& s = state();
        // A disabled window takes no input, so focus and capture leave it and its children.
        // SetFocus runs procedures, which is why the window is looked up again before WM_ENABLE.
        if (Window* f = find(s.focus); f && is_descendant(w, f)) SetFocus(HWND{});
        if (Window* c = find(s.capture); c && is_descendant(w, c)) ReleaseCapture();
        if (find(hwnd)) send(*w, WM_ENABLE, FALSE, 0);
    }
    // Whether an owned window is shown as the one its owner waits on depends on the disabled bit
    // of both, so the display is told about this window and about those it owns.
    if (Window* now = find(hwnd); now && was_disabled != ((now->style & WS_DISABLED) ? TRUE : FALSE)) {
        tell_display_owner(*now);
        tell_display_owned_by(*now);
    }
    return was_disabled;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
    Window* w = find(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return static_cast<LONG_PTR>(w->instance.id);
    case GWL_HWNDPARENT: return static_cast<LONG_PTR>(w->is_child() ? w->parent : w->owner);
    case GWL_ID: return w->id_or_menu;
    // Styles pass through a signed LONG, so one with its top bit set, such as WS_POPUP, comes out
    // negative, as on the platform.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
    case GWL_USERDATA: return w->user_data;
    default:
        // The index is a byte offset and at least a LONG must fit behind it. A whole LONG_PTR is
        // read where there is room: with 8 extra bytes, index 0 reads eight and index 4 reads the
        // last four, which are then sign-extended.
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG) <= w->extra.size()) {
            LONG_PTR v = 0;
            std::size_t n = std::min(sizeof(LONG_PTR), w->extra.size() - static_cast<std::size_t>(index));
            std::memcpy(&v, w->extra.data() + index, n);
            if (n < sizeof(LONG_PTR)) v = static_cast<LONG>(v);
            return v;
        }
        return 0;
    }
}

namespace {
struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};
}  // namespace

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    Window* w = find(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure would leave the window with nothing to call, so the old one stays.
        if (value == 0) return 0;
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE: w->instance = HINSTANCE{static_cast<std::uint32_t>(value)}; return old;
    case GWL_HWNDPARENT:
        // Despite its name this index sets the owner, and only for top-level windows; SetParent
        // changes a child's parent. A control stands for its top-level window, and 0 or the window
        // itself clears the owner.
        if (!w->is_child()) {
            Window* o = find(static_cast<std::uint32_t>(value));
            o = top_level_of(o);
            w->owner = o && o != w ? o->id : 0;
            tell_display_owner(*w);
        }
        return old;
    case GWL_ID: w->id_or_menu = value; return old;
    case GWL_USERDATA: w->user_data = value; return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The procedure gets a pointer to the pair and may change styleNew during
        // WM_STYLECHANGING. What is stored below is therefore the pair's value, not the argument.
        STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        send(*w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        w = find(hwnd);
        if (!w) return 0;
        if (index == GWL_STYLE) {
            bool was_visible = w->visible();
            w->style = ss.styleNew;
            // Only composition follows a change of WS_VISIBLE made this way; showing or hiding the
            // window on the display is the work of SetWindowPos.
            if (was_visible != w->visible()) mark_frame_dirty_all(*w);
        } else {
            bool was_layered = w->ex_style & WS_EX_LAYERED;
            w->ex_style = ss.styleNew;
            // A window that stops being layered loses its translucency, so it must be made opaque
            // here; otherwise the display would keep the last opacity it was given.
            if (was_layered && !(w->ex_style & WS_EX_LAYERED)) {
                w->alpha = 255;
                w->layered_flags = 0;
                if (!w->is_child() && w->backend_window) display::current().set_opacity(w->id, 255);
                mark_frame_dirty_all(*w);
            }
        }
        send(*w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return old;
    }
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG) <= w->extra.size()) {
            // The same width as GetWindowLong reads at this index, so a value comes back as
            // stored; where only four bytes fit, the upper half of the value is dropped.
            std::size_t n = std::min(sizeof(LONG_PTR), w->extra.size() - static_cast<std::size_t>(index));
            std::memcpy(w->extra.data() + index, &value, n);
            return old;
        }
        return 0;
    }
}

HWND GetParent(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w) return HWND{};
    if (w->is_child()) return HWND{w->parent};
    // A top-level window answers with its owner, and with none once that owner has been destroyed,
    // although the stored id stays.
    return find(w->owner) ? HWND{w->owner} : HWND{};
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Window* w = find(hwnd);
    if (!w) return HWND{};
    switch (flags) {
    // Unlike GetParent, this never answers with an owner: a top-level window's parent is the
    // desktop.
    case GA_PARENT: return w->is_child() ? HWND{w->parent} : GetDesktopWindow();
    case GA_ROOT: return HWND{top_level_of(w)->id};
    // Climbs to the top-level window and then from owner to owner, so a dialog of a dialog leads
    // to the form that started both.
    case GA_ROOTOWNER: {
        Window* t = top_level_of(w);
        while (Window* o = find(t->owner)) t = o;
        return HWND{t->id};
    }
    default: return HWND{};
    }
}

// A fixed handle outside the window table. Windows are numbered from 0x10010 upwards, so it does
// not meet theirs.
HWND GetDesktopWindow() { return HWND{0x10001u}; }

// Moves a window between the tree and the top-level list. A null or desktop parent makes it a
// top-level popup; otherwise it becomes the front child. The answer is the former parent, or the
// desktop for a window that had none.
HWND SetParent(HWND child, HWND new_parent) {
    WindowPtr w = find_shared(child);
    if (!w) return HWND{};
    Window* np = new_parent ? find(new_parent) : nullptr;
    if (new_parent && new_parent != GetDesktopWindow() && !np) return HWND{};
    // Also refuses the window as its own parent, since is_descendant includes it. A cycle would
    // make the walks up the parent chain endless.
    if (np && is_descendant(w.get(), np)) return HWND{};  // no cycles
    HWND old = w->is_child() ? HWND{w->parent} : GetDesktopWindow();
    auto& s = state();
    Window* old_top = top_level_of(w.get());
    if (old_top && old_top != w.get()) {
        // The old place in the old frame is marked before the links change; afterwards it could no
        // longer be worked out.
        POINT o = origin_in_frame(*w);
        mark_frame_dirty(*old_top, RECT{o.x, o.y, o.x + w->width(), o.y + w->height()});
    }
    bool was_top = !w->is_child();
    unlink(*w);
    if (np) {
        w->parent = np->id;
        w->style |= WS_CHILD;
        w->style &= ~WS_POPUP;
        w->owner = 0;
        np->children.insert(np->children.begin(), w->id);
        // A child is composed into its top-level window's frame, so its own window on the display
        // and its own frame are given up.
        if (was_top && w->backend_window) {
            display::current().destroy_window(w->id);
            w->backend_window = false;
            w->frame.clear();
        }
    } else {
        // No display window is made here: SetWindowPos makes it the next time it handles this
        // window while it is visible.
        w->parent = 0;
        w->style &= ~WS_CHILD;
        w->style |= WS_POPUP;
        s.top_levels.insert(s.top_levels.begin(), w->id);
        order_top_levels();
        mark_frame_dirty_all(*w);
    }
    mark_frame_dirty_all(*w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = find(hwnd);
    if (!w) return HWND{};
    if (cmd == GW_CHILD) return w->children.empty() ? HWND{} : HWND{w->children.front()};
    if (cmd == GW_OWNER) return (!w->is_child() && find(w->owner)) ? HWND{w->owner} : HWND{};
    // Lists run front first, so NEXT is the sibling just behind and PREV the one just in front.
    // The same calls work for children and for top-level windows.
    auto& list = sibling_list(*w);
    auto it = std::find(list.begin(), list.end(), w->id);
    switch (cmd) {
    case GW_HWNDFIRST: return list.empty() ? HWND{} : HWND{list.front()};
    case GW_HWNDLAST: return list.empty() ? HWND{} : HWND{list.back()};
    case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? HWND{} : HWND{*(it + 1)};
    case GW_HWNDPREV: return (it == list.end() || it == list.begin()) ? HWND{} : HWND{*(it - 1)};
    default: return HWND{};
    }
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd || hwnd == GetDesktopWindow()) {
        auto& s = state();
        return s.top_levels.empty() ? HWND{} : HWND{s.top_levels.front()};
    }
    return GetWindow(hwnd, GW_CHILD);
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = find(hwnd);
    // The field belongs to children as an id; for a top-level window the answer is 0 whatever was
    // stored in it.
    return w && w->is_child() ? static_cast<int>(w->id_or_menu) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
    Window* p = find(parent);
    if (!p) return HWND{};
    // Looks at direct children only, front first, so of two with the same id the one in front is
    // found.
    for (auto c : p->children)
        if (Window* w = find(c); w && static_cast<int>(w->id_or_menu) == id) return HWND{c};
    return HWND{};
}

namespace {
// Goes depth first, each window before its own children. The list is copied, and the window looked
// up again after the callback, because the callback may destroy windows. A false answer ends the
// whole walk, not just this level.
bool enum_children(Window& p, const WNDENUMPROC& fn, LPARAM l) {
    std::vector<std::uint32_t> kids = p.children;
    for (auto id : kids) {
        Window* c = find(id);
        if (!c) continue;
        if (!fn(HWND{id}, l)) return false;
        if (Window* again = find(id)) {
            if (!enum_children(*again, fn, l)) return false;
        }
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& fn, LPARAM lParam) {
    Window* p = find(parent);
    if (!p || !fn) return FALSE;
    // TRUE even when the callback stopped the walk early; FALSE means only a missing window or
    // callback.
    enum_children(*p, fn, lParam);
    return TRUE;
}

BOOL EnumWindows(const WNDENUMPROC& fn, LPARAM lParam) {
    if (!fn) return FALSE;
    std::vector<std::uint32_t> tops = state().top_levels;
    for (auto id : tops)
        if (find(id) && !fn(HWND{id}, lParam)) break;
    return TRUE;
}

namespace {

// The process's id, asked of the system once (each ask is a system call, and subclassing
// asks for every control) and again in the child of a fork.
DWORD g_process_id = 0;

DWORD own_process_id() {
    if (g_process_id == 0) {
        static const bool reset_in_child = ::pthread_atfork(nullptr, nullptr, [] { g_process_id = 0; }) == 0;
        (void)reset_in_child;
        // 0 can stand for "not asked yet" because no process gets it as its own id; the handler
        // above sets it back in the child of a fork.
        g_process_id = static_cast<DWORD>(::getpid());
    }
    return g_process_id;
}

}  // namespace

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
    if (!find(hwnd)) return 0;
    if (process_id) *process_id = own_process_id();
    // The process id also serves as the thread id, so all windows appear to belong to one thread.
    return own_process_id();
}

HWND FindWindowEx(HWND parent, HWND child_after, const char* class_name, const char* window_name) {
    const std::vector<std::uint32_t>* list;
    if (!parent || parent == GetDesktopWindow()) {
        list = &state().top_levels;
    } else if (parent == HWND_MESSAGE) {
        return HWND{};
    } else {
        Window* p = find(parent);
        if (!p) return HWND{};
        list = &p->children;
    }
    // With child_after given, everything up to and including it is skipped, so passing the last
    // result continues the search. If it is not in the list, nothing is found.
    bool started = !child_after;
    for (auto id : *list) {
        if (!started) {
            started = id == child_after.id;
            continue;
        }
        Window* w = find(id);
        if (!w || w->life != Life::Alive) continue;
        // Class names match without case, titles exactly. The stored text is compared and no
        // WM_GETTEXT is sent, so a procedure that answers with other text is not heard here.
        if (class_name && !vb::ascii_iequal(w->cls->name, class_name)) continue;
        if (window_name && w->text != window_name) continue;
        return HWND{id};
    }
    return HWND{};
}

HWND FindWindow(const char* class_name, const char* window_name) {
    return FindWindowEx(HWND{}, HWND{}, class_name, window_name);
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    if (!find(hwnd)) return FALSE;
    // Sent as a message so the procedure can act on the new text or refuse it; a null text becomes
    // an empty one.
    return send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
    if (!buffer || size <= 0 || !find(hwnd)) return 0;
    // Cleared first, so a procedure that writes nothing leaves an empty string rather than the
    // buffer's old contents.
    buffer[0] = 0;
    return static_cast<int>(send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

std::string GetWindowText(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    if (n <= 0) return {};
    // One byte more than the length, for the terminator. The result is then cut to what was really
    // copied, which may be shorter if the text changed between the two messages.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(0, got)));
    return s;
}

int GetWindowTextLength(HWND hwnd) {
    if (!find(hwnd)) return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- coordinates ------------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
    if (hwnd == GetDesktopWindow() && rc) {
        display::Rect r = display::current().screen_rect();
        *rc = RECT{r.left, r.top, r.right, r.bottom};
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w || !rc) return FALSE;
    POINT o = window_origin_screen(*w);
    *rc = RECT{o.x, o.y, o.x + w->width(), o.y + w->height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
    if (hwnd == GetDesktopWindow() && rc) {
        display::Rect r = display::current().screen_rect();
        *rc = RECT{0, 0, r.width(), r.height()};
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w || !rc) return FALSE;
    *rc = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    Window* w = find(hwnd);
    if (!w || !wp) return FALSE;
    wp->flags = 0;
    wp->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED
                  : w->visible() ? SW_SHOWNORMAL : SW_HIDE;
    // While minimised or maximised, rect is not the place to return to; normal_rect keeps that.
    wp->rcNormalPosition = (w->minimized || w->maximized) ? w->normal_rect : w->rect;
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rc, DWORD style, BOOL, DWORD ex_style) {
    if (!rc) return FALSE;
    Window probe;
    probe.style = style;
    probe.ex_style = ex_style;
    // Measures the frame on a trial window large enough not to collapse. With WS_CAPTION and
    // WS_THICKFRAME its client area is (4, 22) to (996, 996), so the rectangle grows by 4 at the
    // sides and bottom and by 22 at the top. The menu flag is not used.
    probe.rect = RECT{0, 0, 1000, 1000};
    RECT c = default_client_rect(probe);
    rc->left -= c.left;
    rc->top -= c.top;
    rc->right += 1000 - c.right;
    rc->bottom += 1000 - c.bottom;
    return TRUE;
}

// The desktop has no entry in the table, so its handle gives FALSE here; MapWindowPoints accepts
// it as screen coordinates.
BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = client_origin_screen(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = client_origin_screen(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    // Each side starts as the screen, which a null or desktop handle stands for. Only the
    // difference of the two origins matters, so each point needs one addition.
    POINT a{0, 0}, b{0, 0};
    if (from && from != GetDesktopWindow()) {
        Window* w = find(from);
        if (!w) return 0;
        a = client_origin_screen(*w);
    }
    if (to && to != GetDesktopWindow()) {
        Window* w = find(to);
        if (!w) return 0;
        b = client_origin_screen(*w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed with x in the low and y in the high 16 bits: 10 and -3 give 0xFFFD000A.
    // No shift at all gives 0, the same as a handle that is not found.
    return static_cast<int>(static_cast<DWORD>(dx & 0xFFFF) | (static_cast<DWORD>(dy & 0xFFFF) << 16));
}

namespace wm {

namespace {
// `o` is the window's own origin on the screen.
bool contains(const Window& w, POINT o, POINT screen) {
    int x = screen.x - o.x, y = screen.y - o.y;
    // Right and bottom edges lie outside. The region is kept in window coordinates, so the
    // relative point can be tested as it is.
    if (x < 0 || y < 0 || x >= w.width() || y >= w.height()) return false;
    if (w.window_region && !w.window_region->contains(x, y)) return false;
    return true;
}

// The deepest window under the point among `list` (front first), asking each window's hit
// test so that HTTRANSPARENT windows let the point through. `base` is the screen origin of
// the client area the windows of `list` lie in (0, 0 for top-level windows), so each level
// adds one offset instead of walking the parent chain again.
Window* search(const std::vector<std::uint32_t>& list, POINT base, POINT screen, int* hit, bool for_mouse) {
    // A copy, because the hit tests below run procedures that may reorder or destroy windows.
    std::vector<std::uint32_t> snapshot = list;
    for (auto id : snapshot) {
        Window* w = find(id);
        if (!w || !w->on_screen() || w->life != Life::Alive) continue;
        POINT wo{base.x + w->rect.left, base.y + w->rect.top};
        if (!contains(*w, wo, screen)) continue;
        // A layered top-level window with WS_EX_TRANSPARENT is passed over by the pointer without
        // being asked.
        if (!w->is_child() && (w->ex_style & WS_EX_TRANSPARENT) && (w->ex_style & WS_EX_LAYERED)) continue;
        if (w->style & WS_DISABLED) {
            if (w->is_child()) continue;  // disabled children let the parent have the point
            // A disabled top-level window does take the point, marked HTERROR, so a click on a
            // form behind its modal dialog does not reach a window beneath.
            if (hit) *hit = HTERROR;
            return w;
        }
        // Children first when the point is in the client area.
        POINT co{wo.x + w->client.left, wo.y + w->client.top};
        int cx = screen.x - co.x, cy = screen.y - co.y;
        // If no child wants the point, the window itself is asked next, so a gap between controls
        // belongs to the form.
        if (cx >= 0 && cy >= 0 && cx < w->client.right - w->client.left && cy < w->client.bottom - w->client.top) {
            if (Window* c = search(w->children, co, screen, hit, for_mouse)) return c;
        }
        int h = static_cast<int>(send(*w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)));
        // The window may have been destroyed by its own hit test; the search then goes on with the
        // one behind it.
        if (!find(id)) continue;
        if (h == HTTRANSPARENT) continue;
        if (hit) *hit = h;
        return w;
    }
    return nullptr;
}
}  // namespace

Window* window_at(POINT screen, int* hit, bool for_mouse, std::uint32_t display_window) {
    if (hit) *hit = HTNOWHERE;
    // The named window is searched alone first, trusting the display's stacking over our list. If
    // it does not take the point, all top-level windows are tried in their order.
    if (Window* top = find(display_window); top && !top->is_child() && top->life == Life::Alive) {
        if (Window* w = search(std::vector<std::uint32_t>{top->id}, POINT{0, 0}, screen, hit, for_mouse)) return w;
        if (hit) *hit = HTNOWHERE;
    }
    return search(state().top_levels, POINT{0, 0}, screen, hit, for_mouse);
}

}  // namespace wm

HWND WindowFromPoint(POINT pt) {
    Window* w = window_at(pt, nullptr, false);
    // The search lets a disabled child's point fall to its parent, so only a disabled top-level
    // window arrives here, and it counts as no window.
    if (w && (w->style & WS_DISABLED)) return HWND{};
    return w ? HWND{w->id} : HWND{};
}

// The point is in the parent's client coordinates and only direct children are looked at, hidden
// and disabled ones included. Inside the client area but on no child, the answer is the parent;
// outside it, none.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* p = find(parent);
    if (!p) return HWND{};
    RECT cr{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (pt.x < cr.left || pt.y < cr.top || pt.x >= cr.right || pt.y >= cr.bottom) return HWND{};
    for (auto id : p->children) {
        Window* c = find(id);
        if (!c) continue;
        if (pt.x >= c->rect.left && pt.x < c->rect.right && pt.y >= c->rect.top && pt.y < c->rect.bottom) {
            if (c->window_region && !c->window_region->contains(pt.x - c->rect.left, pt.y - c->rect.top)) continue;
            return HWND{id};
        }
    }
    return parent;
}

// ---- position, size, visibility ---------------------------------------------------------

namespace wm {

display::WindowKind display_kind(const Window& w) {
    if (w.cls->name == "tooltips_class32") return display::WindowKind::Tip;
    // Menus and drop-downs: frameless tool popups. Owned forms stay ordinary windows.
    if ((w.style & WS_POPUP) && (w.ex_style & WS_EX_TOOLWINDOW) && (w.style & WS_CAPTION) != WS_CAPTION)
        return display::WindowKind::Popup;
    return display::WindowKind::Normal;
}

namespace {

// Outside its region a top-level window is not there at all: the desktop shows through.
void show_region_on_display(Window& w) {
    std::optional<std::vector<display::Rect>> shape;
    if (w.window_region) {
        // An empty region gives an empty list, which is not the same as no value: without a region
        // the window keeps its full rectangle.
        shape.emplace();
        for (const RECT& r : w.window_region->rects()) shape->push_back(display::Rect{r.left, r.top, r.right, r.bottom});
    }
    display::current().set_shape(w.id, shape);
}

void ensure_backend_window(Window& w) {
    // May be called on each show: it does nothing for children and for windows that already have a
    // display window. If creation fails the flag stays false, so the next call tries again.
    if (w.is_child() || w.backend_window) return;
    display::WindowSetup setup;
    setup.rect = display::Rect{w.rect.left, w.rect.top, w.rect.right, w.rect.bottom};
    // A topmost window that has an owner (a message box) is kept above its owner, which the
    // owner named to the desktop does: above other programs' windows it would hide what the
    // user turned to.
    setup.topmost = (w.ex_style & WS_EX_TOPMOST) && !w.owner && !w.desktop_owner;
    setup.title = w.text;
    setup.kind = display_kind(w);
    w.backend_window = display::current().create_window(w.id, setup);
    if (w.backend_window && w.window_region) show_region_on_display(w);
    // Told in both directions, because an owner without a display window is reported as none;
    // windows it owns that were made earlier can be tied to it only now.
    if (w.backend_window) {
        tell_display_owner(w);
        tell_display_owned_by(w);
    }
    // Opacity set before the display window existed had nowhere to go and is passed on here.
    if (w.backend_window && (w.ex_style & WS_EX_LAYERED) && (w.layered_flags & LWA_ALPHA))
        display::current().set_opacity(w.id, w.alpha);
    mark_frame_dirty_all(w);
}

}  // namespace

void tell_display_owner(Window& w) {
    if (w.is_child() || !w.backend_window || display_kind(w) != display::WindowKind::Normal) return;
    // A real owner comes before desktop_owner, which only fills in where there is none.
    Window* o = find(w.owner ? w.owner : w.desktop_owner);
    if (o && !o->backend_window) o = nullptr;
    // An owned window whose owner is disabled is the one the owner waits on, unless it waits
    // itself (on a window of its own, or as every form does while a modal form runs).
    display::current().set_owner(w.id, o ? o->id : 0, o && (o->style & WS_DISABLED) && !(w.style & WS_DISABLED));
}

void tell_display_owned_by(Window& owner) {
    if (owner.is_child()) return;
    for (auto id : std::vector<std::uint32_t>(state().top_levels))
        if (Window* o = find(id); o && (o->owner ? o->owner : o->desktop_owner) == owner.id) tell_display_owner(*o);
}

namespace {

// The shown windows that `owner` owns leave the screen with it, as owned windows do on the
// platform when their owner is minimised; their program still has them shown.
void hide_owned_with(Window& owner) {
    for (auto id : std::vector<std::uint32_t>(state().top_levels)) {
        Window* o = find(id);
        // Windows already hidden or minimised are left out and get no mark, so they do not appear
        // when the owner comes back.
        if (!o || o == &owner || !o->on_screen() || !owned_by(*o, owner)) continue;
        o->hidden_with_owner = true;
        if (o->backend_window) display::current().show_window(o->id, false, false);
    }
}

// ... and come back with it, above it as they were.
void show_owned_with(Window& owner) {
    bool any = false;
    for (auto id : std::vector<std::uint32_t>(state().top_levels)) {
        Window* o = find(id);
        if (!o || !o->hidden_with_owner || !owned_by(*o, owner)) continue;
        o->hidden_with_owner = false;
        // The mark is gone, but a window that the program hid or minimised in the meantime stays
        // off the screen.
        if (!o->visible() || o->minimized) continue;
        if (o->backend_window) display::current().show_window(o->id, true, false);
        mark_frame_dirty_all(*o);
        any = true;
    }
    // Done after all are shown, because showing may have put them on the display in another order.
    if (any && owner.backend_window) raise_owned_on_display(owner);
}

}  // namespace

Window* next_to_activate() {
    for (auto id : state().top_levels) {
        Window* c = find(id);
        if (c && c->on_screen() && c->life == Life::Alive && !(c->style & WS_DISABLED) &&
            !(c->ex_style & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) && display_kind(*c) == display::WindowKind::Normal)
            return c;
    }
    return nullptr;
}

// Used for both directions: the program asks for it, or the display reports it done. The
// activation moves only at the end, when this window and those it owns count as off the screen and
// cannot be chosen again.
void minimize(Window& w, int cmd, bool by_display) {
    if (w.is_child() || w.minimized) return;
    const HWND hwnd{w.id};
    const bool was_visible = w.visible();
    // A maximised window stored its normal place when it was maximised; overwriting it with the
    // present rect would lose that.
    if (!w.maximized) w.normal_rect = w.rect;
    w.minimized = true;
    w.style |= WS_MINIMIZE;
    if (!was_visible) send(w, WM_SHOWWINDOW, TRUE, 0);
    if (!find(hwnd)) return;
    w.style |= WS_VISIBLE;
    hide_owned_with(w);
    hide_tips_of(w);
    // Must follow hide_owned_with, whose mark shows that the active window is one that left
    // together with this one.
    if (Window* active = find(state().active); active && active != &w && active->hidden_with_owner)
        w.last_active_popup = active->id;
    else
        w.last_active_popup = 0;
    if (!by_display) {
        // A window minimised before it was ever shown is still put on the desktop, minimised:
        // the window manager lists it.
        ensure_backend_window(w);
        if (w.backend_window) display::current().minimize_window(w.id);
    }
    send(w, WM_SIZE, SIZE_MINIMIZED, 0);
    // SW_SHOWMINIMIZED and SW_SHOWMINNOACTIVE end here and leave the activation alone, unless the
    // display did the minimising.
    if (!find(hwnd) || (cmd != SW_MINIMIZE && !by_display)) return;
    auto& s = state();
    Window* active = find(s.active);
    // If another window of the program is active, it has not left the screen and keeps the
    // activation.
    if (!active || (active != &w && !active->hidden_with_owner)) return;
    if (Window* next = next_to_activate()) activate(next, WA_ACTIVE);
    else deactivate_program();
}

// Brings only our own state in line, since the window is already back on the display. It activates
// nothing itself, and a window maximised before is reported as maximised again.
void restore_from_display(Window& w) {
    if (w.is_child() || !w.minimized) return;
    const HWND hwnd{w.id};
    w.minimized = false;
    w.style &= ~WS_MINIMIZE;
    mark_frame_dirty_all(w);
    show_owned_with(w);
    if (!find(hwnd)) return;
    send(w, WM_SIZE, w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
         MAKELPARAM(w.client.right - w.client.left, w.client.bottom - w.client.top));
}

}  // namespace wm

// Affects the display only: the window's real owner stays as it is, so GetParent does not report
// this one and destroying it does not destroy the window.
void set_desktop_owner(HWND hwnd, HWND owner) {
    Window* w = find(hwnd);
    if (!w || w->is_child()) return;
    Window* o = top_level_of(find(owner));
    w->desktop_owner = o && o != w ? o->id : 0;
    tell_display_owner(*w);
}

// Picks the window a box should stand over: the active one if it is on the screen and of the
// normal kind, else the front one that is. The box itself is left out.
HWND box_owner(HWND shown) {
    auto usable = [&](const Window* w) {
        return w && w->id != shown.id && !w->is_child() && w->on_screen() && w->life == Life::Alive &&
               display_kind(*w) == display::WindowKind::Normal;
    };
    if (Window* a = find(state().active); usable(a)) return HWND{a->id};
    for (auto id : state().top_levels)
        if (Window* w = find(id); usable(w)) return HWND{w->id};
    return HWND{};
}

// The one path for moving, sizing, stacking, showing and hiding. It asks the procedure, updates
// our state, passes the change to the display, then handles activation and painting, and reports
// with WM_WINDOWPOSCHANGED last, when everything agrees. It answers FALSE if the window was
// destroyed on the way.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    WindowPtr keep = find_shared(hwnd);
    if (!keep) return FALSE;
    Window* w = keep.get();
    WINDOWPOS wp;
    wp.hwnd = hwnd;
    wp.hwndInsertAfter = insert_after;
    wp.x = x;
    wp.y = y;
    wp.cx = cx;
    wp.cy = cy;
    wp.flags = flags;
    // Parts that are not to change are filled with present values, so the procedure sees true
    // numbers and the comparisons below find no difference.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->width();
        wp.cy = w->height();
    }
    // Asking to show a visible window or hide a hidden one is dropped, so the flags left over mean
    // a real change.
    if ((flags & SWP_SHOWWINDOW) && w->visible()) wp.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !w->visible()) wp.flags &= ~SWP_HIDEWINDOW;
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The procedure may alter the structure, so from here on wp counts and not the arguments.
        send(*w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!find(hwnd)) return FALSE;
    }
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    Window* top = top_level_of(w);
    // What the window covered before, so it can be recomposed.
    if (top && top != w && w->visible()) {
        // For a child this is the place it leaves; the place it takes is marked further down,
        // after the change.
        POINT o = origin_in_frame(*w);
        mark_frame_dirty(*top, RECT{o.x, o.y, o.x + w->width(), o.y + w->height()});
    }
    RECT old = w->rect;
    RECT old_client = w->client;
    bool moved = wp.x != old.left || wp.y != old.top;
    bool sized = wp.cx != old.right - old.left || wp.cy != old.bottom - old.top;
    w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // SWP_FRAMECHANGED has the client area worked out again at an unchanged size, as is needed
    // after a change of styles.
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        recalc_client(*w, true);
        if (!find(hwnd)) return FALSE;
        resize_surface(*w);
        w->nc_pending = true;
    }
    if (!(wp.flags & SWP_NOZORDER)) insert_in_z_order(*w, wp.hwndInsertAfter);
    bool shown = false;
    if (wp.flags & SWP_SHOWWINDOW) {
        w->style |= WS_VISIBLE;
        shown = true;
    }
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;

    if (!w->is_child()) {
        auto& b = display::current();
        // The display window is made at the first show, with the new rect already in it.
        if (w->visible()) ensure_backend_window(*w);
        if (w->backend_window) {
            // Skips the move only if the result is exactly where the desktop put the window. If
            // the procedure chose another place during WM_WINDOWPOSCHANGING, the display is moved
            // after all.
            const bool already_there = !sized && state().placed_by_display == w->id &&
                                       wp.x == state().display_position.x && wp.y == state().display_position.y;
            if ((moved || sized) && !already_there)
                b.move_window(w->id, display::Rect{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom});
            if (!(wp.flags & SWP_NOZORDER) && w->on_screen()) {
                // Brought to the front without activation (a tip, a list kept topmost), it is
                // only restacked: a raise is an activation, and the keyboard would follow it
                // where no window manager runs.
                if ((wp.flags & SWP_NOACTIVATE) || (w->ex_style & WS_EX_NOACTIVATE)) b.restack_above(w->id);
                else b.raise_window(w->id);
                raise_owned_on_display(*w);
            }
            if (wp.flags & SWP_SHOWWINDOW) {
                // A window whose owner is minimised is marked visible but kept off the screen;
                // show_owned_with brings it up later.
                if (w->minimized) b.minimize_window(w->id);
                else if (!w->hidden_with_owner) b.show_window(w->id, true, !(wp.flags & SWP_NOACTIVATE));
            }
            if (wp.flags & SWP_HIDEWINDOW) b.show_window(w->id, false, false);
        }
        if (wp.flags & SWP_HIDEWINDOW) hide_tips_of(*w);
        // A top-level frame is kept in the window's own coordinates, so a move alone leaves it
        // good; a new size or a first show needs all of it composed.
        if (sized || shown) mark_frame_dirty_all(*w);
    } else if (top && w->visible()) {
        POINT o = origin_in_frame(*w);
        mark_frame_dirty(*top, RECT{o.x, o.y, o.x + w->width(), o.y + w->height()});
    }
    if (shown && !w->is_child() && !(wp.flags & SWP_NOACTIVATE) && !(w->ex_style & WS_EX_NOACTIVATE) &&
        state().active != w->id && w->cls->name != "tooltips_class32")
        activate(w, WA_ACTIVE);
    // Shown without the keyboard, a window that draws its own caption (drawn active from its
    // load on) learns that it is not the active one: it is told again whenever that changes.
    else if (shown && !w->is_child() && state().active != w->id && display_kind(*w) == display::WindowKind::Normal)
        send(*w, WM_NCACTIVATE, FALSE, 0);
    if (!find(hwnd)) return FALSE;
    if (sized && !(old_client == w->client)) {
        int ow = old_client.right - old_client.left, oh = old_client.bottom - old_client.top;
        int nw = w->client.right - w->client.left, nh = w->client.bottom - w->client.top;
        // The class can ask for a full repaint on a change of width or height. A client area whose
        // corner moved within the window needs one too, since the kept pixels no longer line up.
        bool all = (w->cls->style & CS_HREDRAW && nw != ow) || (w->cls->style & CS_VREDRAW && nh != oh) ||
                   old_client.left != w->client.left || old_client.top != w->client.top;
        Region area(RECT{0, 0, nw, nh});
        // The surface keeps its pixels in place: only the part that was not there before
        // needs painting, unless the class asks for a whole repaint on a change of size.
        if (!all) area = detail::combine(area, Region(RECT{0, 0, ow, oh}), RGN_DIFF);
        // Growing from 100 by 50 to 120 by 50 marks only the strip from x 100 to 120. A shrinking
        // window marks nothing new.
        invalidate(*w, area, true);
    }
    if (shown) invalidate(*w, Region(), false);
    send(*w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return find(hwnd) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, HWND{}, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    // Without SWP_NOACTIVATE, the display is asked to raise the window rather than only restack
    // it.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

RECT maximized_rect(Window& w) {
    display::Rect work = display::current().work_area();
    display::Rect screen = display::current().screen_rect();
    RECT c = default_client_rect(w);
    // The frame hangs outside the work area, as on the platform. The maximised position is
    // counted from the monitor's corner, so a window can ask for the work area's own place.
    int bx = c.left, by = c.left;
    MINMAXINFO mmi;
    // The side border serves for both directions, as c.top would include the caption. With a work
    // area 1600 by 860 at (0, 40), the screen at (0, 0) and a border of 4, the size is 1608 by 868
    // and the position (-4, 36).
    mmi.ptMaxSize = POINT{work.width() + 2 * bx, work.height() + 2 * by};
    mmi.ptMaxPosition = POINT{work.left - screen.left - bx, work.top - screen.top - by};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The procedure may change the structure; its size and position are what the result is built
    // from.
    send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    int x = screen.left + mmi.ptMaxPosition.x, y = screen.top + mmi.ptMaxPosition.y;
    return RECT{x, y, x + mmi.ptMaxSize.x, y + mmi.ptMaxSize.y};
}

}  // namespace

// The answer is whether the window was visible before, not whether the call succeeded. State bits
// are changed before SetWindowPos runs, because that function and the display calls in it depend
// on them.
BOOL ShowWindow(HWND hwnd, int cmd) {
    WindowPtr keep = find_shared(hwnd);
    if (!keep) return FALSE;
    Window* w = keep.get();
    BOOL was_visible = w->visible() ? TRUE : FALSE;
    // Worked out at each call, so after SetWindowPos it gives the new client size.
    auto client_size = [&]() {
        return MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top);
    };
    switch (cmd) {
    case SW_HIDE:
        if (!was_visible) return FALSE;
        send(*w, WM_SHOWWINDOW, FALSE, 0);
        if (!find(hwnd)) return was_visible;
        SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Checked after the hide, because a procedure may have moved the activation already.
        // Without a visible owner the program is left with no active window.
        if (find(hwnd) && state().active == w->id) {
            // Hiding the active window hands activation to its owner.
            if (Window* o = find(w->owner); o && o->visible()) activate(o, WA_ACTIVE);
            else {
                state().active = 0;
                send(*w, WM_NCACTIVATE, FALSE, 0);
                send(*w, WM_ACTIVATE, WA_INACTIVE, 0);
            }
        }
        return was_visible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        minimize(*w, cmd, false);
        return was_visible;
    case SW_MAXIMIZE: {
        if (w->is_child()) return was_visible;
        // Saved only from the normal state: a minimised or maximised window has its normal place
        // stored already.
        if (!w->minimized && !w->maximized) w->normal_rect = w->rect;
        bool was_min = w->minimized;
        w->minimized = false;
        w->style &= ~WS_MINIMIZE;
        if (!was_visible) send(*w, WM_SHOWWINDOW, TRUE, 0);
        if (!find(hwnd)) return was_visible;
        RECT r = maximized_rect(*w);
        bool resized = !(r == w->rect);
        w->maximized = true;
        w->style |= WS_MAXIMIZE;
        // A change of size tells the window itself (WM_WINDOWPOSCHANGED); otherwise it is told here.
        SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        if (find(hwnd)) {
            // SetWindowPos drops the show flag for a window that was visible, and a minimised one
            // keeps WS_VISIBLE, so the display must be told here to bring it back.
            if (was_min && w->backend_window) display::current().show_window(w->id, true, true);
            if (was_min) mark_frame_dirty_all(*w);
            if (was_min) show_owned_with(*w);
            if (find(hwnd) && !resized) send(*w, WM_SIZE, SIZE_MAXIMIZED, client_size());
        }
        return was_visible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (w->minimized || w->maximized) {
            bool was_min = w->minimized;
            bool was_max = w->maximized;
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
            if (!was_visible) send(*w, WM_SHOWWINDOW, TRUE, 0);
            if (!find(hwnd)) return was_visible;
            bool resized = false;
            // SW_RESTORE on a window minimised while maximised leads back to maximised, in the
            // branch below. SW_SHOWNORMAL, or a restore of a window that is only maximised, goes
            // to the normal place.
            if (was_max && !(cmd == SW_RESTORE && was_min)) {
                w->maximized = false;
                w->style &= ~WS_MAXIMIZE;
                RECT r = w->normal_rect;
                resized = !(r == w->rect);
                SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
            } else {
                SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
            }
            if (find(hwnd)) {
                if (was_min && w->backend_window) display::current().show_window(w->id, true, true);
                if (was_min) mark_frame_dirty_all(*w);
                if (was_min) show_owned_with(*w);
                // When the size did not change, SetWindowPos does not report one, so the new state
                // is announced here.
                if (find(hwnd) && !resized)
                    send(*w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, client_size());
                // Restored, it is active again (the window of it that was active, when it owns
                // that); the desktop's own activation of it, which follows where a window manager
                // runs, goes there too.
                if (was_min && find(hwnd)) {
                    // Put back after the activation, so the desktop's own activation that follows
                    // finds the same window to go to.
                    const std::uint32_t popup = w->last_active_popup;
                    if (Window* t = activation_target(*w)) activate(t, WA_ACTIVE);
                    if (Window* again = find(hwnd)) again->last_active_popup = popup;
                }
            }
            return was_visible;
        }
        [[fallthrough]];
    case SW_SHOW:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    default: {
        if (was_visible) {
            // For a window already on view only SW_SHOW does something: it activates it. The other
            // commands leave it as it is.
            if (cmd == SW_SHOW && !w->is_child() && state().active != w->id && !(w->ex_style & WS_EX_NOACTIVATE))
                activate(w, WA_ACTIVE);
            return was_visible;
        }
        send(*w, WM_SHOWWINDOW, TRUE, 0);
        if (!find(hwnd)) return was_visible;
        UINT f = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
        // Children are shown without activation and keep their place among their siblings; the
        // no-activate commands do the same for top-level windows.
        if (cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || w->is_child()) f |= SWP_NOACTIVATE;
        if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE) f |= SWP_NOZORDER;
        if (w->is_child()) f |= SWP_NOZORDER;
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, f);
        return was_visible;
    }
    }
}

// ---- regions and translucency -----------------------------------------------------------

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    Window* w = find(hwnd);
    if (!w) return 0;
    std::optional<Region> region;
    // The region is copied for composing and hit tests. A null handle takes the region away, and a
    // handle that names no region changes nothing.
    if (rgn) {
        auto* r = detail::find_region(rgn);
        if (!r) return 0;
        region = r->region;
    }
    // The window owns the handle from here on: it is deleted when another replaces it and when the
    // window ends, so the caller must not delete it. Setting the same handle again keeps it.
    if (w->window_region_handle && w->window_region_handle != rgn) DeleteObject(w->window_region_handle);
    w->window_region_handle = rgn;
    w->window_region = std::move(region);
    if (!w->is_child() && w->backend_window) show_region_on_display(*w);
    mark_frame_dirty_all(*w);
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
    Window* w = find(hwnd);
    if (!w || !w->window_region) return ERROR;
    auto* r = detail::find_region(rgn);
    if (!r) return ERROR;
    // Fills the caller's region with a copy; the window's own handle is not given out.
    r->region = *w->window_region;
    return r->region.complexity();
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    Window* w = find(hwnd);
    if (!w || !(w->ex_style & WS_EX_LAYERED)) return FALSE;
    w->color_key = key;
    w->layered_flags = flags;
    // Without LWA_ALPHA the given value is ignored and the window is opaque, which also undoes a
    // translucency set earlier.
    w->alpha = (flags & LWA_ALPHA) ? alpha : 255;
    if (!w->is_child() && w->backend_window) display::current().set_opacity(w->id, w->alpha);
    mark_frame_dirty_all(*w);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    Window* w = find(hwnd);
    if (!w || !(w->ex_style & WS_EX_LAYERED)) return FALSE;
    // Each result is optional: a null pointer just skips it.
    if (key) *key = w->color_key;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layered_flags;
    return TRUE;
}

}  // namespace win
