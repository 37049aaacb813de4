#pragma once
// A stand-in desktop for tests of notification-area icons on a private session bus: the
// watcher that items register with and the notification service, run in a thread of their
// own; and the panel's side, calls on a registered item from a connection of the test's own.

#include <systemd/sd-bus.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/picture.h"

namespace pelisk::testing {

struct Notice {
    std::uint32_t id = 0, replaces = 0;
    std::string icon, summary, body;
    std::vector<std::string> actions;
};

// The desktop's side: the watcher that items register with and the notification service.
class StandInDesktop {
public:
    explicit StandInDesktop(bool watcher = true, bool notifier = true) : watcher_(watcher), notifier_(notifier) {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return ready_; });
    }
    ~StandInDesktop() {
        stop_ = true;
        thread_.join();
    }
    bool serving() const { return serving_; }
    std::vector<std::string> registered() {
        std::lock_guard lock(mutex_);
        return registered_;
    }
    std::vector<Notice> notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    std::vector<std::uint32_t> closed_on_request() {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    // Runs on the desktop's thread (its signals come from its own connection).
    void later(std::function<void(sd_bus*)> f) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(f));
    }
    void notification_closed(std::uint32_t id, std::uint32_t reason) {
        later([=](sd_bus* b) {
            sd_bus_emit_signal(b, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               "NotificationClosed", "uu", id, reason);
        });
    }
    void action_invoked(std::uint32_t id) {
        later([=](sd_bus* b) {
            sd_bus_emit_signal(b, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
                               "us", id, "default");
        });
    }

private:
    static int on_register(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<StandInDesktop*>(data);
        const char* service = nullptr;
        sd_bus_message_read(m, "s", &service);
        {
            std::lock_guard lock(self->mutex_);
            self->registered_.emplace_back(service ? service : "");
        }
        return sd_bus_reply_method_return(m, "");
    }
    static int on_notify(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<StandInDesktop*>(data);
        Notice n;
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        sd_bus_message_read(m, "susss", &app, &n.replaces, &icon, &summary, &body);
        n.icon = icon;
        n.summary = summary;
        n.body = body;
        sd_bus_message_enter_container(m, 'a', "s");
        const char* a = nullptr;
        while (sd_bus_message_read(m, "s", &a) > 0) n.actions.emplace_back(a);
        sd_bus_message_exit_container(m);
        {
            std::lock_guard lock(self->mutex_);
            n.id = n.replaces ? n.replaces : ++self->next_id_;
            self->notices_.push_back(n);
        }
        return sd_bus_reply_method_return(m, "u", n.id);
    }
    static int on_close(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<StandInDesktop*>(data);
        std::uint32_t id = 0;
        sd_bus_message_read(m, "u", &id);
        {
            std::lock_guard lock(self->mutex_);
            self->closed_.push_back(id);
        }
        sd_bus_reply_method_return(m, "");
        return sd_bus_emit_signal(sd_bus_message_get_bus(m), "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "NotificationClosed", "uu", id, 3u);
    }
    static int on_capabilities(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "as", 2, "body", "actions");
    }

    void run() {
        static const sd_bus_vtable watcher[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", on_register, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        static const sd_bus_vtable notifier[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", on_notify, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("CloseNotification", "u", "", on_close, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("GetCapabilities", "", "as", on_capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
            SD_BUS_SIGNAL("ActionInvoked", "us", 0),
            SD_BUS_VTABLE_END};
        sd_bus* bus = nullptr;
        sd_bus_slot *s1 = nullptr, *s2 = nullptr;
        bool ok = sd_bus_open_user(&bus) >= 0;
        if (ok && watcher_)
            ok = sd_bus_add_object_vtable(bus, &s1, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                          watcher, this) >= 0 &&
                 sd_bus_request_name(bus, "org.kde.StatusNotifierWatcher", 0) >= 0;
        if (ok && notifier_)
            ok = sd_bus_add_object_vtable(bus, &s2, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                          notifier, this) >= 0 &&
                 sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) >= 0;
        serving_ = ok;
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        cv_.notify_all();
        while (ok && !stop_) {
            std::deque<std::function<void(sd_bus*)>> todo;
            {
                std::lock_guard lock(mutex_);
                todo.swap(queue_);
            }
            for (auto& f : todo) f(bus);
            while (sd_bus_process(bus, nullptr) > 0) {
            }
            sd_bus_wait(bus, 5 * 1000);
        }
        sd_bus_slot_unref(s1);
        sd_bus_slot_unref(s2);
        if (bus) sd_bus_flush_close_unref(bus);
    }

    bool watcher_, notifier_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ready_ = false;
    std::atomic<bool> serving_{false}, stop_{false};
    std::vector<std::string> registered_;
    std::vector<Notice> notices_;
    std::vector<std::uint32_t> closed_;
    std::uint32_t next_id_ = 0;
    std::deque<std::function<void(sd_bus*)>> queue_;
};

// A 16 x 16 icon of one opaque colour (0xRRGGBB) with one transparent corner.
com::Ref<com::Picture> solid_icon(std::uint32_t rgb);

// Pumps our side (the tray's connections and the window messages) until `done`.
bool settle(const std::function<bool()>& done, int ms = 5000);

// The panel's calls on the item `item` (its bus name) from the connection `host`, our side
// pumped until each is answered. `types` "ii" passes the two numbers (Activate,
// SecondaryActivate, ContextMenu), "is" the first and "vertical" (Scroll).
bool host_call(sd_bus* host, const std::string& item, const char* member, const char* types = "ii", int a = 10,
               int b = 20);
// A property of the item as the panel reads it (null when it cannot); the caller unrefs it.
sd_bus_message* host_property(sd_bus* host, const std::string& item, const char* name);
// The tooltip's title ("<none>" when it cannot be read).
std::string host_tooltip(sd_bus* host, const std::string& item);
// The first pixel row of the icon as the panel gets it: width, height and bytes.
std::vector<std::uint8_t> host_pixels(sd_bus* host, const std::string& item, int& w, int& h);

}  // namespace pelisk::testing
