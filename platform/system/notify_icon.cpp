/*
 * Turns Shell_NotifyIcon records into StatusNotifierItem objects on the session bus, and turns
 * what the tray host and the notification service send back into window messages. The shared state
 * hangs on link_, which lives from the first add until the last icon goes: it has one connection
 * for the watcher and the balloons, while each item has another for its own object. A timer calls
 * notify_icon_process, which runs the sd-bus callbacks, and these report through post. Nothing
 * here locks, so the calls belong on the one thread whose message loop runs the timer.
 */
#include "platform/system/notify_icon.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/system/bus.h"

// A glibc variable: the program's name without its directory.
extern char* program_invocation_short_name;

namespace win {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
// An item registers with its bus name alone, and hosts then look for the object at this fixed
// path.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* notify_name = "org.freedesktop.Notifications";
constexpr const char* notify_path = "/org/freedesktop/Notifications";
constexpr const char* taskbar_class = "Shell_TrayWnd";
// The timer's period in milliseconds. With an idle message loop, a click in the tray waits about
// this long at most before it becomes a message.
constexpr UINT poll_ms = 50;
// Calls to the watcher and the notification service; a desktop that does not answer in this
// time counts as absent.
constexpr std::uint64_t call_limit_us = 2'000'000;

// The three ways a tray host activates an item, in the order of the button tables below.
enum Kind { primary = 0, secondary = 1, context = 2 };
constexpr UINT down_code[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
constexpr UINT up_code[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
constexpr UINT double_code[3] = {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};

// Flushing before the close sends messages that are still queued; a plain unref could drop them.
struct BusClose {
    void operator()(sd_bus* b) const {
        if (b) sd_bus_flush_close_unref(b);
    }
};
struct SlotUnref {
    void operator()(sd_bus_slot* s) const {
        if (s) sd_bus_slot_unref(s);
    }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

// One icon, identified by hwnd and uid together. Its address is handed to sd-bus as the callbacks'
// data, so an Item must not move while it is registered. Link::items therefore stores pointers:
// when the vector grows, the Items stay where they are.
struct Item {
    HWND hwnd;
    UINT uid = 0;
    UINT callback = 0;
    UINT version = 0;
    std::string tip;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // ARGB, network byte order
    // The item's own connection, so that its bus name is its own. The slot goes first.
    std::unique_ptr<sd_bus, BusClose> bus;
    // The registration of the object on the bus. Once it is released, sd-bus no longer calls back
    // into this Item.
    Slot object;
    std::string name;
    // The icon's balloon at the notification service (0: none), and whether its click was
    // reported (the close that follows a click is not a second event).
    std::uint32_t balloon = 0;
    bool balloon_clicked = false;
    bool balloon_closing = false;  // asked to close, its signal not yet in
    // For each Kind, the time of the last activation and whether that one can still be the first
    // half of a double click.
    DWORD last_time[3] = {};
    bool last_valid[3] = {};

    ~Item() {
        object.reset();
        bus.reset();
    }
};

// What all icons share. watcher_owner is the bus name of the connection that owns the watcher's
// name, empty when there is none, and the taskbar window exists only while it is not empty.
struct Link {
    bus::Bus bus;
    Slot owner_match, closed_match, action_match;
    std::string watcher_owner;
    HWND taskbar;
    UINT_PTR timer = 0;
    std::vector<std::unique_ptr<Item>> items;
};

Link* link_ = nullptr;

std::string app_name() {
    const char* n = program_invocation_short_name;
    return n && *n ? n : "program";
}

// Stops at the first zero unit or at the end of the array, so a field filled without a terminator
// is read whole and not beyond.
std::string field_text(const char16_t* field, std::size_t units) {
    std::size_t n = 0;
    while (n < units && field[n]) ++n;
    return from_utf16(std::u16string_view(field, n));
}

// The pointer is valid until the item is removed, so callers look the item up anew for each
// request.
Item* find_item(HWND hwnd, UINT uid) {
    if (!link_) return nullptr;
    for (auto& i : link_->items)
        if (i->hwnd == hwnd && i->uid == uid) return i.get();
    return nullptr;
}

// The message has the shape of the shell's callback: the icon's uid in wParam, the event in
// lParam. Posting rather than sending means the window procedure runs later and cannot add or
// remove icons in the middle of a bus callback. Until a callback message is set, events are
// dropped.
void post(const Item& it, UINT code) {
    if (it.callback) PostMessage(it.hwnd, it.callback, it.uid, code);
}

// ---- the icon's pixels --------------------------------------------------------------------

// The icon as the tray wants it: ARGB rows top-down, each pixel's bytes alpha first. An icon
// whose colour bitmap carries no alpha takes it from its mask.
bool icon_pixels(HICON icon, std::vector<std::uint8_t>& out, int& width, int& height) {
    // Cleared before anything can fail, so that after a failure the item has no pixels and a size
    // of 0 by 0, never old pixels with a new size.
    out.clear();
    width = height = 0;
    ICONINFO info;
    // GetIconInfo gives the caller two bitmaps to delete. From here on there is no early return,
    // so each path reaches the DeleteObject calls at the end.
    if (!icon || !GetIconInfo(icon, &info)) return false;
    bool ok = false;
    BITMAP bm;
    if (info.hbmColor && GetObject(info.hbmColor, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
        const int w = bm.bmWidth, h = bm.bmHeight;
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        // A negative height asks for rows from the top down, the order the bus format wants; a
        // positive one would turn the icon upside down.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = 32;
        std::vector<std::uint32_t> color(std::size_t(w) * std::size_t(h)), mask(color.size(), 0);
        HDC dc = CreateCompatibleDC(HDC{});
        if (dc && GetDIBits(dc, info.hbmColor, 0, UINT(h), color.data(), &bi, DIB_RGB_COLORS) == h) {
            BITMAPINFO mi{};
            mi.bmiHeader.biWidth = w;
            mi.bmiHeader.biHeight = -h;
            mi.bmiHeader.biBitCount = 32;
            const bool have_mask =
                info.hbmMask && GetDIBits(dc, info.hbmMask, 0, UINT(h), mask.data(), &mi, DIB_RGB_COLORS) == h;
            bool has_alpha = false;
            // One pixel with a non-zero alpha is enough for the whole bitmap's alpha to count. If
            // all are zero, the bitmap is taken to have none, since it would otherwise be wholly
            // invisible.
            for (std::uint32_t c : color) has_alpha = has_alpha || (c >> 24) != 0;
            out.reserve(color.size() * 4);
            for (std::size_t i = 0; i < color.size(); ++i) {
                // A set mask pixel means transparent. With no alpha in the bitmap, colour
                // 0x00FF8000 becomes the bytes 255, 255, 128, 0 where the mask is black and 0,
                // 255, 128, 0 where it is white. Without a readable mask the pixel is opaque.
                std::uint8_t a = has_alpha ? std::uint8_t(color[i] >> 24)
                                           : (have_mask && (mask[i] & 0xFFFFFFu) ? 0 : 255);
                out.push_back(a);
                out.push_back(std::uint8_t(color[i] >> 16));
                out.push_back(std::uint8_t(color[i] >> 8));
                out.push_back(std::uint8_t(color[i]));
            }
            width = w;
            height = h;
            ok = true;
        }
        if (dc) DeleteDC(dc);
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return ok;
}

// ---- the item on the bus ------------------------------------------------------------------

int append_pixmap(sd_bus_message* m, const Item& it) {
    // The array is opened and closed even without pixels, because the property's type requires
    // one; it then has no elements.
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    if (r < 0) return r;
    if (!it.pixels.empty()) {
        if ((r = sd_bus_message_open_container(m, 'r', "iiay")) < 0) return r;
        if ((r = sd_bus_message_append(m, "ii", it.width, it.height)) < 0) return r;
        if ((r = sd_bus_message_append_array(m, 'y', it.pixels.data(), it.pixels.size())) < 0) return r;
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
    }
    return sd_bus_message_close_container(m);
}

int get_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* data,
                 sd_bus_error*) {
    // The Item that add registered with the vtable. Values are read from it at each request, so a
    // host that asks again after a change signal gets the new ones. The types appended below must
    // match the signatures in item_vtable.
    const Item& it = *static_cast<const Item*>(data);
    const std::string p = property;
    if (p == "Category") return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (p == "Id") return sd_bus_message_append(reply, "s", app_name().c_str());
    if (p == "Title") return sd_bus_message_append(reply, "s", (it.tip.empty() ? app_name() : it.tip).c_str());
    if (p == "Status") return sd_bus_message_append(reply, "s", "Active");
    if (p == "WindowId") return sd_bus_message_append(reply, "i", 0);
    // False tells hosts that the item is more than a menu, so that a primary click calls Activate.
    if (p == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
    if (p == "IconPixmap") return append_pixmap(reply, it);
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") {
        int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
        return r < 0 ? r : sd_bus_message_close_container(reply);
    }
    if (p == "ToolTip") {
        // The structure's order is icon name, pixmaps, title, text. The tip goes into the title's
        // place.
        int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        if (r < 0) return r;
        if ((r = sd_bus_message_append(reply, "s", "")) < 0) return r;
        if ((r = sd_bus_message_open_container(reply, 'a', "(iiay)")) < 0) return r;
        if ((r = sd_bus_message_close_container(reply)) < 0) return r;
        if ((r = sd_bus_message_append(reply, "ss", it.tip.c_str(), "")) < 0) return r;
        return sd_bus_message_close_container(reply);
    }
    return sd_bus_message_append(reply, "s", "");  // the icon, overlay and attention names and movie
}

// A host's activation as the mouse messages a click on a notification-area icon gives; a
// second activation of the same kind within the double-click time is a double click.
void activated(Item& it, Kind kind) {
    const DWORD t = message_clock();
    // The subtraction is unsigned, so it stays right when the millisecond clock wraps around to
    // zero.
    const bool twice = it.last_valid[kind] && t - it.last_time[kind] <= GetDoubleClickTime();
    // A double click uses up both activations, so a third quick one starts anew. With a limit of
    // 500 ms, activations at 0, 300 and 500 give down, double, down, each followed by up.
    it.last_valid[kind] = !twice;
    it.last_time[kind] = t;
    post(it, twice ? double_code[kind] : down_code[kind]);
    post(it, up_code[kind]);
    // Callers that asked for version 3 get one more message after the button's own: NIN_SELECT for
    // the primary kind, WM_CONTEXTMENU for the context kind.
    if (it.version >= NOTIFYICON_VERSION && kind == primary) post(it, NIN_SELECT);
    if (it.version >= NOTIFYICON_VERSION && kind == context) post(it, WM_CONTEXTMENU);
}

template <Kind K>
int on_activation(sd_bus_message* m, void* data, sd_bus_error*) {
    activated(*static_cast<Item*>(data), K);
    return sd_bus_reply_method_return(m, "");
}

// Scrolling has no counterpart among the callback messages. The call is still answered, so the
// host does not see an error.
int on_scroll(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

// The object's interface as sd-bus serves it. The table must outlive each registration, hence its
// static storage. The unprivileged flag lets ordinary callers on the bus use the methods.
const sd_bus_vtable item_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("Id", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("Title", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("Status", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", get_property, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", get_property, 0, 0),
    SD_BUS_PROPERTY("IconName", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", get_property, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", get_property, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", get_property, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", get_property, 0, 0),
    SD_BUS_METHOD("Activate", "ii", "", on_activation<primary>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", on_activation<secondary>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", on_activation<context>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", on_scroll, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

// Only queues the signal; take_fields flushes the connection once its signals are in. The signal
// carries no value: hosts read the property again.
void emit(Item& it, const char* member) {
    sd_bus_emit_signal(it.bus.get(), item_path, item_interface, member, nullptr);
}

// ---- the taskbar's stand-in ---------------------------------------------------------------

void set_watcher_owner(const std::string& owner) {
    if (!link_) return;
    // Hearing of the same owner twice changes nothing, so callers do not see a restart that did
    // not happen. If the window has been destroyed meanwhile, the code goes on and creates
    // another.
    if (owner == link_->watcher_owner && (owner.empty() || IsWindow(link_->taskbar))) return;
    link_->watcher_owner = owner;
    if (link_->taskbar) DestroyWindow(link_->taskbar);
    link_->taskbar = HWND{};
    if (owner.empty()) return;
    WNDCLASS wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = taskbar_class;
    RegisterClass(&wc);  // fails harmlessly once registered
    link_->taskbar = CreateWindowEx(0, taskbar_class, "", 0, 0, 0, 0, 0, HWND_MESSAGE, HMENU{}, HINSTANCE{}, nullptr);
}

// Asks the bus itself who owns the watcher's name. The bus answers with an error when nobody does;
// this and other failures give an empty string.
std::string current_watcher_owner(sd_bus* bus) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string owner;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", &error, &reply, "s", watcher_name) >= 0) {
        const char* o = nullptr;
        // The text belongs to the reply, so it is copied before the reply is released.
        if (sd_bus_message_read(reply, "s", &o) >= 0 && o) owner = o;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owner;
}

int on_owner_changed(sd_bus_message* m, void*, sd_bus_error*) {
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    // The subscription delivers ownership changes of every name on the bus, so other names are
    // sorted out here.
    if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) >= 0 && name &&
        std::strcmp(name, watcher_name) == 0)
        set_watcher_owner(new_owner ? new_owner : "");
    return 0;
}

Item* item_of_balloon(std::uint32_t id) {
    // Zero means no balloon; without this test it would match the first item that shows none.
    if (!link_ || !id) return nullptr;
    for (auto& i : link_->items)
        if (i->balloon == id) return i.get();
    return nullptr;
}

int on_balloon_closed(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint32_t id = 0, reason = 0;
    // The service broadcasts closings of other programs' notifications too; their ids match no
    // item and are passed over.
    if (sd_bus_message_read(m, "uu", &id, &reason) < 0) return 0;
    Item* it = item_of_balloon(id);
    if (!it) return 0;
    // 3: closed on request (ours); 1 expired, 2 dismissed by the user, 4 anything else.
    if (!it->balloon_clicked) post(*it, reason == 3 ? NIN_BALLOONHIDE : NIN_BALLOONTIMEOUT);
    // The id is forgotten only now, when the service confirms the end, and both flags go back for
    // the next balloon.
    it->balloon = 0;
    it->balloon_clicked = false;
    it->balloon_closing = false;
    return 0;
}

int on_balloon_action(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint32_t id = 0;
    const char* key = nullptr;
    if (sd_bus_message_read(m, "us", &id, &key) < 0) return 0;
    Item* it = item_of_balloon(id);
    // A second action on the same balloon is ignored, so one balloon reports one click at most.
    // The id stays set until the closing signal arrives, which then posts nothing.
    if (!it || it->balloon_clicked) return 0;
    it->balloon_clicked = true;
    post(*it, NIN_BALLOONUSERCLICK);
    return 0;
}

void close_link() {
    if (!link_) return;
    // The timer goes first, so that it cannot fire for a link being torn down. The items and the
    // signal slots are released before the delete that ends the shared connection.
    if (link_->timer) KillTimer(HWND{}, link_->timer);
    if (link_->taskbar) DestroyWindow(link_->taskbar);
    link_->items.clear();
    link_->owner_match.reset();
    link_->closed_match.reset();
    link_->action_match.reset();
    delete link_;
    link_ = nullptr;
}

// True means link_ is set and its timer runs. A signal subscription that fails leaves its slot
// empty but does not stop the link from opening.
bool open_link() {
    if (link_) {
        // The window manager may have been reset under us (tests): the timer comes back.
        link_->timer = SetTimer(HWND{}, link_->timer, poll_ms, [](HWND, UINT, UINT_PTR, DWORD) { notify_icon_process(); });
        return true;
    }
    bus::Bus b = bus::open_session_bus();
    if (!b) return false;
    auto* l = new Link;
    l->bus = std::move(b);
    sd_bus_slot* s = nullptr;
    if (sd_bus_match_signal(l->bus.get(), &s, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "NameOwnerChanged", on_owner_changed, nullptr) >= 0)
        l->owner_match.reset(s);
    s = nullptr;
    if (sd_bus_match_signal(l->bus.get(), &s, notify_name, notify_path, notify_name, "NotificationClosed",
                            on_balloon_closed, nullptr) >= 0)
        l->closed_match.reset(s);
    s = nullptr;
    if (sd_bus_match_signal(l->bus.get(), &s, notify_name, notify_path, notify_name, "ActionInvoked",
                            on_balloon_action, nullptr) >= 0)
        l->action_match.reset(s);
    link_ = l;
    // Without a window SetTimer picks the id itself. It is kept so that the timer can be set again
    // under the same id and killed in close_link.
    link_->timer = SetTimer(HWND{}, 0, poll_ms, [](HWND, UINT, UINT_PTR, DWORD) { notify_icon_process(); });
    return true;
}

// ---- balloons -----------------------------------------------------------------------------

bool show_balloon(Item& it, const std::string& title, const std::string& text, DWORD flags) {
    // The item must belong to an open link, since balloons go over the shared connection, where
    // the closing and click signals are received as well.
    sd_bus* b = link_->bus.get();
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(b, &m, notify_name, notify_path, notify_name, "Notify") < 0) return false;
    const char* icon = "";
    // The low four bits choose the icon and NIIF_NOSOUND lies above them: 18 is 2 + 16, a warning
    // without sound.
    switch (flags & 0x0F) {
        case NIIF_INFO: icon = "dialog-information"; break;
        case NIIF_WARNING: icon = "dialog-warning"; break;
        case NIIF_ERROR: icon = "dialog-error"; break;
        default: break;
    }
    const std::string app = app_name();
    // Passing the current id makes the service replace that balloon; 0 asks for a new one. From
    // here on a negative r skips the remaining steps, and the clean-up below runs in either case.
    int r = sd_bus_message_append(m, "susss", app.c_str(), it.balloon, icon, title.c_str(), text.c_str());
    // Actions come as pairs of key and label. The key "default" stands for a click on the
    // notification itself, which on_balloon_action receives.
    if (r >= 0) r = sd_bus_message_append(m, "as", 2, "default", "");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0 && (flags & NIIF_NOSOUND)) r = sd_bus_message_append(m, "{sv}", "suppress-sound", "b", 1);
    if (r >= 0) r = sd_bus_message_close_container(m);
    // A timeout of -1 leaves the display time to the service.
    if (r >= 0) r = sd_bus_message_append(m, "i", -1);
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (r >= 0) r = sd_bus_call(b, m, call_limit_us, &error, &reply);
    std::uint32_t id = 0;
    if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    // On failure the item's balloon fields stay untouched, so a balloon shown earlier is still
    // tracked.
    if (r < 0 || !id) return false;
    it.balloon = id;
    it.balloon_clicked = false;
    it.balloon_closing = false;
    post(it, NIN_BALLOONSHOW);
    return true;
}

bool close_balloon(Item& it) {
    // Nothing is left to do when there is no balloon, when it was clicked or when its closing is
    // already under way, and that counts as success.
    if (!it.balloon || it.balloon_clicked || it.balloon_closing) return true;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(link_->bus.get(), notify_name, notify_path, notify_name, "CloseNotification",
                                     &error, nullptr, "u", it.balloon);
    sd_bus_error_free(&error);
    // The balloon's id is kept: NIN_BALLOONHIDE is posted only when the service's closing signal
    // comes in. If the request failed, the flag stays false and a later call can try again.
    it.balloon_closing = r >= 0;
    return r >= 0;
}

// The fields the flags name, taken over into the item; true when all went through.
bool take_fields(Item& it, const NOTIFYICONDATA& d, bool announce) {
    bool ok = true;
    if (d.uFlags & NIF_MESSAGE) it.callback = d.uCallbackMessage;
    if (d.uFlags & NIF_ICON) {
        // A null icon with NIF_ICON takes the picture away and is no failure; only a real handle
        // that cannot be read is.
        if (!icon_pixels(d.hIcon, it.pixels, it.width, it.height) && d.hIcon) ok = false;
        if (announce) emit(it, "NewIcon");
    }
    if (d.uFlags & NIF_TIP) {
        it.tip = field_text(d.szTip, std::size(d.szTip));
        if (announce) {
            emit(it, "NewToolTip");
            emit(it, "NewTitle");
        }
    }
    // Sends the queued signals now, since the balloon call below can wait up to two seconds for
    // its answer.
    if (announce) sd_bus_flush(it.bus.get());
    if (d.uFlags & NIF_INFO) {
        const std::string text = field_text(d.szInfo, std::size(d.szInfo));
        if (text.empty()) ok = close_balloon(it) && ok;
        else ok = show_balloon(it, field_text(d.szInfoTitle, std::size(d.szInfoTitle)), text, d.dwInfoFlags) && ok;
    }
    return ok;
}

BOOL add(const NOTIFYICONDATA& d) {
    // One window may have several icons, so only the same pair of window and uid counts as a
    // duplicate.
    if (find_item(d.hWnd, d.uID) || !IsWindow(d.hWnd)) return FALSE;
    if (!open_link()) return FALSE;
    // A link just opened has seen no signal yet, so the owner is asked for directly. This also
    // creates the taskbar window when a watcher is there.
    set_watcher_owner(current_watcher_owner(link_->bus.get()));
    // Each failure below leaves through this: a link opened just for this icon is closed again,
    // while one that serves other icons stays.
    auto drop_if_idle = [] {
        if (link_ && link_->items.empty()) close_link();
        return FALSE;
    };
    if (link_->watcher_owner.empty()) return drop_if_idle();

    static unsigned counter = 0;
    auto it = std::make_unique<Item>();
    it->hwnd = d.hWnd;
    it->uid = d.uID;
    bus::Bus b = bus::open_session_bus();
    if (!b) return drop_if_idle();
    // The connection passes to the item, so that from here on removing the item, or failing below,
    // flushes and closes it.
    it->bus.reset(b.release());
    sd_bus_slot* s = nullptr;
    // The object is put on the bus before the name is requested and registered, so that a host
    // that hears of the item finds it there.
    if (sd_bus_add_object_vtable(it->bus.get(), &s, item_path, item_interface, item_vtable, it.get()) < 0)
        return drop_if_idle();
    it->object.reset(s);
    // The process id and a counter keep the name unique: the second icon of process 4242 gets the
    // ending "-4242-2". The counter never goes back, so a removed icon's name is not used again.
    it->name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (sd_bus_request_name(it->bus.get(), it->name.c_str(), 0) < 0) return drop_if_idle();
    sd_bus_message* m = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(it->bus.get(), &m, watcher_name, watcher_path, watcher_name,
                                           "RegisterStatusNotifierItem");
    if (r >= 0) r = sd_bus_message_append(m, "s", it->name.c_str());
    if (r >= 0) r = sd_bus_call(it->bus.get(), m, call_limit_us, &error, &reply);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    if (r < 0) return drop_if_idle();
    // Taken before the move, which leaves the local pointer empty; the Item itself stays at its
    // address.
    Item& item = *it;
    link_->items.push_back(std::move(it));
    // No change signals are needed: a host's reads that arrived during registration wait until
    // notify_icon_process runs, and by then the fields are filled. The icon counts as added even
    // if one of them did not go through.
    take_fields(item, d, false);
    return TRUE;
}

BOOL remove(const NOTIFYICONDATA& d) {
    Item* it = find_item(d.hWnd, d.uID);
    if (!it) return FALSE;
    // Must come before the erase, as it needs the item's balloon id. The closing signal arrives
    // after the item is gone, so the window gets no NIN_BALLOONHIDE for it.
    close_balloon(*it);
    auto& items = link_->items;
    for (auto i = items.begin(); i != items.end(); ++i)
        if (i->get() == it) {
            // Destroys the Item and its connection, which gives up its bus name. After this, it
            // points to nothing.
            items.erase(i);
            break;
        }
    if (items.empty()) close_link();
    return TRUE;
}

}  // namespace

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
    if (!data) return FALSE;
    // Handles waiting events first, so that the request meets the current state, such as a balloon
    // that has closed or a watcher that has changed.
    notify_icon_process();
    switch (message) {
        case NIM_ADD: return add(*data);
        case NIM_DELETE: return remove(*data);
        case NIM_MODIFY: {
            Item* it = find_item(data->hWnd, data->uID);
            return it && take_fields(*it, *data, true) ? TRUE : FALSE;
        }
        case NIM_SETVERSION: {
            Item* it = find_item(data->hWnd, data->uID);
            if (!it) return FALSE;
            // uVersion shares its storage with uTimeout, so the field is read as a version for
            // this message alone.
            it->version = data->uVersion;
            return TRUE;
        }
        default: return FALSE;
    }
}

void notify_icon_process() {
    if (!link_) return;
    // A handler may end the link (a watcher gone is no reason, but be safe): look it up again.
    while (link_ && sd_bus_process(link_->bus.get(), nullptr) > 0) {
    }
    if (!link_) return;
    // Each item's own connection is drained in turn, as the hosts' calls arrive there and not on
    // the shared one. A result of 0 means nothing is left, a negative one an error; both end the
    // loop.
    for (std::size_t i = 0; link_ && i < link_->items.size(); ++i) {
        sd_bus* b = link_->items[i]->bus.get();
        while (sd_bus_process(b, nullptr) > 0) {
            // Checked before b is used again, in case a handler removed the item or the link.
            if (!link_ || i >= link_->items.size() || link_->items[i]->bus.get() != b) break;
        }
    }
}

std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    for (char32_t c : vb::utf8_to_u32(utf8)) {
        if (c >= 0x10000) {
            // Beyond 16 bits a character takes two units. U+1F600 leaves 0xF600: the upper ten
            // bits, 0x3D, give 0xD83D and the lower ten, 0x200, give 0xDE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view units) {
    std::u32string cps;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A high surrogate counts only with a low one right after it: 0xD83D and 0xDE00 give
        // U+1F600 again, and the extra step of i skips the second unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair, such as one cut off at the end of a text field, becomes the replacement
            // character, so the UTF-8 stays valid.
            c = 0xFFFD;
        }
        cps += c;
    }
    return vb::u32_to_utf8(cps);
}

}  // namespace win
