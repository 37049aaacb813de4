/*
 * Gives a caller that holds one sd-bus connection the few things it needs: opening and closing it,
 * asking the bus daemon about a service, and waiting for a condition while the windows go on
 * working. The queries share one helper that builds a request, sends it with a time limit and
 * hands over the reply, which the caller must release. The wait runs the bus's handlers itself, so
 * a handler can set the state that the waiting condition reads.
 */
#include "platform/system/bus.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "platform/user/user.h"

namespace win::bus {

// Messages still queued are sent before the connection closes, so a last call made without waiting
// for a reply is not dropped.
void BusCloser::operator()(sd_bus* bus) const {
    if (bus) sd_bus_flush_close_unref(bus);
}

Bus open_session_bus() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return {};
    return Bus(bus);
}

namespace {

// One method call with a reply, bounded in time; the reply (or null) is the caller's.
sd_bus_message* call(sd_bus* bus, const char* member, std::chrono::milliseconds limit, const char* types,
                     const char* arg) {
    sd_bus_message* request = nullptr;
    if (sd_bus_message_new_method_call(bus, &request, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", member) < 0)
        return nullptr;
    // A null `types` means a method without arguments.
    if (types && sd_bus_message_append(request, types, arg) < 0) {
        sd_bus_message_unref(request);
        return nullptr;
    }
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // sd-bus counts in microseconds: a limit of 2000 ms is passed as 2000000.
    const int r = sd_bus_call(bus, request, std::uint64_t(limit.count()) * 1000, &error, &reply);
    sd_bus_error_free(&error);
    sd_bus_message_unref(request);
    return r < 0 ? nullptr : reply;
}

}  // namespace

bool service_available(sd_bus* bus, std::string_view name, std::chrono::milliseconds limit) {
    if (!bus) return false;
    const std::string n(name);
    if (sd_bus_message* reply = call(bus, "NameHasOwner", limit, "s", n.c_str())) {
        // sd-bus reads the D-Bus type "b" into an int, so a bool must not be used here.
        int owned = 0;
        const bool read = sd_bus_message_read(reply, "b", &owned) >= 0;
        sd_bus_message_unref(reply);
        if (read && owned) return true;
    }
    // A service that is installed but not running has no owner, so a "no" or a failed first query
    // goes on to the names the bus can start.
    sd_bus_message* reply = call(bus, "ListActivatableNames", limit, nullptr, nullptr);
    if (!reply) return false;
    bool found = false;
    if (sd_bus_message_enter_container(reply, 'a', "s") >= 0) {
        // The string belongs to the reply, so it is compared before the reply is released.
        const char* s = nullptr;
        while (!found && sd_bus_message_read(reply, "s", &s) > 0) found = n == s;
    }
    sd_bus_message_unref(reply);
    return found;
}

std::string sender_path_element(sd_bus* bus) {
    const char* unique = nullptr;
    if (!bus || sd_bus_get_unique_name(bus, &unique) < 0 || !unique) return {};
    std::string out;
    for (const char* p = unique; *p; ++p) {
        if (*p == ':' && p == unique) continue;
        out += *p == '.' ? '_' : *p;
    }
    return out;
}

bool pump_until(sd_bus* bus, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + limit;
    for (;;) {
        // Asked before anything is handled, so a condition already met returns at once and leaves
        // the bus untouched.
        if (done()) return true;
        // Everything the bus has ready, then the windows; then a short wait on the bus, so
        // the windows answer input within a few milliseconds while nothing comes.
        int r;
        while ((r = sd_bus_process(bus, nullptr)) > 0)
            if (done()) return true;
        // The connection broke, but a message handled just before may have met the condition, so
        // it has the last word.
        if (r < 0) return done();
        DoEvents();
        if (done()) return true;
        // Checked only after a round of work, so a limit of zero still handles what is ready.
        if (limit.count() >= 0 && clock::now() >= end) return false;
        if (sd_bus_wait(bus, 10 * 1000) < 0) return done();
    }
}

std::string new_token(std::string_view prefix) {
    static std::atomic<unsigned> counter{0};
    char buf[48];
    // The process number keeps programs apart and the counter keeps calls apart: prefix "t" in
    // process 1234 gives "t_1234_1", then "t_1234_2". The prefix is copied unchecked.
    std::snprintf(buf, sizeof buf, "_%d_%u", int(::getpid()), ++counter);
    return std::string(prefix) + buf;
}

}  // namespace win::bus
