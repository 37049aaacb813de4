/*
 * Plays the panel's part against a tray icon under test: it calls the item's methods, reads its
 * properties over D-Bus and decodes the replies. The item answers from this same thread, so
 * host_call and host_property send asynchronously and let settle run both ends in turn until the
 * reply is in. host_tooltip and host_pixels take the message that host_property returns, copy what
 * they need and release it.
 */
#include "pelisk2012/systray/systray_testing.h"

#include <chrono>

#include "platform/gdi/gdi.h"
#include "platform/system/notify_icon.h"
#include "platform/user/user_testing.h"

namespace pelisk::testing {

namespace t = win::testing;

com::Ref<com::Picture> solid_icon(std::uint32_t rgb) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 16;
    // A negative height stores the rows top-down, so px[0] is the top left pixel.
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    win::HBITMAP color = win::CreateDIBSection(win::HDC(), &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 256; ++i) px[i] = 0xFF000000u | rgb;
    px[0] = 0;  // one transparent corner
    win::HBITMAP mask = win::CreateBitmap(16, 16, 1, 1, nullptr);
    win::ICONINFO ii;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    win::HICON icon = win::CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so these two are still ours to delete.
    win::DeleteObject(color);
    win::DeleteObject(mask);
    return com::Picture::from_icon(icon);
}

// Pumps before the first test, so even a condition that already holds gets one round. The deadline
// is looked at only after a failed test.
bool settle(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        win::notify_icon_process();
        t::pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool host_call(sd_bus* host, const std::string& item_name, const char* member, const char* types, int a, int b) {
    bool done = false, ok = false;
    struct State {
        bool *done, *ok;
    } st{&done, &ok};
    sd_bus_slot* slot = nullptr;
    auto cb = [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
        auto* s = static_cast<State*>(data);
        *s->ok = !sd_bus_message_is_method_error(m, nullptr);
        *s->done = true;
        return 0;
    };
    // For "ii" both numbers are sent; otherwise b is unused and the word "vertical" takes its
    // place.
    int r = std::string(types) == "ii"
                ? sd_bus_call_method_async(host, &slot, item_name.c_str(), "/StatusNotifierItem",
                                           "org.kde.StatusNotifierItem", member, cb, &st, "ii", a, b)
                : sd_bus_call_method_async(host, &slot, item_name.c_str(), "/StatusNotifierItem",
                                           "org.kde.StatusNotifierItem", member, cb, &st, "is", a, "vertical");
    if (r < 0) return false;
    settle([&] {
        while (sd_bus_process(host, nullptr) > 0) {
        }
        return done;
    });
    // Dropping the slot cancels a call still unanswered; a late reply would otherwise write
    // through st into locals that are gone.
    sd_bus_slot_unref(slot);
    // The condition never holds, so this pumps for the whole 20 ms.
    settle([] { return false; }, 20);  // what the call posted
    return ok;
}

sd_bus_message* host_property(sd_bus* host, const std::string& item_name, const char* name) {
    sd_bus_message* reply = nullptr;
    bool done = false;
    struct State {
        bool* done;
        sd_bus_message** reply;
    } st{&done, &reply};
    sd_bus_slot* slot = nullptr;
    auto cb = [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
        auto* s = static_cast<State*>(data);
        // The callback only borrows the message, so it takes a reference to keep it. An error
        // reply leaves the result null.
        if (!sd_bus_message_is_method_error(m, nullptr)) *s->reply = sd_bus_message_ref(m);
        *s->done = true;
        return 0;
    };
    if (sd_bus_call_method_async(host, &slot, item_name.c_str(), "/StatusNotifierItem",
                                 "org.freedesktop.DBus.Properties", "Get", cb, &st, "ss",
                                 "org.kde.StatusNotifierItem", name) < 0)
        return nullptr;
    settle([&] {
        while (sd_bus_process(host, nullptr) > 0) {
        }
        return done;
    });
    sd_bus_slot_unref(slot);
    return reply;
}

std::string host_tooltip(sd_bus* host, const std::string& item_name) {
    sd_bus_message* m = host_property(host, item_name, "ToolTip");
    if (!m) return "<none>";
    const char *icon = nullptr, *title = nullptr, *text = nullptr;
    sd_bus_message_enter_container(m, 'v', "(sa(iiay)ss)");
    sd_bus_message_enter_container(m, 'r', "sa(iiay)ss");
    sd_bus_message_read(m, "s", &icon);
    // The fields must be read in signature order, so the pixmaps are stepped over to reach the
    // title.
    sd_bus_message_skip(m, "a(iiay)");
    sd_bus_message_read(m, "ss", &title, &text);
    // title points into the message and must be copied before the unref.
    std::string out = title ? title : "";
    sd_bus_message_unref(m);
    return out;
}

std::vector<std::uint8_t> host_pixels(sd_bus* host, const std::string& item_name, int& w, int& h) {
    std::vector<std::uint8_t> out;
    w = h = 0;
    sd_bus_message* m = host_property(host, item_name, "IconPixmap");
    if (!m) return out;
    sd_bus_message_enter_container(m, 'v', "a(iiay)");
    sd_bus_message_enter_container(m, 'a', "(iiay)");
    // Only the first pixmap is read. With an empty array w and h stay 0 and no bytes come back.
    if (sd_bus_message_enter_container(m, 'r', "iiay") > 0) {
        sd_bus_message_read(m, "ii", &w, &h);
        const void* p = nullptr;
        std::size_t n = 0;
        sd_bus_message_read_array(m, 'y', &p, &n);
        out.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    }
    sd_bus_message_unref(m);
    return out;
}

}  // namespace pelisk::testing
